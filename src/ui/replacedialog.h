// Edit -> Find and Replace: the dialog over the main window. It takes the find text, the
// replacement, the options and the rows to look in, shows the preview TForm1 makes (every row
// before and after, the changed words marked, and the rows refused with the reason), and
// applies it through TForm1::ReplaceAll. A pattern that cannot be used shows its message in the
// dialog. No rule of the replace lives here.
#pragma once

#include <QDialog>

#include "app/mainform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace vellum {

inline constexpr const char* ReplaceDialogName = "ReplaceDialog";

class TReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  // Form must outlive the dialog.
  TReplaceDialog(TForm1& Form, QWidget* Parent);

  // Its widgets, by the object names tests find them by.
  QLineEdit* edtFind;
  QLineEdit* edtReplacement;
  QCheckBox* chkRegex;
  QCheckBox* chkMatchCase;
  QCheckBox* chkWholeWords;
  QRadioButton* rbAllRows;
  QRadioButton* rbShownRows;
  QRadioButton* rbSelectedRows;
  QLabel* lblError;
  QLabel* lblSummary;
  QTableWidget* tblPreview;  // ID, before, after, the words changed
  QTableWidget* tblRefused;  // ID, before, why
  QPushButton* btnReplaceAll;
  QPushButton* btnApply;

  // "Replace All": the preview of the options and rows now; a pattern that cannot be used
  // shows its message instead and leaves no preview.
  void ShowPreview();
  // "Apply": the preview applied through ReplaceAll; the dialog closes once rows changed.
  void ApplyPreview();

 private:
  TReplaceOptions Options() const;
  TRowScope Scope() const;
  // Any change of the find text, the replacement, an option or the rows: the preview is gone.
  void ForgetPreview();

  TForm1& FForm;
  std::optional<TReplacePreview> FPreview;
};

}  // namespace vellum
