// TMergeConflictsDialog: the conflicts of the last merge (TForm1's), listed beside the main
// window while the user goes through them: choosing a line goes to its row, "Use mine" and
// "Use theirs" settle the current one, "Next conflict" goes on. Not modal, so that the grid
// stays at hand. The rules are the form's; the dialog only shows them and routes the buttons.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vellum {

class TForm1;

class TMergeConflictsDialog : public QDialog {
  Q_OBJECT

 public:
  // Form must outlive the dialog. Changed runs after each button's work (the window brings its
  // commands up to date).
  TMergeConflictsDialog(TForm1& Form, QWidget* Parent, std::function<void()> Changed = {});
  // The list made again from the form's conflicts, the current one selected.
  void Refresh();

  QListWidget* lstConflicts;
  QPushButton* btnUseMine;
  QPushButton* btnUseTheirs;
  QPushButton* btnNextConflict;
  QPushButton* btnClose;

 private:
  // Runs the form's Action, shows what it throws, and refreshes.
  void Run(void (TForm1::*Action)());

  TForm1& FForm;
  std::function<void()> FChanged;
  bool FRefreshing = false;
};

}  // namespace vellum
