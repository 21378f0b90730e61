// The components of the main window that the editor logic talks to, as small interfaces. The
// desktop layer implements them with widgets; tests implement them with scripted fakes. None of
// them holds an editor rule. Texts are 8-bit code-page texts, file names are as the file system
// takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// A button the logic shows or hides (Update, Revert).
class TVisibleControl {
 public:
  virtual ~TVisibleControl() = default;
  virtual void SetVisible(bool Value) = 0;
};

// The search box.
class TTextControl {
 public:
  virtual ~TTextControl() = default;
  virtual std::string Text() = 0;
};

// The open and save dialogs: run modally, preset to FileName; true when the user confirmed, and
// then FileName holds the chosen name.
class TFileDialog {
 public:
  virtual ~TFileDialog() = default;
  virtual void SetInitialDir(const std::string& Dir) = 0;
  // The dialog's caption, for a dialog that asks for more than one kind of file.
  virtual void SetTitle(const std::string&) {}
  virtual bool Execute(std::string& FileName) = 0;
};

// The colour dialog: preset to Color (red in the low byte), opened in full; true when the user
// confirmed, and then Color holds the chosen colour.
class TColorDialog {
 public:
  virtual ~TColorDialog() = default;
  virtual bool Execute(int32_t& Color) = 0;
};

// What the application offers: the simple message box (one OK button under the application's
// title) and ending the program at once.
class TApplicationServices {
 public:
  virtual ~TApplicationServices() = default;
  virtual void ShowMessage(const std::string& Text) = 0;
  // Ends the program without further dialogs. The desktop layer never returns; a test double
  // may, and the caller then abandons its operation silently.
  virtual void Halt() = 0;
};

// The grid: the column of its current cell, in the cursor's row.
class TGridControl {
 public:
  virtual ~TGridControl() = default;
  // Makes the cell of the column showing FieldName current and scrolls it into view.
  virtual void SetSelectedField(const std::string& FieldName) = 0;
  // Whether a text typed into a cell was refused (it reached no field) and is still pending.
  virtual bool HasRefusedEdit() { return false; }
  // Abandons a refused text as Escape does: its cell shows its field's value again.
  virtual void DiscardRefusedEdit() {}
  // The rows the grid shows, or the marks of its row indicator, changed: the form's
  // ShownRecNos and RowSeverity answer otherwise now.
  virtual void RowMarksChanged() {}
  // The record IDs (TMemTable::GetRecordId) of the rows the user selected as whole rows, in no
  // particular order; empty when none is (the current cell alone is no selection of rows). The
  // selection holds records, not places on the screen: a row keeps its place in it through
  // scrolling, a new order of the rows and a filter that hides it for a while.
  virtual std::vector<int32_t> SelectedRecords() { return {}; }
  // Forgets the selection of rows: the table's rows were dropped (a load).
  virtual void ClearSelectedRecords() {}
  // Puts the current cell's text on the clipboard, as the grid shows it for editing.
  virtual void CopyCurrentCell() {}
};

// The clipboard, for texts in the code page. Text throws EConvertError for a text with
// characters the code page lacks.
class TClipboardPort {
 public:
  virtual ~TClipboardPort() = default;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Text) = 0;
};

// A question for one line of text (InputQuery): preset to Value; true when the user confirmed,
// and then Value holds what he typed. Texts are UTF-8 captions, Value code-page text.
class TInputQuery {
 public:
  virtual ~TInputQuery() = default;
  virtual bool Execute(const std::string& Caption, const std::string& Prompt,
                       std::string& Value) = 0;
};

// The window as a whole: told the current file and the modified flag whenever either changes,
// so that its title can name the file and mark unsaved changes. Every change of the undo
// history comes with one of the flag too, so that the window's Undo and Redo follow it.
class TDocumentWindow {
 public:
  virtual ~TDocumentWindow() = default;
  virtual void DocumentChanged(const std::string& FileName, bool Modified) = 0;
};

// The sections of the window's status bar, left to right. The message area shows results that
// need no box (a search that wrapped, what an undo did) and takes the room the others leave;
// each count after it belongs to the feature that fills it. A new count is a new section here,
// with its place in the window's list of sections.
enum class TStatusSection { ssMessage, ssRows, ssFindings, ssCompare };

// The window's status bar: each section shows the text last given to it (an empty text clears
// it).
class TStatusBar {
 public:
  virtual ~TStatusBar() = default;
  virtual void SetStatusText(TStatusSection Section, const std::string& Text) = 0;
};

// The components TForm1 is wired to. Each must outlive the form. Those marked optional may be
// left null: the form then does without them. The others are used without a check by the
// operations named beside them, which must not run while they are null.
struct TForm1Components {
  TVisibleControl* btnUpdate = nullptr;  // optional
  TVisibleControl* btnReload = nullptr;  // optional
  TTextControl* edtSearch = nullptr;     // the search
  TFileDialog* OpenDialog1 = nullptr;    // the import (optional for everything else)
  TFileDialog* SaveDialog1 = nullptr;    // the update
  TColorDialog* ColorDialog1 = nullptr;  // the colour cell's button
  // Compare with and Merge new edition (optional for everything else).
  TFileDialog* CompareDialog1 = nullptr;
  // A load that finds no file at start, and the search.
  TApplicationServices* Application = nullptr;
  TGridControl* qzDBGridEh1 = nullptr;  // optional
  TDocumentWindow* Window = nullptr;    // optional
  TStatusBar* StatusBar = nullptr;      // optional
  TClipboardPort* Clipboard = nullptr;  // copy and paste of rows
  TInputQuery* GroupQuery = nullptr;    // Set Group
};

}  // namespace vellum
