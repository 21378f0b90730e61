// TMessageForm: the window of one message dialog, built from the finished TMessageDlg that
// CustomDlg lays out. It places every control exactly where the layout says, in pixels.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QLabel>

#include "support/dialogport.h"

namespace vellum {

// A word-wrapping label that draws its text with the same wrapping and tab expansion that
// TQtDialogPort measures with, so that the text fits the rectangle measured for it. The text is
// always plain: markup in a message is shown as it is.
class TMessageLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TMessageLabel(QWidget* Parent = nullptr);

  // The flags of QPainter::drawText and QFontMetrics::boundingRect that wrap a message.
  static constexpr int WrapFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

// The dialog: a stay-on-top window with a dialog border, a caption and no border icons, holding
// "Image" (the icon, when the kind has one), "Message" (the text) and the buttons "btn0",
// "btn1", ..., button i ending the dialog with the result ButtonResultBase + i. The default
// button answers Enter; FocusIndex's button has the focus when the dialog opens.
class TMessageForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMessageForm(const TMessageDlg& Dlg, QWidget* Parent = nullptr);

  // With RequireButton set the dialog ends only through one of its buttons: Escape and the
  // system close are refused, unless it has no button at all.
  bool RequireButton() const noexcept { return FRequireButton; }
  void SetRequireButton(bool Value) noexcept { FRequireButton = Value; }

  // The standard icon of a dialog kind; a null icon for TDialogIcon::None.
  static QIcon StandardIcon(TDialogIcon Icon);

  // Escape and the system close both come here (QDialog's close event rejects); a refused
  // request leaves the dialog open.
  void reject() override;

 protected:
  // Whether a request to close without a button result may go through.
  virtual bool CloseQuery();

 private:
  bool FRequireButton = true;
};

}  // namespace vellum
