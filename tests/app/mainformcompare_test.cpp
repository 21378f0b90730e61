// The table compared with a reference edition: the rows' marks by record identity, the counts,
// the marks following every change, F8, Take reference, closing the reference, and a reference
// that cannot be read.
#include "app/mainform.h"
#include "mainformfixture.h"

namespace vellum {
namespace {

using test::MainFormTest;
using test::TTestRecord;

class MainFormCompareTest : public MainFormTest {
 protected:
  // The rows' states in table order: "=" same, "~" changed, "+" new.
  std::string Marks() {
    std::string Text;
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo) {
      const TRowDifference D = Form->RowDifference(RecNo);
      Text += D == TRowDifference::rdSame ? '=' : D == TRowDifference::rdChanged ? '~' : '+';
    }
    return Text;
  }
  std::string Counts() const { return Status.Texts.at(TStatusSection::ssCompare); }
  void Post(int32_t Id, const std::string& Message) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Message);
    Form->mtMsg.Post();
  }
  int32_t CurrentId() { return Form->mtMsgID->AsInteger(); }
  // The record number of the row holding Message; 0 when none does.
  int RecNoOfText(std::string_view Message) {
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo)
      if (Form->mtMsg.RecordText(RecNo, Form->mtMsgMessage) == Message) return RecNo;
    ADD_FAILURE() << "no row holds " << Message;
    return 0;
  }
  // The reference file "ref.dat" from Records, with Edit applied to its records first.
  void WriteReference(const std::vector<TTestRecord>& Records,
                      const std::function<void(std::vector<TMsg>&)>& Edit = {}) {
    std::vector<TMsg> Msgs = MakeMsgs(Records);
    if (Edit) Edit(Msgs);
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile("ref.dat");
  }
};

// Rows are matched with the reference's records by ID and occurrence, whatever the order of
// either file: a changed row names each field that differs (the carried ones too), a row the
// reference lacks is new, and the reference's records the table lacks are counted as missing.
TEST_F(MainFormCompareTest, RowsAreMarkedAgainstTheReferenceByRecordIdentity) {
  Start({{3, "Third"}, {1, "First"}, {2, "Two, first"}, {5, "Fifth"}, {2, "Two, second"}});
  WriteReference({{2, "Two, first"},
                  {1, "First, reworded"},
                  {2, "Two, second", 2},
                  {4, "Fourth"},
                  {5, "Fifth"},
                  {2, "Two, third"}},
                 [](std::vector<TMsg>& Msgs) { Msgs[4].AuxText1 = "changed carried field"; });
  CompareFiles.Answers = {"ref.dat"};
  Form->actCompareWithExecute();
  ASSERT_TRUE(Form->HasReference());
  EXPECT_EQ(Form->ReferenceFileName(), "ref.dat");
  // Table order: 1, 2/1, 2/2, 3, 5.
  // The table shows the two records of ID 2 in an order of its own: each is known by its
  // occurrence, not by its row.
  const int First = RecNoOfText("First"), TwoFirst = RecNoOfText("Two, first"),
            TwoSecond = RecNoOfText("Two, second"), Third = RecNoOfText("Third"),
            Fifth = RecNoOfText("Fifth");
  const std::string ID = Form->mtMsgID->FieldName();
  struct TRowCase {
    int RecNo;
    TRowDifference Difference;
    std::string Note, Reference;
  } Rows[] = {
      {First, TRowDifference::rdChanged, "Differs from the reference in Message",
       "First, reworded"},
      {TwoFirst, TRowDifference::rdSame, "The same as the reference", "Two, first"},
      {TwoSecond, TRowDifference::rdChanged, "Differs from the reference in Group", "Two, second"},
      {Third, TRowDifference::rdNew, "New: the reference has no such record", ""},
      {Fifth, TRowDifference::rdChanged, "Differs from the reference in AuxText1", "Fifth"},
  };
  for (const TRowCase& R : Rows) {
    EXPECT_EQ(Form->RowDifference(R.RecNo), R.Difference) << R.Note;
    EXPECT_EQ(Form->CompareCellNote(ID, R.RecNo), R.Note);
    EXPECT_EQ(Form->ReferenceText(R.RecNo), R.Reference);
  }
  EXPECT_EQ(Counts(), "Against the reference: 3 changed, 1 new, 2 missing");
  EXPECT_EQ(Form->CompareCellNote(ReferenceColumnName, Third), "The reference has no such record");
  EXPECT_EQ(Form->CompareCellNote(ReferenceColumnName, First), "");

  // The tint: the ID cell of a row that differs, and the Reference cell of a new row.
  const int32_t Grid = 0x232323;
  struct TCase {
    std::string Column;
    int RecNo;
    int32_t Background;
  } Cases[] = {{ID, First, ChangedRowBackground},  {ID, TwoFirst, Grid},
               {ID, Third, NewRowBackground},      {ReferenceColumnName, Third, NewRowBackground},
               {ReferenceColumnName, First, Grid}, {Form->mtMsgMessage->FieldName(), First, Grid}};
  for (const TCase& C : Cases) {
    int32_t Background = Grid;
    Form->CompareCellParams(C.Column, C.RecNo, Background);
    EXPECT_EQ(Background, C.Background) << C.Column << " of row " << C.RecNo;
  }
  EXPECT_EQ(CompareFiles.Titles.size(), 1u) << "the dialog says what it asks for";
}

// A reference that cannot be read whole is refused with a message naming it, and the table, its
// edits, its undo history and the reference open before stay as they were.
TEST_F(MainFormCompareTest, AReferenceThatCannotBeReadChangesNothing) {
  Start({{1, "One"}, {2, "Two"}});
  WriteReference({{1, "One"}, {2, "Zwei"}});
  Form->CompareWith("ref.dat");
  Post(1, "Uno");
  EXPECT_EQ(Marks(), "~~");
  const std::string Bytes = test::ReadFileBytes("ref.dat");
  test::WriteFileBytes("broken.dat", Bytes.substr(0, Bytes.size() / 2));
  for (const char* Name : {"broken.dat", "missing.dat"}) {
    try {
      Form->CompareWith(Name);
      ADD_FAILURE() << Name << " was taken";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(Name), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Form->ReferenceFileName(), "ref.dat");
    EXPECT_EQ(Marks(), "~~");
    EXPECT_EQ(Counts(), "Against the reference: 2 changed, 0 new, 0 missing");
    EXPECT_TRUE(Form->Modified());
    EXPECT_TRUE(Form->CanUndo());
    EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2}));
    GoTo(1);
    EXPECT_EQ(Form->mtMsgMessage->AsString(), "Uno");
  }
}

// The marks follow posts, undo, redo and imports, and a Revert compares the rows it reads.
TEST_F(MainFormCompareTest, TheMarksFollowEveryChangeOfTheRows) {
  Start({{1, "One"}, {2, "Two"}, {3, "Three"}});
  WriteReference({{1, "One"}, {2, "Two"}, {3, "Three"}});
  Form->CompareWith("ref.dat");
  EXPECT_EQ(Marks(), "===");
  Post(2, "Deux");
  EXPECT_EQ(Marks(), "=~=");
  EXPECT_EQ(Counts(), "Against the reference: 1 changed, 0 new, 0 missing");
  Form->Undo();
  EXPECT_EQ(Marks(), "===");
  Form->Redo();
  EXPECT_EQ(Marks(), "=~=");
  // Posting the reference's own text makes the row the same again.
  Post(2, "Two");
  EXPECT_EQ(Marks(), "===");

  test::WriteFileBytes("export.txt", "h\r\n1\t\tUn\t\tFF\tFF\tFF\r\n3\t\tThree\t\t00\tFF\tFF\r\n");
  Open.Answers = {"export.txt"};
  // Messages and colours, and yes, the unsaved changes may go into the import's step.
  Port.Answers = {test::AnswerYes, test::AnswerYes};
  Form->btnImportClick();
  EXPECT_EQ(Marks(), "~=~");
  EXPECT_EQ(Form->CompareCellNote(Form->mtMsgID->FieldName(), 3),
            "Differs from the reference in Color");

  Port.Answers = {test::AnswerYes};
  Form->BtnReloadClick();
  EXPECT_TRUE(Form->HasReference()) << "a load keeps the reference";
  EXPECT_EQ(Marks(), "===");
}

// A change of many rows (a paste, a replace, a group set on selected rows) is compared as a
// post is: the marks and the counts follow it and its undo.
TEST_F(MainFormCompareTest, TheMarksFollowAChangeOfManyRows) {
  const std::function<void(TForm1&)> Changes[] = {
      [](TForm1& F) { F.PasteRows("2\t0\tDeux\t0\tFF\tFF\tFF\t1\r\n"); },
      [](TForm1& F) {
        F.ApplyReplace(F.ReplacePreview({u"Two", u"Deux"}, TRowScope::rsAll));
      },
      [](TForm1& F) { F.SetGroup({2}, 2); },
  };
  for (const auto& Change : Changes) {
    Start({{1, "One"}, {2, "Two"}, {3, "Three", 2}});
    WriteReference({{1, "One"}, {2, "Two"}, {3, "Three", 2}});
    Form->CompareWith("ref.dat");
    Change(*Form);
    EXPECT_EQ(Marks(), "=~=");
    EXPECT_EQ(Counts(), "Against the reference: 1 changed, 0 new, 0 missing");
    Form->Undo();
    EXPECT_EQ(Marks(), "===");
  }
}

// F8 and Shift+F8 go to the rows that differ, wrapping past the ends and saying so.
TEST_F(MainFormCompareTest, F8GoesToTheNextDifferenceWrappingAround) {
  Start({{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}, {5, "Five"}});
  Form->NextDifference();
  EXPECT_EQ(Status.Message(), NoReferenceOpen);
  WriteReference({{1, "One"}, {2, "Zwei"}, {3, "Three"}, {5, "Five"}});
  Form->CompareWith("ref.dat");
  GoTo(1);
  Form->NextDifference();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Status.Message(), "ID 2: Differs from the reference in Message");
  EXPECT_EQ(Grid.Selected.back(), "Message");
  Form->NextDifference();
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(Status.Message(), "ID 4: New: the reference has no such record");
  Form->NextDifference();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Status.Message(), DifferenceWrappedToFirst);
  Form->PreviousDifference();
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(Status.Message(), DifferenceWrappedToLast);
  Form->PreviousDifference();
  EXPECT_EQ(CurrentId(), 2);

  // A difference the window's filter hides is no place to go.
  Form->SetFilterBarText("=ID <> 4");
  GoTo(2);
  Form->NextDifference();
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Status.Message(), DifferenceWrappedToFirst);
  Form->SetFilterBarText("");

  WriteReference({{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}, {5, "Five"}});
  Form->CompareWith("ref.dat");
  Form->NextDifference();
  EXPECT_EQ(CurrentId(), 2) << "nowhere to go";
  EXPECT_EQ(Status.Message(), NoDifferences);
}

// Take reference copies the reference's message, group and colour into the current row as one
// step, which Undo takes back whole; the reference file is never written.
TEST_F(MainFormCompareTest, TakeReferenceIsOneUndoStepAndNeverWritesTheReference) {
  Start({{1, "One", 1, 0xFFFFFF}, {2, "Two", 1, 0xFFFFFF}, {3, "Three", 2}});
  WriteReference({{1, "Uno", 2, 0x0000FF}, {2, "Two", 7}});
  const std::string ReferenceBytes = test::ReadFileBytes("ref.dat");
  Form->CompareWith("ref.dat");
  EXPECT_EQ(Marks(), "~~+");

  GoTo(1);
  Form->TakeReference();
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "Uno");
  EXPECT_EQ(Form->mtMsgGroup->AsInteger(), 2);
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0xFF0000) << "the file's blue byte is the high byte";
  EXPECT_EQ(Marks(), "=~+");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->UndoCaption(), "Undo taking the reference for ID 1");
  Form->Undo();
  EXPECT_EQ(Marks(), "~~+");
  GoTo(1);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "One");
  EXPECT_EQ(Form->mtMsgGroup->AsInteger(), 1);
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0xFFFFFF);
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo()) << "one step, undone whole";

  // What the row cannot take, and a row the reference lacks, are refused with the reason.
  const struct {
    int32_t Id;
    const char* Reason;
  } Refusals[] = {{2, "group of ID 2, 7, is not one of this file's groups"},
                  {3, "ID 3 has no record in the reference"}};
  for (const auto& R : Refusals) {
    GoTo(R.Id);
    try {
      Form->TakeReference();
      ADD_FAILURE() << "ID " << R.Id << " took the reference";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(R.Reason), std::string::npos) << E.Message();
    }
  }
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_EQ(test::ReadFileBytes("ref.dat"), ReferenceBytes);
}

// Take reference on selected rows is one step: the rows the reference lacks are passed over and
// counted, a row that cannot take its reference's values refuses the step whole, and Undo takes
// every row back at once.
TEST_F(MainFormCompareTest, TakeReferenceOnSelectedRowsIsOneStep) {
  Start({{1, "One", 1}, {2, "Two", 1}, {3, "Three", 2}, {4, "Four", 1}, {5, "Five", 1}});
  WriteReference({{1, "Uno", 2}, {2, "Two", 1}, {4, "Cuatro", 1}, {5, "Cinco", 9}});
  Form->CompareWith("ref.dat");
  EXPECT_EQ(Marks(), "~=+~~");
  auto Select = [this](std::initializer_list<int32_t> Ids) {
    Grid.Records.clear();
    for (const int32_t Id : Ids) {
      GoTo(Id);
      Grid.Records.push_back(Form->mtMsg.GetRecordId(Form->mtMsg.RecNo()));
    }
  };

  // ID 5's group 9 is none of the file's: nothing is taken.
  Select({1, 5});
  EXPECT_THROW(Form->TakeReference(), Exception);
  EXPECT_EQ(Marks(), "~=+~~");
  EXPECT_FALSE(Form->CanUndo());

  Select({4, 1, 2, 3});
  Form->TakeReference();
  EXPECT_EQ(Marks(), "==+=~");
  EXPECT_EQ(Status.Message(),
            "The reference taken for 2 rows, 1 row holds its values already, 1 row has no record "
            "in the reference");
  EXPECT_EQ(Form->UndoCaption(), "Undo taking the reference for 2 rows");
  GoTo(1);
  EXPECT_EQ(Form->mtMsgGroup->AsInteger(), 2);
  Form->Undo();
  EXPECT_EQ(Marks(), "~=+~~");
  EXPECT_FALSE(Form->CanUndo()) << "one step, undone whole";
}

// Differences only is a condition of the window's one filter: it shows the rows that differ,
// keeps a row made the same until it is switched on again, lets a row that comes to differ
// join, holds together with the filter bar, takes the rows afresh for a new reference or a
// load, and is switched off by closing the reference (and cannot be switched on without one).
TEST_F(MainFormCompareTest, DifferencesOnlyHidesTheRowsThatAreTheSame) {
  Start({{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"}, {5, "Five"}});
  Form->SetDifferencesOnly(true);
  EXPECT_FALSE(Form->DifferencesOnly()) << "no reference";
  EXPECT_EQ(Status.Message(), NoReferenceOpen);
  EXPECT_EQ(Form->ShownRecNos(), nullptr);

  WriteReference({{1, "One"}, {2, "Zwei"}, {3, "Three"}, {5, "Five"}});
  Form->CompareWith("ref.dat");
  Form->SetDifferencesOnly(true);
  ASSERT_TRUE(Form->DifferencesOnly());
  ASSERT_NE(Form->ShownRecNos(), nullptr);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(Status.Texts.at(TStatusSection::ssRows), "2 of 5 rows");

  // Taking the reference makes row 2 the same: it stays, so that the user sees what was done.
  GoTo(2);
  Form->TakeReference();
  EXPECT_EQ(Marks(), "===+=");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));
  Form->Undo();
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));

  // A hidden row that a change of many rows makes differ joins; the bar holds with the switch.
  const TPasteStats Pasted = Form->PasteRows("3\t0\tDrei\t0\tFF\tFF\tFF\t1\r\n");
  EXPECT_EQ(Pasted.Changed, 1);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 3, 4}));
  Form->SetFilterBarText("=ID >= 3");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{3, 4}));
  Form->SetFilterBarText("");
  // Undone, row 3 is the same again and stays; switched on again, it goes.
  Form->Undo();
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 3, 4}));
  Form->SetDifferencesOnly(false);
  EXPECT_EQ(Form->ShownRecNos(), nullptr);
  Form->SetDifferencesOnly(true);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 4}));

  // Another reference, and a load, take the rows afresh.
  WriteReference({{1, "Uno"}, {2, "Zwei"}, {3, "Three"}, {4, "Four"}, {5, "Five"}});
  Form->CompareWith("ref.dat");
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2}));
  WriteMsgFileNamed(DefaultMsgFileName, {{1, "Uno"}, {2, "Two"}, {3, "Three"}, {5, "Cinq"}});
  Form->BtnReloadClick();
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{2, 5}));

  Form->CloseReference();
  EXPECT_FALSE(Form->DifferencesOnly());
  EXPECT_EQ(Form->ShownRecNos(), nullptr);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2, 3, 5}));
}

// While a reference is open the checks compare each message with it; closing it takes the marks
// and counts away and gives the checks back the texts as loaded.
TEST_F(MainFormCompareTest, TheChecksCompareWithTheReferenceUntilItIsClosed) {
  Start({{1, "$s1 has it."}, {2, "Plain"}});
  WriteReference({{1, "$s1 has $s2."}, {2, "Plain, reworded"}});
  Form->CompareWith("ref.dat");
  EXPECT_EQ(Form->RowFindingsNote(1),
            "error (placeholders): placeholders differ from the reference: missing $s2");
  Form->CloseReference();
  EXPECT_FALSE(Form->HasReference());
  EXPECT_EQ(Form->RowFindingsNote(1), "");
  EXPECT_EQ(Marks(), "==");
  EXPECT_EQ(Counts(), "");
  EXPECT_EQ(Form->ReferenceText(2), "");
  int32_t Background = 1;
  Form->CompareCellParams(Form->mtMsgID->FieldName(), 2, Background);
  EXPECT_EQ(Background, 1);
}

}  // namespace
}  // namespace vellum
