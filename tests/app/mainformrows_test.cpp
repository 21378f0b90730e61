// Work on many rows at once through the form: bulk group and colour, copy and paste of export
// lines, each change one undo step.
#include <gtest/gtest.h>

#include "app/mainform.h"
#include "app/msgexport.h"
#include "mainformrowsfixture.h"

namespace vellum {
namespace {

using Strings = std::vector<std::string>;
using test::AnswerYes;

// Takes the shared fixture unchanged, so each test starts the form with Start and reads rows by ID
// through Values or by record number through ValuesAt.
class MainFormRowsTest : public test::MainFormRowsTest {};

// Records out of ID order, ID 10 twice; groups 1 and 2 exist.
const std::vector<test::TTestRecord> Records = {
    {30, "thirty", 2, 0x010203}, {10, "ten a", 1}, {20, "twenty", 1}, {10, "ten b", 1}};

// The table shows IDs in order with the later of equal IDs first, so record numbers 1 to 4 hold
// ten b, ten a, twenty and thirty; SetGroup counts only rows whose group really changed.
TEST_F(MainFormRowsTest, SetGroupAndColourChangeEverySelectedRowAsOneStep) {
  Start(Records);
  Form->mtMsg.SetRecNo(1);
  EXPECT_EQ(Form->SetGroup(RecNosOf({20, 30}), 1), 1) << "30 has group 2; 20 has 1 already";
  EXPECT_EQ(Values(30).Group, 1);
  // Rows 1 and 2 are the two ID 10 records; row 4 reads 0x030201 for the record's 0x010203 because
  // the table holds the colour bytes in reverse order.
  EXPECT_EQ(Form->SetColor({1, 2, 3}, 0x00FF00), 3);
  EXPECT_EQ(Values(10).Color, 0x00FF00);
  EXPECT_EQ(Values(20).Color, 0x00FF00);
  EXPECT_EQ(Values(30).Color, 0x030201) << "not selected: unchanged";
  EXPECT_EQ(Form->mtMsg.RecNo(), 1) << "the cursor stays";
  EXPECT_EQ(Form->UndoCaption(), "Undo colour of 3 rows");

  // Each call was one undo step, so one undo takes back all three colours and the caption falls to
  // the group step.
  Form->Undo();
  EXPECT_EQ(Form->UndoCaption(), "Undo group of 1 row");
  EXPECT_EQ(Values(10).Color, 0xFFFFFF);
  EXPECT_EQ(Values(20).Color, 0xFFFFFF);
  EXPECT_EQ(Values(30).Group, 1) << "only the last step went back";
  Form->Undo();
  EXPECT_EQ(Values(30).Group, 2);
  EXPECT_FALSE(Form->Modified());
  Form->Redo();
  Form->Redo();
  EXPECT_EQ(ValuesAt(2).Color, 0x00FF00);

  // The file gets every record in its own order, each with its row's values.
  const std::vector<TMsg> Written = UpdateAndReadBack();
  // Written[1] is ten a and Written[3] is ten b, the two ID 10 records the colour reached, back in
  // file order.
  ASSERT_EQ(Written.size(), 4u);
  EXPECT_EQ(Written[0].ID, 30);
  EXPECT_EQ(Written[0].Group, 1);
  EXPECT_EQ(MessagesOf(Written), (Strings{"thirty", "ten a", "twenty", "ten b"}));
  EXPECT_EQ(ColorFromBytes(Written[1].ColorBytes), 0x00FF00);
  EXPECT_EQ(ColorFromBytes(Written[3].ColorBytes), 0x00FF00);
}

// After the error box SetGroup throws EAbort and changes no row, not even 30, whose group would
// have moved, and records no undo step.
TEST_F(MainFormRowsTest, AGroupTheFileLacksRefusesTheStepWhole) {
  Start(Records);
  Port.Answers = {AnswerYes};  // the error box
  EXPECT_THROW(Form->SetGroup({1, 2, 3, 4}, 7), EAbort);
  EXPECT_EQ(TakeDialogs(), Strings{"Invalid group."});
  EXPECT_EQ(Values(30).Group, 2);
  EXPECT_EQ(Values(20).Group, 1);
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_EQ(Form->SetColor({}, 5), 0) << "no rows selected: no step";
  EXPECT_FALSE(Form->CanUndo());
}

// The rows are given out of order but written in table order. The last field is the record's
// occurrence among its ID's records in file order, so ten b, the second ID 10 record, gets 2. The
// colour appears as # with the table value, then as three hex byte fields.
TEST_F(MainFormRowsTest, CopyWritesExportLinesWithHeaderAndOccurrence) {
  Start(Records);
  // Table order: 10 (ten b: the later record shows first), 10 (ten a), 20, 30.
  const std::string Copied = Form->CopyRows({4, 2, 1});
  EXPECT_EQ(Copied, std::string(msgexport::Header) + "\r\n" +
                        "10\t1\tten b\t#FFFFFF\tFF\tFF\tFF\t2\r\n"
                        "10\t1\tten a\t#FFFFFF\tFF\tFF\tFF\t1\r\n"
                        "30\t2\tthirty\t#030201\t03\t02\t01\t1\r\n");
}

// A tab inside a message and a leading space are both refused, and the single EExportError names
// IDs 2 and 3 together.
TEST_F(MainFormRowsTest, CopyRefusesMessagesThePasteWouldNotBringBack) {
  Start({{1, "fine"}, {2, "tab\there"}, {3, " leading"}});
  try {
    Form->CopyRows({1, 2, 3});
    FAIL() << "copied";
  } catch (const EExportError& E) {
    EXPECT_NE(E.Message().find("IDs 2, 3 "), std::string::npos) << E.Message();
  }
}

// The copy is taken while both ID 10 rows are coloured 0x000080, and the colour is then undone, so
// only the paste can bring it back.
TEST_F(MainFormRowsTest, CopyThenPasteOntoAnotherTableFindsRecordsByIdAndOccurrence) {
  Start(Records);
  Form->SetColor({1, 2}, 0x000080);  // both rows of ID 10
  const std::string Copied = Form->CopyRows({1, 2, 3, 4});
  Form->Undo();
  ASSERT_EQ(Values(10).Color, 0xFFFFFF);

  // The lines in another order: each still reaches its own record.
  const std::vector<std::string> Lines = {Copied.substr(0, Copied.find('\n') + 1)};
  std::string Reordered = Lines[0];
  std::vector<std::string> Data;
  // Splits the rest into lines that each keep their line end; Copied ends with one, so every find
  // succeeds.
  for (size_t At = Lines[0].size(); At < Copied.size();) {
    const size_t End = Copied.find('\n', At) + 1;
    Data.push_back(Copied.substr(At, End - At));
    At = End;
  }
  for (auto It = Data.rbegin(); It != Data.rend(); ++It) Reordered += *It;
  const TPasteStats Stats = Form->PasteRows(Reordered + "99\t1\tnobody\t#000000\t00\t00\t00\t1\n");
  // There are five lines without the header, the last being ID 99, which has no record. Only the
  // two ID 10 rows differ from their lines.
  EXPECT_EQ(Stats.Lines, 5);
  EXPECT_EQ(Stats.Unmatched, 1);
  EXPECT_EQ(Stats.Changed, 2);
  EXPECT_EQ(Form->UndoCaption(), "Undo paste of 2 rows");
  // Ten b's line now comes first but carries occurrence 2, so it still reaches the second ID 10
  // record.
  EXPECT_EQ(ValuesAt(1), (TRowValues{"ten b", 1, 0x000080}));
  EXPECT_EQ(ValuesAt(2), (TRowValues{"ten a", 1, 0x000080}));
  Form->Undo();
  EXPECT_EQ(ValuesAt(1).Color, 0xFFFFFF);
  EXPECT_EQ(ValuesAt(2).Color, 0xFFFFFF);
  EXPECT_FALSE(Form->CanUndo()) << "the paste was one step";
  EXPECT_FALSE(Form->Modified());
}

// Seven-field lines carry no occurrence, so the ID 10 lines take its records in file order: first
// goes to ten a, second to ten b, and the third has none left.
TEST_F(MainFormRowsTest, PasteWithoutOccurrenceTakesTheRecordsOfAnIdInFileOrder) {
  Start(Records);
  const TPasteStats Stats = Form->PasteRows(
      "10\tx\tfirst\tx\t00\t00\t00\n"
      "10\tx\tsecond\tx\t00\t00\t00\n"
      "10\tx\tthird\tx\t00\t00\t00\n");
  EXPECT_EQ(Stats.Lines, 3);
  EXPECT_EQ(Stats.Unmatched, 1) << "ID 10 has two records";
  EXPECT_EQ(MessagesOf(UpdateAndReadBack()), (Strings{"thirty", "first", "twenty", "second"}));
}

TEST_F(MainFormRowsTest, ALineNotInTheExportsFormatRefusesThePasteNamingIt) {
  struct TCase {
    const char* Text;
    const char* Named;
  };
  const std::string Long(1025, 'x');
  const std::string LongLine = "20\t1\t" + Long + "\tx\t00\t00\t00\n";
  const TCase Cases[] = {
      {"20\t1\tok\tx\t00\t00\t00\n20\t1\tshort\n", "Line 4 of the pasted text"},
      // A header only as the first line; line numbers count blank lines and the two lines before.
      {"\n\nid\tgroup\n", "Line 5 of the pasted text"},
      {"x20\t1\tm\tx\t00\t00\t00\n", "Line 3 of the pasted text"},
      {"20\t1\tm\tx\t00\tG0\t00\n", "colour fields"},
      {"20\t1\tm\tx\t00\t00\t100\n", "colour fields"},
      {"20\t1\tm\tx\t00\t00\t00\t0\n", "occurrence \"0\""},
      {LongLine.c_str(), "1025 characters"},
  };
  Start(Records);
  for (const TCase& C : Cases) {
    try {
      Form->PasteRows("id\tgroup\tmessage\n20\t1\tchanged\tx\t00\t00\t00\n" + std::string(C.Text));
      ADD_FAILURE() << C.Text << ": pasted";
    } catch (const EImportError& E) {
      EXPECT_NE(E.Message().find(C.Named), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Values(20).Message, "twenty") << C.Text << ": nothing changed";
    EXPECT_FALSE(Form->Modified());
  }
}

}  // namespace
}  // namespace vellum
