// The editor with its recovery journal: every step journalled, and what a crash left brought
// back at the next start (or offered as an export when the file changed since).
#include <filesystem>
#include <functional>
#include <iterator>

#include "app/journal.h"
#include "app/mainform.h"
#include "mainformfixture.h"

namespace vellum {
namespace {

using test::AnswerNo;
using test::AnswerYes;
using test::MainFormTest;
using test::ReadFileBytes;
using test::WriteFileBytes;

constexpr int32_t ChooseBoth = ButtonResultBase + 0;
constexpr int32_t White = 0xFFFFFF;

class MainFormJournalTest : public MainFormTest {
 protected:
  MainFormJournalTest() { NewSession(); }

  // A new process's journal: the old one ends without a word, as a kill ends it.
  void NewSession() {
    Form.reset();
    FJournal = std::make_unique<TJournal>(Folder());
    Journal = FJournal.get();
  }
  // The program killed and started again on the default file, the user answering Answers.
  void CrashAndRestart(std::deque<int32_t> Answers = {}) {
    NewSession();
    Port.Answers = std::move(Answers);
    Create();
    EXPECT_TRUE(Port.Answers.empty()) << "questions left unasked";
  }
  std::string Folder() const { return Scratch.File("state"); }
  std::string JournalFile() { return FJournal->NameFor(DefaultMsgFileName); }

  void Post(int32_t Id, const std::string& Message, int32_t Group, int32_t Color) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Message);
    Form->mtMsgGroup->SetAsInteger(Group);
    Form->mtMsgColor->SetAsInteger(Color);
    Form->mtMsg.Post();
  }
  TRowValues Values(int32_t Id, int32_t Occurrence = 1) {
    const std::optional<TRowValues> V = Form->RecordValues({Id, Occurrence});
    EXPECT_TRUE(V) << "no record " << Id;
    return V.value_or(TRowValues{});
  }
  void Import(const std::vector<std::string>& Lines) {
    std::string Text = "id\tx\tmessage\tx\tb\tg\tr\r\n";
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    WriteFileBytes("export.txt", Text);
    Open.Answers = {std::string("export.txt")};
    Port.Answers = {ChooseBoth};
    Form->btnImportClick();
    Port.Answers.clear();
    TakeDialogs();
  }
  // The one dialog shown since the last look, which must hold Text.
  void ExpectDialog(const std::string& Text) {
    const std::vector<std::string> Shown = TakeDialogs();
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(Text), std::string::npos) << Shown[0];
  }

  std::unique_ptr<TJournal> FJournal;
};

const std::vector<test::TTestRecord> ThreeRows = {{1, "one", 1}, {2, "two", 2}, {3, "three", 1}};

TEST_F(MainFormJournalTest, PostedRowsComeBackAfterACrashOnceEachAndUndoable) {
  Start(ThreeRows);
  EXPECT_TRUE(TakeDialogs().empty()) << "nothing to recover at the first start";
  Post(2, "TWO", 2, White);
  Post(3, "three", 2, 0x123456);
  Post(2, "Two", 1, White);

  CrashAndRestart({AnswerYes});
  ExpectDialog("ended without saving 2 changed rows (3 steps). Bring them back?");
  EXPECT_EQ(Values(2), (TRowValues{"Two", 1, White}));
  EXPECT_EQ(Values(3), (TRowValues{"three", 2, 0x123456}));
  EXPECT_EQ(Values(1), (TRowValues{"one", 1, White}));
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Window.Modified);
  EXPECT_TRUE(Update.Visible);

  // Each post is its own step again.
  Form->Undo();
  EXPECT_EQ(Values(2), (TRowValues{"TWO", 2, White}));
  Form->Undo();
  EXPECT_EQ(Values(3), (TRowValues{"three", 1, White}));
  Form->Undo();
  EXPECT_EQ(Values(2), (TRowValues{"two", 2, White}));
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_FALSE(Form->Modified());
  Form->Redo();
  Form->Redo();

  // The replay and the undos were journalled: a second crash brings back where the user was.
  CrashAndRestart({AnswerYes});
  ExpectDialog("2 changed rows (8 steps)");
  EXPECT_EQ(Values(2), (TRowValues{"TWO", 2, White}));
  EXPECT_EQ(Values(3), (TRowValues{"three", 2, 0x123456}));
  Form->Redo();
  EXPECT_EQ(Values(2), (TRowValues{"Two", 1, White}));
}

// The journal follows the open file: opening another gives up the first file's changes and its
// journal, and the new file's edits come back at its next open after a crash.
TEST_F(MainFormJournalTest, TheJournalFollowsTheFileOpened) {
  Start(ThreeRows);
  WriteMsgFileNamed("other.dat", {{10, "ten", 1}, {20, "twenty", 1}});
  Post(1, "ONE", 1, White);
  Port.Answers = {AnswerYes};  // "Changes will be lost"
  ASSERT_TRUE(Form->OpenFile("other.dat"));
  TakeDialogs();
  EXPECT_FALSE(std::filesystem::exists(JournalFile())) << "the given-up changes are not kept";
  EXPECT_EQ(FJournal->FileName(), FJournal->NameFor("other.dat"));
  Post(20, "TWENTY", 1, White);

  CrashAndRestart();
  EXPECT_TRUE(TakeDialogs().empty()) << "nothing left for the first file";
  EXPECT_EQ(Values(1).Message, "one");
  Port.Answers = {AnswerYes};  // "Bring them back?"
  ASSERT_TRUE(Form->OpenFile("other.dat"));
  ExpectDialog("1 changed row (1 step)");
  EXPECT_EQ(Values(20).Message, "TWENTY");
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormJournalTest, RecoveryDeclinedLeavesTheFileAndStartsAfresh) {
  Start(ThreeRows);
  Post(1, "ONE", 1, White);
  CrashAndRestart({AnswerNo});
  ExpectDialog("1 changed row (1 step)");
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo());
  CrashAndRestart();
  EXPECT_TRUE(TakeDialogs().empty());
}

TEST_F(MainFormJournalTest, AnImportIsOneFlushAndComesBackAsOneStep) {
  Start(ThreeRows);
  const int64_t Flushes = FJournal->Flushes();
  Import({"1\tx\tuno\tx\t00\t00\tFF", "3\tx\ttres\tx\t00\t00\tFF", "4\tx\tnone\tx\t0\t0\t0"});
  EXPECT_EQ(FJournal->Flushes(), Flushes + 1);

  CrashAndRestart({AnswerYes});
  ExpectDialog("2 changed rows (1 step)");
  EXPECT_EQ(Values(1), (TRowValues{"uno", 1, 0x0000FF}));
  EXPECT_EQ(Values(3), (TRowValues{"tres", 1, 0x0000FF}));
  Form->Undo();
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_EQ(Values(3).Message, "three");
  EXPECT_FALSE(Form->CanUndo());
}

TEST_F(MainFormJournalTest, UndoPastASaveComesBackAsTheValuesItWrote) {
  Start(ThreeRows);
  Post(1, "ONE", 1, White);
  Save.Answers = {std::string(DefaultMsgFileName)};
  Port.Answers = {AnswerYes};  // the success message
  Form->btnUpdateClick();
  TakeDialogs();
  Post(2, "TWO", 2, White);
  Form->Undo();
  Form->Undo();  // past the save: the table is no longer the file
  ASSERT_EQ(Values(1).Message, "one");

  CrashAndRestart({AnswerYes});
  ExpectDialog("1 changed row (3 steps)");
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_EQ(Values(2).Message, "two");
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormJournalTest, AJournalCutShortBringsBackItsWholeSteps) {
  Start(ThreeRows);
  Post(1, "ONE", 1, White);
  Post(2, "TWO", 2, White);
  Post(3, "THREE", 1, White);
  NewSession();
  // The last step's write cut short by the kill.
  std::filesystem::resize_file(JournalFile(), std::filesystem::file_size(JournalFile()) - 3);
  CrashAndRestart({AnswerYes});
  ExpectDialog("2 changed rows (2 steps)");
  EXPECT_EQ(Values(2).Message, "TWO");
  EXPECT_EQ(Values(3).Message, "three");
}

TEST_F(MainFormJournalTest, AJournalOfAChangedFileIsOfferedAsAnExportNeverReplayed) {
  Start(ThreeRows);
  Post(2, " TWO\tand a tab", 1, 0x0000FF);
  NewSession();
  // Another program changed the file meanwhile.
  WriteMsgFileNamed(DefaultMsgFileName, {{1, "uno", 1}, {2, "two", 2}, {3, "three", 1}});
  Save.Answers = {std::string("recovered.txt")};
  CrashAndRestart({AnswerYes, AnswerYes});
  const std::vector<std::string> Shown = TakeDialogs();
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_NE(Shown[0].find("1 changed row, but the file has changed since"), std::string::npos)
      << Shown[0];
  EXPECT_NE(Shown[1].find("saved as \"recovered.txt\""), std::string::npos) << Shown[1];
  EXPECT_NE(Shown[1].find("ID 2: group 2 to 1"), std::string::npos) << Shown[1];
  EXPECT_EQ(Values(2).Message, "two");
  EXPECT_EQ(Values(1).Message, "uno");
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Save.Presets.back(), std::string(DefaultMsgFileName) + ".recovered.txt");

  // The export brings the message, as it was, and the colour into the new file.
  Open.Answers = {std::string("recovered.txt")};
  Port.Answers = {ChooseBoth};
  Form->btnImportClick();
  TakeDialogs();
  EXPECT_EQ(Values(2), (TRowValues{" TWO\tand a tab", 2, 0x0000FF}));

  // Offered once: the journal now follows this session.
  NewSession();
  WriteMsgFileNamed(DefaultMsgFileName, ThreeRows);
  CrashAndRestart({AnswerNo});
  ExpectDialog("has changed since");
}

// A merge starts the journal afresh on the table it made: a step after it is journalled
// against the merged records (one THEIRS added among them), and a recovery onto the merged
// content brings back the merged table with the step.
TEST_F(MainFormJournalTest, AStepAfterAMergeIsJournalledAgainstTheMergedTable) {
  WriteMsgFileNamed("base.dat", ThreeRows);
  WriteMsgFileNamed("theirs.dat",
                    {{1, "one", 1}, {2, "two, theirs", 2}, {3, "three", 1}, {4, "four", 1}});
  Start({{1, "uno", 1}, {2, "two", 2}, {3, "three", 1}});
  TMergeResult Merged;
  {
    TMsgFileRecords Base = TMsgFileRecords::Load("base.dat");
    TMsgFileRecords Mine = TMsgFileRecords::Load(DefaultMsgFileName);
    TMsgFileRecords Theirs = TMsgFileRecords::Load("theirs.dat");
    Merged = MergeMsgFiles(Base, Mine, Theirs);
  }
  CompareFiles.Answers = {"base.dat", "theirs.dat"};
  Save.Answers = {std::nullopt};
  Form->actMergeExecute();
  ASSERT_EQ(Values(4).Message, "four");
  Post(4, "FOUR", 2, 0x123456);

  // Killed; the file holds what the merge made, as Save As would have written it.
  NewSession();
  Merged.Content.SaveToFile(DefaultMsgFileName);
  CrashAndRestart({AnswerYes});
  ExpectDialog("1 changed row (1 step). Bring them back?");
  EXPECT_EQ(Values(1), (TRowValues{"uno", 1, White}));
  EXPECT_EQ(Values(2), (TRowValues{"two, theirs", 2, White}));
  EXPECT_EQ(Values(4), (TRowValues{"FOUR", 2, 0x123456}));
  EXPECT_TRUE(Form->Modified());
  Form->Undo();
  EXPECT_EQ(Values(4), (TRowValues{"four", 1, White}));
}

TEST_F(MainFormJournalTest, SaveRevertAndQuitLeaveNothingToRecover) {
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    const char* Row1;  // row 1's message at the next start
  };
  const std::vector<TCase> Cases = {
      {"save",
       [&] {
         Save.Answers = {std::string(DefaultMsgFileName)};
         Port.Answers = {AnswerYes};
         Form->btnUpdateClick();
       },
       "ONE"},
      {"save as",
       [&] {
         Save.Answers = {std::string("copy.dat")};
         Port.Answers = {AnswerYes};
         Form->btnUpdateClick();
         Post(2, "TWO", 2, White);  // journalled for copy.dat
       },
       "one"},
      {"revert",
       [&] {
         Port.Answers = {AnswerYes};
         Form->BtnReloadClick();
       },
       "one"},
      {"quit",
       [&] {
         Port.Answers = {AnswerYes};
         bool CanClose = true;
         Form->FormCloseQuery(CanClose);
         EXPECT_TRUE(CanClose);
         EXPECT_FALSE(std::filesystem::exists(JournalFile()));
       },
       "one"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    NewSession();
    Start(ThreeRows);
    Post(1, "ONE", 1, White);
    Case.Act();
    TakeDialogs();
    CrashAndRestart();
    EXPECT_TRUE(TakeDialogs().empty());
    EXPECT_EQ(Values(1).Message, Case.Row1);
  }
  // What was done after the save as is kept in the copy's journal.
  NewSession();
  Port.Answers = {AnswerYes};
  Form = std::make_unique<TForm1>(Components, Store);
  Form->SetJournal(Journal);
  Form->FormCreate("copy.dat");
  ExpectDialog("1 changed row (1 step)");
  EXPECT_EQ(Values(2).Message, "TWO");
}

TEST_F(MainFormJournalTest, ASecondWindowOnTheFileKeepsNoJournal) {
  Start(ThreeRows);
  Post(1, "ONE", 1, White);

  TJournal SecondJournal(Folder());
  TForm1 Second(Components);
  Second.SetJournal(&SecondJournal);
  Port.Answers = {AnswerYes};
  Second.FormCreate();
  ExpectDialog("is open in another Vellum window");
  EXPECT_FALSE(SecondJournal.Active());
  Second.mtMsg.Last();
  Second.mtMsg.Edit();
  Second.mtMsgMessage->SetAsString("THREE");
  Second.mtMsg.Post();

  CrashAndRestart({AnswerYes});
  ExpectDialog("1 changed row (1 step)");
  EXPECT_EQ(Values(1).Message, "ONE");
  EXPECT_EQ(Values(3).Message, "three");
}

TEST_F(MainFormJournalTest, AJournalThatCannotBeReadIsReportedAndTheFileLoads) {
  Start(ThreeRows);
  Post(1, "ONE", 1, White);
  NewSession();
  WriteFileBytes(JournalFile(), "VLMJRNL\n\x07" + std::string(3, '\0') + " from a later version");
  CrashAndRestart({AnswerYes});
  ExpectDialog("was refused: The journal was written by another version of Vellum");
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_FALSE(Form->Modified());
  // Kept aside, not lost; and the new journal works.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 2);
  Post(2, "TWO", 2, White);
  CrashAndRestart({AnswerYes});
  ExpectDialog("1 changed row");
}

TEST_F(MainFormJournalTest, AStepTheGroupRuleRefusesStopsTheReplayWithTheStepsBeforeIt) {
  WriteMsgFileNamed(DefaultMsgFileName, ThreeRows);
  {
    TJournal Made(Folder());
    Made.Attach(DefaultMsgFileName, ReadFileBytes(DefaultMsgFileName));
    Made.Start();
    Made.Append({TJournalStepKind::jkPost, {{{1, 1}, {"one", 1, White}, {"ONE", 1, White}}}});
    Made.Append({TJournalStepKind::jkImport,
                 {{{3, 1}, {"three", 1, White}, {"THREE", 1, White}},
                  {{2, 1}, {"two", 2, White}, {"TWO", 99, White}}}});
  }
  CrashAndRestart({AnswerYes, AnswerYes, AnswerYes});
  const std::vector<std::string> Shown = TakeDialogs();
  ASSERT_EQ(Shown.size(), 3u);
  EXPECT_NE(Shown[1].find("Invalid group"), std::string::npos) << Shown[1];
  EXPECT_NE(Shown[2].find("Step 2 of 2 could not be brought back"), std::string::npos) << Shown[2];
  EXPECT_EQ(Values(1).Message, "ONE");
  EXPECT_EQ(Values(3).Message, "three") << "a step comes back whole or not at all";
  EXPECT_EQ(Values(2), (TRowValues{"two", 2, White}));

  // The journal now holds what came back; the old one is kept aside whole.
  CrashAndRestart({AnswerNo});
  ExpectDialog("1 changed row (1 step)");
}

}  // namespace
}  // namespace vellum
