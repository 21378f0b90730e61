// The message checks in the editor: at a load, after each change, F9, the filter of rows with
// findings, the counts and Update's question.
#include <filesystem>

#include "app/mainform.h"
#include "mainformfixture.h"

namespace vellum {
namespace {

using test::AnswerNo;
using test::AnswerYes;
using test::MainFormTest;
using test::TTestRecord;

class MainFormChecksTest : public MainFormTest {
 protected:
  // The rows' severities in table order: "-" clean, "i", "w" or "e" by the worst finding.
  std::string Marks() {
    std::string Text;
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo) {
      const auto Severity = Form->RowSeverity(RecNo);
      Text += !Severity                              ? '-'
              : *Severity == TCheckSeverity::Error   ? 'e'
              : *Severity == TCheckSeverity::Warning ? 'w'
                                                     : 'i';
    }
    return Text;
  }
  // The same by record, in file order: records with one ID are told apart by their place.
  std::string RecordMarks() {
    std::string Text;
    for (size_t I = 0; I < Form->Findings().Records(); ++I) {
      const auto Severity = Form->Findings().Worst(I);
      Text += !Severity                              ? '-'
              : *Severity == TCheckSeverity::Error   ? 'e'
              : *Severity == TCheckSeverity::Warning ? 'w'
                                                     : 'i';
    }
    return Text;
  }
  // The messages of record I's findings, one a line.
  std::string RecordNote(size_t I) {
    std::string Note;
    for (const TCheckFinding& F : Form->Findings().Of(I))
      Note.append(Note.empty() ? "" : "\n").append(F.Message);
    return Note;
  }
  void Post(int32_t Id, const std::string& Message) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Message);
    Form->mtMsg.Post();
  }
  std::string Findings() const { return Status.Texts.at(TStatusSection::ssFindings); }
  int32_t CurrentId() { return Form->mtMsgID->AsInteger(); }
};

// Every row is checked when the file loads, against the text it was loaded with: the checks
// that need no reference find what they find, the others nothing yet.
TEST_F(MainFormChecksTest, ALoadChecksEveryRowAndCountsTheFindings) {
  Start({{1, "$s1 has obtained $s2."},
         {2, "Trailing blank "},
         {3, std::string(1024, 'x')},
         {4, "Bell\x07inside"},
         {5, "Clean"}});
  EXPECT_EQ(Form->RowsChecked(), 5u);
  EXPECT_EQ(Marks(), "-eww-");
  EXPECT_EQ(Findings(), "1 error, 2 warnings");
  EXPECT_EQ(Form->RowFindingsNote(2),
            "error (blanks): a space at the end: the export in the code page refuses the message, "
            "which its import would not bring back");
  EXPECT_EQ(Form->RowFindingsNote(1), "");
  EXPECT_EQ(Form->Findings().Count(TCheckSeverity::Error), 1u);
}

// A post re-checks its own row and no other; the finding does not stop it.
TEST_F(MainFormChecksTest, APostChecksOnlyItsRowAndAFindingNeverStopsIt) {
  Start({{1, "$s1 has obtained $s2."}, {2, "Hello"}, {3, "$c1 wins {0} times"}});
  const size_t Loaded = Form->RowsChecked();
  EXPECT_EQ(Loaded, 3u);
  Post(1, "has obtained $s2.");
  EXPECT_EQ(Form->RowsChecked(), Loaded + 1) << "only the posted row is checked again";
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "has obtained $s2.") << "the post went through";
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Marks(), "e--");
  EXPECT_EQ(Form->RowFindingsNote(1),
            "error (placeholders): placeholders differ from the reference: missing $s1");
  EXPECT_EQ(Findings(), "1 error, 0 warnings");

  // "$s10" is not "$s1": still an error, now naming both.
  Post(1, "$s10 has obtained $s2.");
  EXPECT_EQ(Form->RowFindingsNote(1),
            "error (placeholders): placeholders differ from the reference: missing $s1; extra "
            "$s10");
  Post(3, "{0} times $c1 wins");
  EXPECT_EQ(Marks(), "e--") << "the same placeholders in another order";
  Post(1, "$s2 was obtained by $s1.");
  EXPECT_EQ(Marks(), "---");
  EXPECT_EQ(Findings(), "0 errors, 0 warnings");
  EXPECT_EQ(Form->RowsChecked(), Loaded + 4);
  EXPECT_TRUE(TakeDialogs().empty());
}

// Undo, redo and an import check the rows they change, and only those.
TEST_F(MainFormChecksTest, UndoRedoAndImportCheckTheRowsTheyChange) {
  Start({{1, "Take $s1."}, {2, "Give $s2."}, {3, "Keep"}, {4, "Lose"}});
  Post(1, "Take it.");
  EXPECT_EQ(Marks(), "e---");
  size_t Before = Form->RowsChecked();
  Form->Undo();
  EXPECT_EQ(Marks(), "----");
  EXPECT_EQ(Form->RowsChecked(), Before + 1);
  Form->Redo();
  EXPECT_EQ(Marks(), "e---");

  test::WriteFileBytes("export.txt",
                       "h\r\n2\t\tGive it.\t\tFF\tFF\tFF\r\n"
                       "4\t\tLose $s4\t\tFF\tFF\tFF\r\n");
  Open.Answers = {"export.txt"};
  Port.Answers = {ButtonResultBase + 2, AnswerYes};  // messages only; the changes stay
  Before = Form->RowsChecked();
  Form->btnImportClick();
  EXPECT_EQ(Form->RowsChecked(), Before + 2) << "the two rows the import changed";
  EXPECT_EQ(Marks(), "ee-e");
  EXPECT_EQ(Findings(), "3 errors, 0 warnings");
  Form->Undo();
  EXPECT_EQ(Marks(), "e---");
}

// F9 and Shift+F9 go from row to row with findings, wrapping around as the search does and
// saying so; with no finding they say that.
TEST_F(MainFormChecksTest, NextAndPreviousFindingWrapAroundAndSaySo) {
  Start({{1, "Clean"}, {2, "Blank "}, {3, "Clean too"}, {4, "Bell\x07"}, {5, "Clean"}});
  Form->mtMsg.SetRecNo(1);
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Status.Message().substr(0, 23), "ID 2: error (blanks): a");
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(Status.Message().substr(0, 24), "ID 4: error (blanks): co");
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 2) << "wraps past the last row";
  EXPECT_EQ(Status.Message(), FindingWrappedToFirst);
  Form->PreviousFinding();
  EXPECT_EQ(CurrentId(), 4) << "wraps past the first row";
  EXPECT_EQ(Status.Message(), FindingWrappedToLast);
  Form->PreviousFinding();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Grid.Selected.back(), "Message");

  // The only finding: the walk comes back to it, and says it went round.
  Post(4, "Bell");
  Form->mtMsg.SetRecNo(2);
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Status.Message(), FindingWrappedToFirst);
  Post(2, "Blank");
  Form->mtMsg.SetRecNo(3);
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 3) << "nowhere to go";
  EXPECT_EQ(Status.Message(), NoFindings);
  EXPECT_TRUE(TakeDialogs().empty());
}

// The switch shows the rows with findings through the table's own filter: its walks meet them
// alone. A mended row stays until the switch is set again; a row that gets a finding joins.
TEST_F(MainFormChecksTest, RowsWithFindingsFilterTheTable) {
  Start({{1, "Clean"}, {2, "Blank "}, {3, "Take $s1."}, {4, "Bell\x07"}, {5, "Clean"}});
  EXPECT_EQ(Form->ShownRecNos(), nullptr);
  Form->mtMsg.SetRecNo(4);
  Form->SetRowsWithFindings(true);
  ASSERT_NE(Form->ShownRecNos(), nullptr);
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{2, 4}));
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));
  GoTo(4);
  EXPECT_EQ(CurrentId(), 4);

  EXPECT_TRUE(Form->RowHasFinding(Form->mtMsg.GetRecordId(2)));
  EXPECT_FALSE(Form->RowHasFinding(Form->mtMsg.GetRecordId(1)));

  Post(2, "Blank");
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{2, 4})) << "a mended row stays shown";
  // An undo gives a hidden row a finding: it shows.
  Form->SetRowsWithFindings(false);
  Post(3, "Take it.");
  Form->SetRowsWithFindings(true);
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{3, 4})) << "set again: row 2 mended";
  Post(3, "Take $s1.");
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{3, 4}));
  Form->Undo();
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{3, 4}));
  Form->Undo();
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{3, 4})) << "row 3 mended again stays";
  Form->Undo();
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{2, 3, 4})) << "undone mend of row 2 shows";

  Form->SetRowsWithFindings(false);
  EXPECT_EQ(Form->ShownRecNos(), nullptr);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// The switch is a condition of the window's one filter: the bar's text and it must both
// hold, neither replaces the other, F9 goes only to shown rows, and a bulk change of rows is
// checked as a post is, a row that gets a finding joining the rows shown.
TEST_F(MainFormChecksTest, RowsWithFindingsAndTheFilterBarBothHold) {
  Start({{1, "Clean"}, {2, "Blank "}, {3, "Take $s1."}, {4, "Bell\x07 b"}, {5, "Clean b"}});
  Form->SetRowsWithFindings(true);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));
  Form->SetFilterBarText("b");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));
  Form->SetFilterBarText("=ID > 2");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{4}));
  GoTo(4);
  Form->NextFinding();
  EXPECT_EQ(CurrentId(), 4) << "row 2 has a finding but the bar hides it";
  Form->SetRowsWithFindings(false);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{3, 4, 5})) << "the bar stays";
  Form->SetRowsWithFindings(true);
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{4}));

  // Row 5 gets a finding through a paste: it joins, and the step is checked and journalled
  // as a post is.
  const size_t Checked = Form->RowsChecked();
  const TPasteStats Pasted = Form->PasteRows("5\t0\tClean b $s1\t0\t0\t0\t0\t1\r\n");
  EXPECT_EQ(Pasted.Changed, 1);
  EXPECT_EQ(Form->RowsChecked(), Checked + 1);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(Form->UndoCaption(), "Undo paste of 1 row");
  Form->SetFilterBarText("");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4, 5}));
}

// A load with the switch on filters the new rows by their own findings.
TEST_F(MainFormChecksTest, ARevertWithTheSwitchOnFiltersTheNewRows) {
  Start({{1, "Clean"}, {2, "Blank "}, {3, "Clean"}});
  Form->SetRowsWithFindings(true);
  WriteMsgFileNamed(DefaultMsgFileName, {{1, " Lead"}, {2, "Fine"}, {3, "Tab\there"}, {4, "x"}});
  Form->BtnReloadClick();
  ASSERT_NE(Form->ShownRecNos(), nullptr);
  EXPECT_EQ(*Form->ShownRecNos(), (std::vector<int>{1, 3}));
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(Findings(), "2 errors, 0 warnings");
}

// Update asks once when messages have errors, naming how many and the first ID; "Нет" (the
// default) saves nothing. After a load that broke off, that question comes first.
TEST_F(MainFormChecksTest, UpdateAsksOnceWhenMessagesHaveErrors) {
  Start({{1005, "Blank "}, {1003, "Take $s1."}, {1001, "Fine"}, {1010, "Tab\tinside"}});
  Post(1003, "Take it.");
  EXPECT_EQ(Form->ErrorsSaveQuestion(), "3 messages have errors (first ID 1003): save anyway?");
  Port.Answers = {AnswerNo};
  Form->btnUpdateClick();
  ASSERT_EQ(Port.Shown.size(), 1u);
  EXPECT_EQ(Port.Shown[0].DefaultIndex, 1) << "\"Нет\" is the default";
  EXPECT_EQ(TakeDialogs(),
            std::vector<std::string>{"3 messages have errors (first ID 1003): save anyway?"});
  EXPECT_TRUE(Save.Presets.empty()) << "no save dialog after Нет";
  EXPECT_TRUE(Form->Modified());

  Port.Answers = {AnswerYes, AnswerYes};
  Save.Answers = {std::string(DefaultMsgFileName)};
  Form->btnUpdateClick();
  EXPECT_EQ(TakeDialogs().size(), 2u) << "the question, then the save's message";
  EXPECT_FALSE(Form->Modified());

  // Mended: no question.
  Post(1005, "Blank");
  Post(1010, "Tab");
  Post(1003, "Take $s1.");
  EXPECT_EQ(Form->ErrorsSaveQuestion(), "");
  Port.Answers = {AnswerYes};
  Save.Answers = {std::string(DefaultMsgFileName)};
  Form->btnUpdateClick();
  EXPECT_EQ(TakeDialogs().size(), 1u) << "only the save's message";
}

// Save in place asks the same question before it writes; "Нет" writes nothing.
TEST_F(MainFormChecksTest, SaveAsksWhenMessagesHaveErrors) {
  Start({{1, "Blank "}, {2, "Fine"}});
  const std::string Before = test::ReadFileBytes(DefaultMsgFileName);
  Post(2, "Fine too");
  Port.Answers = {AnswerNo};
  Form->actSaveExecute();
  EXPECT_EQ(TakeDialogs(),
            std::vector<std::string>{"1 message has errors (first ID 1): save anyway?"});
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Before);
  EXPECT_TRUE(Form->Modified());
  Port.Answers = {AnswerYes};
  Form->actSaveExecute();
  EXPECT_EQ(TakeDialogs().size(), 1u) << "the question, and no box after the save";
  EXPECT_FALSE(Form->Modified());
  EXPECT_NE(test::ReadFileBytes(DefaultMsgFileName), Before);
}

TEST_F(MainFormChecksTest, APartialLoadIsAskedAboutBeforeTheErrors) {
  const std::string Bytes = FileBytes({{1, "One "}, {2, "Two"}, {3, "Three"}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes.substr(0, Bytes.size() - 30));
  EXPECT_THROW(Create(), EReadError);
  ASSERT_FALSE(Form->LoadComplete());
  TakeDialogs();
  Port.Answers = {AnswerYes, AnswerNo};
  Form->btnUpdateClick();
  const std::vector<std::string> Asked = TakeDialogs();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].substr(0, 29), "The file was read only in par");
  EXPECT_EQ(Asked[1], "1 message has errors (first ID 1): save anyway?");
  EXPECT_TRUE(Save.Presets.empty());
}

// The reference may be another set of texts (the compare's reference file): each record is
// checked against the reference's record with its ID and occurrence, and a record the
// reference lacks against nothing.
TEST_F(MainFormChecksTest, AReferenceChecksEachRecordAgainstItsKey) {
  Start({{7, "You got $s1"}, {7, "You lost"}, {8, "Fine $d"}, {9, "Solo"}});
  EXPECT_EQ(Marks(), "----");
  auto Reference = std::make_shared<TMsgTextSet>();
  Reference->Add(8, "Fine %d");
  Reference->Add(7, "You got $s1");
  Reference->Add(7, "You lost $s2");
  const size_t Before = Form->RowsChecked();
  Form->SetCheckReference(Reference);
  EXPECT_EQ(Form->RowsChecked(), Before + 4) << "a reference checks every row";
  EXPECT_EQ(RecordMarks(), "-ee-");
  EXPECT_EQ(RecordNote(1), "placeholders differ from the reference: missing $s2");
  EXPECT_EQ(RecordNote(2), "placeholders differ from the reference: missing %d");
  Form->SetCheckReference(nullptr);
  EXPECT_EQ(RecordMarks(), "----") << "back to the texts as loaded";
}

// Which checks run and the length factor are settings: a change checks every row again.
TEST_F(MainFormChecksTest, TheSettingsChooseTheChecksAndTheLengthFactor) {
  Start({{1, "Twenty characters!!!"}, {1, "Blank "}, {2, "x"}});
  EXPECT_EQ(RecordMarks(), "-e-");
  TCheckOptions Options;
  Options.Checks = ParseCheckNames("duplicate-id,length");
  Options.LengthFactor = 1.5;
  Form->SetCheckOptions(Options);
  EXPECT_EQ(Form->CheckOptions().LengthFactor, 1.5);
  EXPECT_EQ(RecordMarks(), "ii-");
  EXPECT_EQ(Findings(), "0 errors, 0 warnings, 2 information");
  // The row of the first record with ID 1 (the rows were given record IDs in file order).
  const int First = Form->mtMsg.GetRecordId(1) < Form->mtMsg.GetRecordId(2) ? 1 : 2;
  Form->mtMsg.SetRecNo(First);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("Twenty characters!!! and ten more");
  Form->mtMsg.Post();
  EXPECT_EQ(RecordMarks(), "wi-");
  EXPECT_EQ(Form->RowFindingsNote(First),
            "warning (length): 33 characters, more than 1.5 times the reference's 20\n"
            "information (duplicate-id): one of 2 records with this ID");
}

// A message the row holds only in part is checked whole while the row keeps what it was
// loaded with; an edit cuts it, and the row is then checked as it stands.
TEST_F(MainFormChecksTest, ARowHoldingPartOfItsMessageIsCheckedWhole) {
  std::vector<TMsg> Msgs = MakeMsgs({{1, std::string(1030, 'y')}, {2, std::string("a\0b", 3)}});
  TqzMemStream S;
  WriteMsgFile(S, Msgs, [&](size_t I) {
    return TMsgRowValues{Msgs[I].Message, Msgs[I].Group, ColorFromBytes(Msgs[I].ColorBytes)};
  });
  S.SaveToFile(DefaultMsgFileName);
  Create();
  EXPECT_EQ(Marks(), "ee");
  EXPECT_NE(Form->RowFindingsNote(1).find("1030 characters"), std::string::npos);
  EXPECT_NE(Form->RowFindingsNote(2).find("a zero byte at character 2"), std::string::npos);
  Post(2, "ab");
  EXPECT_EQ(Marks(), "e-");
}

}  // namespace
}  // namespace vellum
