// The editor's component interfaces (app/formports.h) on Qt: each adapter wraps one widget or
// one common dialog of the main window and converts between the editor's 8-bit code-page texts
// and Qt's. They hold no editor rule. None owns what it wraps; the window keeps both alive
// together.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QWidget>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/formports.h"
#include "ui/commondialogs.h"
#include "ui/qzdbgrideh.h"

namespace vellum {

// A button that the editor shows and hides.
class TWidgetVisibility : public TVisibleControl {
 public:
  explicit TWidgetVisibility(QWidget& Widget) : FWidget(Widget) {}
  void SetVisible(bool Value) override;

 private:
  QWidget& FWidget;
};

// The search box's text, in the code page; a text it cannot hold is refused (EConvertError
// naming the characters).
class TLineEditText : public TTextControl {
 public:
  explicit TLineEditText(QLineEdit& Edit) : FEdit(Edit) {}
  std::string Text() override;

 private:
  QLineEdit& FEdit;
};

// Whether Name is a folder that is there.
bool IsFolder(const std::string& Name);
// The absolute name of the folder that holds FileName.
std::string FolderOf(const std::string& FileName);

// The open or save dialog. The name the editor presets, and the one the user chooses, pass
// through unchanged: file names are the file system's bytes. Remembered, when given, is the
// folder where the dialog last chose a file (a setting of the window's): the dialog opens there
// rather than in the folder the editor suggests while that folder is there, with the preset
// name's file name alone, and after each choice it holds the chosen file's folder and Changed
// is called.
template <class TDialog>
class TFileDialogPort : public TFileDialog {
 public:
  explicit TFileDialogPort(TDialog& Dialog, std::string* Remembered = nullptr,
                           std::function<void()> Changed = {})
      : FDialog(Dialog), FRemembered(Remembered), FChanged(std::move(Changed)) {}
  void SetInitialDir(const std::string& Dir) override { FSuggested = Dir; }
  void SetTitle(const std::string& Title) override { FDialog.Title = Title; }
  bool Execute(std::string& FileName) override {
    FDialog.InitialDir = FSuggested;
    FDialog.FileName = FileName;
    if (FRemembered && IsFolder(*FRemembered)) {
      FDialog.InitialDir = *FRemembered;
      FDialog.FileName = FileName.substr(FileName.rfind('/') + 1);
    }
    if (!FDialog.Execute()) return false;
    FileName = FDialog.FileName;
    if (FRemembered) {
      *FRemembered = FolderOf(FileName);
      if (FChanged) FChanged();
    }
    return true;
  }

 private:
  TDialog& FDialog;
  std::string* FRemembered;
  std::function<void()> FChanged;
  std::string FSuggested;
};

class TColorDialogPort : public TColorDialog {
 public:
  explicit TColorDialogPort(TQtColorDialog& Dialog) : FDialog(Dialog) {}
  bool Execute(int32_t& Color) override;

 private:
  TQtColorDialog& FDialog;
};

// The grid's current column.
class TGridSelection : public TGridControl {
 public:
  explicit TGridSelection(TqzDBGridEh& Grid) : FGrid(Grid) {}
  void SetSelectedField(const std::string& FieldName) override {
    FGrid.SetSelectedField(FieldName);
  }
  bool HasRefusedEdit() override { return FGrid.HasRefusedEdit(); }
  void DiscardRefusedEdit() override { FGrid.DiscardRefusedEdit(); }
  void RowMarksChanged() override { FGrid.Model().RowMarksChanged(); }
  std::vector<int32_t> SelectedRecords() override { return FGrid.Model().SelectedRecords(); }
  void ClearSelectedRecords() override { FGrid.ClearSelectedRows(); }
  void CopyCurrentCell() override { FGrid.CopyCurrentCell(); }

 private:
  TqzDBGridEh& FGrid;
};

// The application's clipboard, its text converted from and to the code page.
class TQtClipboard : public TClipboardPort {
 public:
  std::string Text() override;
  void SetText(const std::string& Text) override;
};

// A one-line question: a small modal dialog over Parent named QueryName, with the text field
// "edtValue".
class TQtInputQuery : public TInputQuery {
 public:
  TQtInputQuery(QWidget& Parent, QString QueryName)
      : FParent(Parent), FName(std::move(QueryName)) {}
  bool Execute(const std::string& Caption, const std::string& Prompt, std::string& Value) override;

 private:
  QWidget& FParent;
  QString FName;
};

// The main window's title: the system's caption, then the current file's name and the
// platform's mark of a window with unsaved changes while the modified flag is set.
class TWindowTitle : public TDocumentWindow {
 public:
  TWindowTitle(QWidget& Window, QString Caption) : FWindow(Window), FCaption(std::move(Caption)) {}
  void DocumentChanged(const std::string& FileName, bool Modified) override;

 private:
  QWidget& FWindow;
  QString FCaption;
};

// Where a section of the status bar goes: its label's object name, and whether it takes the
// room the others leave (the message area) or sits at the right (a count).
struct TStatusSectionPlace {
  TStatusSection Section;
  const char* Name;
  bool Stretches;
};

// The status bar's sections, a label each, made in the order of Places.
class TStatusBarSections : public TStatusBar {
 public:
  TStatusBarSections(QStatusBar& Bar, std::span<const TStatusSectionPlace> Places);
  // Texts are in the code page.
  void SetStatusText(TStatusSection Section, const std::string& Text) override;
  // nullptr for a section that has no place.
  QLabel* Label(TStatusSection Section) const;

 private:
  std::map<TStatusSection, QLabel*> FLabels;
};

// The simple message box and Halt of the desktop application. Halt ends the process with
// HaltExitCode: the program could not start on its file.
class TDesktopServices : public TApplicationServices {
 public:
  static constexpr int HaltExitCode = 1;
  void ShowMessage(const std::string& Text) override;
  [[noreturn]] void Halt() override;
};

}  // namespace vellum
