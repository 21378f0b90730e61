// Opening another file (File -> Open, Open Recent, a dropped file): the question when there are
// unsaved changes, and a file that cannot be read leaving the table as it was; and Save in place.
#include <filesystem>
#include <functional>

#include "app/mainform.h"
#include "mainformfixture.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::AnswerNo;
using test::AnswerYes;
using test::MainFormTest;

const std::vector<test::TTestRecord> FirstFile = {{1, "one", 4}, {2, "two", 5}, {3, "three", 4}};
const std::vector<test::TTestRecord> OtherFile = {{10, "ten", 7}, {20, "twenty", 8}};

class MainFormOpenTest : public MainFormTest {
 protected:
  void SetMessage(int32_t Id, const std::string& Text) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Text);
    Form->mtMsg.Post();
  }
  std::string Message(int32_t Id) {
    GoTo(Id);
    return Form->mtMsgMessage->AsString();
  }
  std::vector<TMsg> ReadBack(const std::string& Name) {
    TqzMemStream S;
    S.LoadFromFile(Name);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    return Msgs;
  }
};

TEST_F(MainFormOpenTest, WithoutChangesTheFileOpensWithoutAQuestion) {
  Start(FirstFile);
  WriteMsgFileNamed("other.dat", OtherFile);
  EXPECT_TRUE(Form->OpenFile("other.dat"));
  EXPECT_TRUE(TakeDialogs().empty());
  EXPECT_EQ(Form->FileName(), "other.dat");
  EXPECT_EQ(Window.FileName, "other.dat");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{10, 20}));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Status.Rows(), "2 rows");
  // The new file's groups rule its posts: group 4 was the first file's.
  GoTo(10);
  Form->mtMsg.Edit();
  Form->mtMsgGroup->SetAsInteger(4);
  Port.Answers = {AnswerYes};  // "Invalid group"
  EXPECT_THROW(Form->mtMsg.Post(), EAbort);
  Form->mtMsg.Cancel();
  // A save goes to the file opened.
  SetMessage(20, "TWENTY");
  Form->actSaveExecute();
  EXPECT_EQ(ReadBack("other.dat")[1].Message, "TWENTY");
  EXPECT_EQ(ReadBack(DefaultMsgFileName)[1].Message, "two");
}

// Unsaved changes, posted or in a row in edit, ask first; "Нет" keeps the table, its edits and
// its undo, "Да" opens the file and starts a new history.
TEST_F(MainFormOpenTest, UnsavedChangesAskFirstAndNoKeepsThemAll) {
  Start(FirstFile);
  WriteMsgFileNamed("other.dat", OtherFile);
  SetMessage(2, "edited");
  GoTo(3);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("typing");

  Port.Answers = {AnswerNo};
  EXPECT_FALSE(Form->OpenFile("other.dat"));
  const std::vector<std::string> Asked = TakeDialogs();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], "Changes will be lost. Open other.dat instead?");
  EXPECT_EQ(Form->FileName(), DefaultMsgFileName);
  EXPECT_EQ(Form->mtMsg.State(), dsEdit) << "the row stays in edit";
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "typing");
  Form->mtMsg.Post();
  EXPECT_EQ(Message(2), "edited");
  EXPECT_TRUE(Form->Modified());
  Form->Undo();
  EXPECT_EQ(Message(3), "three");
  EXPECT_TRUE(Form->CanUndo()) << "the edit of ID 2 is still in the history";

  Port.Answers = {AnswerYes};
  EXPECT_TRUE(Form->OpenFile("other.dat"));
  EXPECT_EQ(TakeDialogs().size(), 1u);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{10, 20}));
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_FALSE(Form->CanRedo());
  EXPECT_FALSE(Update.Visible);
}

// A file that is missing, breaks off or is not a message file is refused with a message naming
// it; the current file, the table, a row in edit, the flag and the undo history stay.
TEST_F(MainFormOpenTest, AFileThatCannotBeReadLeavesEverythingAsItWas) {
  Start(FirstFile);
  const std::string Good = FileBytes(OtherFile);
  std::filesystem::create_directory("folder.dat");
  const struct {
    const char* Case;
    std::string Name;
    std::function<void()> Make;
  } Cases[] = {
      {"missing", "gone.dat", [] {}},
      {"breaks off", "cut.dat",
       [&] { test::WriteFileBytes("cut.dat", Good.substr(0, Good.size() - 20)); }},
      {"negative count", "junk.dat",
       [] {
         test::WriteFileBytes("junk.dat", test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
       }},
      {"empty", "empty.dat", [] { test::WriteFileBytes("empty.dat", ""); }},
      {"a folder", "folder.dat", [] {}},
  };
  SetMessage(2, "edited");
  for (const auto& Case : Cases) {
    Case.Make();
    GoTo(1);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString("typing");
    // "Open instead?", then the error's "ОК" (the error box of an exception is the caller's).
    Port.Answers = {AnswerYes, AnswerYes};
    bool Refused = false;
    try {
      Form->OpenFile(Case.Name);
    } catch (const std::exception& E) {
      Refused = true;
      if (!dynamic_cast<const EAbort*>(&E)) {
        EXPECT_NE(std::string(E.what()).find(Case.Name), std::string::npos) << E.what();
      }
    }
    EXPECT_TRUE(Refused) << Case.Case;
    Port.Answers.clear();
    TakeDialogs();
    EXPECT_EQ(App.HaltCount, 0) << Case.Case;
    EXPECT_EQ(Form->FileName(), DefaultMsgFileName) << Case.Case;
    EXPECT_EQ(Window.FileName, DefaultMsgFileName) << Case.Case;
    ASSERT_EQ(Form->mtMsg.State(), dsEdit) << Case.Case;
    EXPECT_EQ(Form->mtMsgMessage->AsString(), "typing") << Case.Case;
    Form->mtMsg.Cancel();
    EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2, 3})) << Case.Case;
    EXPECT_EQ(Message(2), "edited") << Case.Case;
    EXPECT_EQ(Form->GroupSet().Count(), 2) << Case.Case;
    EXPECT_TRUE(Form->Modified()) << Case.Case;
    EXPECT_TRUE(Form->CanUndo()) << Case.Case;
    EXPECT_TRUE(Form->LoadComplete()) << Case.Case;
  }
  // A save after all that still goes to the file the table came from.
  Form->actSaveExecute();
  EXPECT_EQ(ReadBack(DefaultMsgFileName)[1].Message, "edited");
}

// Save writes the open file in place: the previous file becomes FILE.bak, no dialog asks for a
// name or says it succeeded, the status bar does; nothing to save, nothing written.
TEST_F(MainFormOpenTest, SaveWritesTheOpenFileInPlaceWithItsBackup) {
  std::filesystem::create_directory("mods");
  const std::string Name = "mods/dec-systemmsg-ru.dat";
  WriteMsgFileNamed(Name, FirstFile);
  const std::string Before = test::ReadFileBytes(Name);
  Start(OtherFile);
  ASSERT_TRUE(Form->OpenFile(Name));
  Form->actSaveExecute();
  EXPECT_FALSE(std::filesystem::exists(Name + ".bak")) << "nothing to save";

  SetMessage(3, "THREE");
  GoTo(1);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("pending");  // posted by the save
  Form->actSaveExecute();
  EXPECT_TRUE(Save.Presets.empty()) << "no name dialog";
  EXPECT_TRUE(TakeDialogs().empty()) << "no box";
  EXPECT_EQ(test::ReadFileBytes(Name + ".bak"), Before);
  const std::vector<TMsg> Saved = ReadBack(Name);
  ASSERT_EQ(Saved.size(), 3u);
  EXPECT_EQ(Saved[0].Message, "pending");
  EXPECT_EQ(Saved[2].Message, "THREE");
  EXPECT_EQ(Saved[2].AuxText1, "aux3") << "what the rows do not hold is kept";
  EXPECT_EQ(Status.Message(), "Saved " + Name + "; the previous file is kept as " + Name + ".bak");
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Window.Modified);
  EXPECT_EQ(Form->FileName(), Name);
  // The history goes on: an undo after the save makes the table differ from the file again.
  Form->Undo();
  EXPECT_TRUE(Form->Modified());
}

// After a load that broke off, Save asks first with "Нет" the default, as Update does.
TEST_F(MainFormOpenTest, SaveAfterAPartialLoadAsksFirst) {
  const std::string Whole = FileBytes(FirstFile);
  test::WriteFileBytes(DefaultMsgFileName, Whole.substr(0, Whole.size() - 20));
  Port.Answers = {AnswerYes};  // the load's error
  try {
    Create();
  } catch (const EReadError&) {
  }
  TakeDialogs();
  SetMessage(1, "edited");
  Port.Answers = {AnswerNo};
  Form->actSaveExecute();
  const std::vector<std::string> Asked = TakeDialogs();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].find("read only in part"), std::string::npos) << Asked[0];
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Whole.substr(0, Whole.size() - 20));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Status.Message(), "");

  Port.Answers = {AnswerYes};
  Form->actSaveExecute();
  EXPECT_EQ(ReadBack(DefaultMsgFileName)[0].Message, "edited");
  EXPECT_FALSE(Form->Modified());
}

// A save that fails leaves the file and the flag, and reaches the user as an error.
TEST_F(MainFormOpenTest, AFailedSaveKeepsTheFileAndTheFlag) {
  Start(FirstFile);
  const std::string Before = test::ReadFileBytes(DefaultMsgFileName);
  SetMessage(2, "edited");
  // A folder in the backup's place: the previous file cannot become the backup.
  std::filesystem::create_directory(std::string(DefaultMsgFileName) + ".bak");
  std::filesystem::create_directory(std::string(DefaultMsgFileName) + ".bak/keep");
  EXPECT_THROW(Form->actSaveExecute(), Exception);
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Before);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Status.Message(), "");
}

}  // namespace
}  // namespace vellum
