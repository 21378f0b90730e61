// The editor's logic with scripted components: buttons that remember their visibility, a search
// box, file and colour dialogs answering from a queue, an application that records messages and
// Halt, and the scripted dialog port. Message files are made in a scratch folder, which is the
// current directory while a test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "support/custdlg.h"
#include "support/scripteddialogport.h"
#include "testutil.h"

namespace vellum::test {

class TFakeButton : public TVisibleControl {
 public:
  bool Visible = false;
  void SetVisible(bool Value) override { Visible = Value; }
};

class TFakeEdit : public TTextControl {
 public:
  std::string Value = " ";
  std::string Text() override { return Value; }
};

class TFakeFileDialog : public TFileDialog {
 public:
  std::deque<std::optional<std::string>> Answers;  // nullopt: the user cancels
  std::vector<std::string> Presets, Titles;
  std::string InitialDir;
  void SetInitialDir(const std::string& Dir) override { InitialDir = Dir; }
  void SetTitle(const std::string& Title) override { Titles.push_back(Title); }
  bool Execute(std::string& FileName) override {
    Presets.push_back(FileName);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return false;
    }
    std::optional<std::string> Answer = Answers.front();
    Answers.pop_front();
    if (!Answer) return false;
    FileName = *Answer;
    return true;
  }
};

class TFakeColorDialog : public TColorDialog {
 public:
  std::deque<std::optional<int32_t>> Answers;
  std::vector<int32_t> Presets;
  bool Execute(int32_t& Color) override {
    Presets.push_back(Color);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected colour dialog";
      return false;
    }
    std::optional<int32_t> Answer = Answers.front();
    Answers.pop_front();
    if (!Answer) return false;
    Color = *Answer;
    return true;
  }
};

class TFakeApplication : public TApplicationServices {
 public:
  std::vector<std::string> Messages;
  int HaltCount = 0;
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  void Halt() override { ++HaltCount; }
};

// The grid: the fields whose column the form made current, in turn, and the records selected
// as whole rows.
class TFakeGrid : public TGridControl {
 public:
  std::vector<std::string> Selected;
  std::vector<int32_t> Records;  // the selection of rows, by record ID
  int CellCopies = 0;
  bool Refused = false;  // a text typed into a cell was refused
  int Discards = 0;
  std::vector<int32_t> SelectedRecords() override { return Records; }
  void ClearSelectedRecords() override { Records.clear(); }
  void CopyCurrentCell() override { ++CellCopies; }
  void SetSelectedField(const std::string& FieldName) override { Selected.push_back(FieldName); }
  bool HasRefusedEdit() override { return Refused; }
  void DiscardRefusedEdit() override {
    ++Discards;
    Refused = false;
  }
};

class TFakeClipboard : public TClipboardPort {
 public:
  std::string Value;
  std::string Text() override { return Value; }
  void SetText(const std::string& Text) override { Value = Text; }
};

// A question for a line of text answering from a queue (nullopt: the user cancels), noting
// the texts it was preset to.
class TFakeInputQuery : public TInputQuery {
 public:
  std::deque<std::optional<std::string>> Answers;
  std::vector<std::string> Presets;
  bool Execute(const std::string&, const std::string&, std::string& Value) override {
    Presets.push_back(Value);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question";
      return false;
    }
    std::optional<std::string> Answer = Answers.front();
    Answers.pop_front();
    if (!Answer) return false;
    Value = *Answer;
    return true;
  }
};

// The window's title as the form last told it: the current file and the modified flag.
class TFakeWindow : public TDocumentWindow {
 public:
  std::string FileName;
  bool Modified = false;
  int Calls = 0;
  void DocumentChanged(const std::string& Name, bool Value) override {
    FileName = Name;
    Modified = Value;
    ++Calls;
  }
};

// The status bar: the text each section was last given.
class TFakeStatusBar : public TStatusBar {
 public:
  std::map<TStatusSection, std::string> Texts;
  void SetStatusText(TStatusSection Section, const std::string& Text) override {
    Texts[Section] = Text;
  }
  std::string Message() const { return Text(TStatusSection::ssMessage); }
  std::string Rows() const { return Text(TStatusSection::ssRows); }

 private:
  std::string Text(TStatusSection Section) const {
    auto It = Texts.find(Section);
    return It == Texts.end() ? std::string() : It->second;
  }
};

// One record of a test file: the values the editor edits, with everything else fixed.
struct TTestRecord {
  int32_t ID;
  std::string Message;
  int32_t Group = 1;
  uint32_t ColorBytes = 0xFFFFFF;
};

inline constexpr int32_t AnswerYes = ButtonResultBase + 0;  // "Да", and "ОК" of a message
inline constexpr int32_t AnswerNo = ButtonResultBase + 1;   // "Нет"

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() : FPortScope(Port) {
    char Dir[4096];
    if (::getcwd(Dir, sizeof Dir)) FOldDir = Dir;
    if (::chdir(Scratch.Path().c_str()) != 0) ADD_FAILURE() << "chdir failed";
  }
  ~MainFormTest() override {
    if (!FOldDir.empty() && ::chdir(FOldDir.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
  }

  static std::vector<TMsg> MakeMsgs(const std::vector<TTestRecord>& Records) {
    std::vector<TMsg> Msgs;
    for (const TTestRecord& R : Records) {
      TMsg Msg;
      Msg.ID = R.ID;
      Msg.AuxInt = R.ID * 3;
      Msg.Message = R.Message;
      Msg.Group = R.Group;
      Msg.ColorBytes = R.ColorBytes;
      Msg.AuxText1 = "aux" + std::to_string(R.ID);
      Msgs.push_back(std::move(Msg));
    }
    return Msgs;
  }
  static std::string FileBytes(const std::vector<TTestRecord>& Records) {
    TqzMemStream S;
    WriteMsgFile(S, MakeMsgs(Records));
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
  void WriteMsgFileNamed(const std::string& Name, const std::vector<TTestRecord>& Records) {
    WriteFileBytes(Name, FileBytes(Records));
  }
  // Writes the default message file and creates the form on it.
  TForm1& Start(const std::vector<TTestRecord>& Records) {
    WriteMsgFileNamed(DefaultMsgFileName, Records);
    return Create();
  }
  TForm1& Create() {
    Components.btnUpdate = &Update;
    Components.btnReload = &Reload;
    Components.edtSearch = &Search;
    Components.OpenDialog1 = &Open;
    Components.SaveDialog1 = &Save;
    Components.ColorDialog1 = &Colors;
    Components.CompareDialog1 = &CompareFiles;
    Components.Application = &App;
    Components.Window = &Window;
    Components.qzDBGridEh1 = &Grid;
    Components.StatusBar = &Status;
    Components.Clipboard = &Clipboard;
    Components.GroupQuery = &GroupQuery;
    Form.reset();
    Form = std::make_unique<TForm1>(Components, *FileStore);
    if (Journal) Form->SetJournal(Journal);
    Form->FormCreate();
    return *Form;
  }

  // The IDs of the rows in table order, walking from the first row.
  std::vector<int32_t> RowIds() {
    std::vector<int32_t> Ids;
    for (Form->mtMsg.First(); !Form->mtMsg.Eof(); Form->mtMsg.Next())
      Ids.push_back(Form->mtMsgID->AsInteger());
    return Ids;
  }
  void GoTo(int32_t Id) {
    ASSERT_TRUE(Form->mtMsg.Locate("ID", Variant(Id), {})) << "no row " << Id;
  }
  // The texts of the dialogs shown so far, and forgets them.
  std::vector<std::string> TakeDialogs() {
    std::vector<std::string> Texts;
    for (const TMessageDlg& Dlg : Port.Shown) Texts.push_back(Dlg.Text);
    Port.Shown.clear();
    return Texts;
  }

  TTempDir Scratch;
  TScriptedDialogPort Port;
  TFakeButton Update, Reload;
  TFakeEdit Search;
  TFakeFileDialog Open, Save, CompareFiles;
  TFakeColorDialog Colors;
  TFakeApplication App;
  TFakeWindow Window;
  TFakeGrid Grid;
  TFakeStatusBar Status;
  TFakeClipboard Clipboard;
  TFakeInputQuery GroupQuery;
  TFileStore Store;
  TFileStore* FileStore = &Store;  // the file layer the form is created with
  TJournal* Journal = nullptr;     // the recovery journal the form is created with, if any
  TForm1Components Components;
  std::unique_ptr<TForm1> Form;

 private:
  TDialogPortScope FPortScope;
  std::string FOldDir;
};

}  // namespace vellum::test
