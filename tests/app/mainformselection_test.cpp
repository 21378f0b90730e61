// The window's commands on the selected rows through the form: which rows they act on, Set
// Group and Set Colour with their refusals, Copy of rows or of a cell, Paste, and Replace All's
// question about refused rows.
#include <gtest/gtest.h>

#include "app/mainform.h"
#include "app/msgexport.h"
#include "mainformrowsfixture.h"

namespace vellum {
namespace {

using Strings = std::vector<std::string>;
using test::AnswerNo;
using test::AnswerYes;

// Rows show in ID order: 10, 20, 30, 40; groups 1 and 2 exist.
const std::vector<test::TTestRecord> Records = {
    {30, "thirty", 2}, {10, "ten", 1}, {40, "forty", 2}, {20, "twenty", 1}};

// Adds selection through the grid's record list and reads row IDs back, so tests can check which
// rows a command acts on.
class MainFormSelectionTest : public test::MainFormRowsTest {
 protected:
  // Selects the rows of Ids in the grid, by their records.
  void Select(std::initializer_list<int32_t> Ids) {
    // Replaces the selection and holds it as record ids, not record numbers, which lets it outlast
    // a filter.
    Grid.Records.clear();
    for (const int32_t Id : Ids) Grid.Records.push_back(Form->mtMsg.GetRecordId(RecNoOf(Id)));
  }
  std::vector<int32_t> IdsOf(const std::vector<int>& RecNos) {
    std::vector<int32_t> Ids;
    for (const int RecNo : RecNos) {
      Variant V;
      Form->mtMsg.GetRecordValue(RecNo, "ID", V);
      Ids.push_back(VarToInt(V));
    }
    return Ids;
  }
};

// With nothing selected the commands fall back to the current row. Selected rows come back in
// table order, whatever order they were picked in.
TEST_F(MainFormSelectionTest, TheCommandsActOnTheSelectedRowsTheFilterShowsElseTheCurrentRow) {
  Start(Records);
  GoTo(20);
  EXPECT_EQ(IdsOf(Form->SelectedRecNos()), (std::vector<int32_t>{20})) << "none selected";
  EXPECT_FALSE(Form->RowsSelected());

  Select({40, 10, 30});
  EXPECT_EQ(IdsOf(Form->SelectedRecNos()), (std::vector<int32_t>{10, 30, 40})) << "table order";
  EXPECT_TRUE(Form->RowsSelected());

  // A filter hides 40 for a while: it is not acted on, but stays selected.
  Form->SetFilterBarText("=ID < 35");
  // The filter hides 40, so it is left out, though Grid.Records still holds it.
  EXPECT_EQ(IdsOf(Form->SelectedRecNos()), (std::vector<int32_t>{10, 30}));
  GroupQuery.Answers = {"2"};
  Form->actSetGroupExecute();
  EXPECT_EQ(Values(10).Group, 2);
  EXPECT_EQ(Values(30).Group, 2);
  EXPECT_EQ(Values(20).Group, 1);
  // The status counts both rows acted on, although 30 had group 2 already.
  EXPECT_EQ(Status.Message(), "Group 2 given to 2 rows");
  Form->SetFilterBarText("");
  EXPECT_EQ(IdsOf(Form->SelectedRecNos()), (std::vector<int32_t>{10, 30, 40}));

  // Only hidden rows selected: the current row, which the user sees.
  Form->SetFilterBarText("=ID = 20");
  Select({40});
  // The only selected row is hidden, so no rows count as selected, and the commands act on 20, the
  // row the filter shows.
  EXPECT_FALSE(Form->RowsSelected());
  EXPECT_EQ(IdsOf(Form->SelectedRecNos()), (std::vector<int32_t>{20}));

  // A load drops the rows and with them the selection.
  Form->SetFilterBarText("");
  Select({10, 20});
  Form->LoadMessages(TLoadKind::lkRevert);
  EXPECT_TRUE(Grid.Records.empty());
}

// The dialog opens preset to the current row 30's group. The answer " 2 " is trimmed, and the undo
// caption counts only the rows that changed.
TEST_F(MainFormSelectionTest, SetGroupIsOneStepAndABadAnswerRefusesItWhole) {
  Start(Records);
  GoTo(30);
  Select({10, 20, 30});
  GroupQuery.Answers = {" 2 "};
  Form->actSetGroupExecute();
  EXPECT_EQ(GroupQuery.Presets, Strings{"2"}) << "preset to the current row's group";
  EXPECT_EQ(Values(10).Group, 2);
  EXPECT_EQ(Values(20).Group, 2);
  EXPECT_EQ(Form->UndoCaption(), "Undo group of 2 rows") << "30 had group 2 already";
  Form->Undo();
  EXPECT_EQ(Values(10).Group, 1);
  EXPECT_EQ(Values(20).Group, 1);
  EXPECT_FALSE(Form->Modified());

  struct TCase {
    const char* Answer;
    const char* Told;
  };
  // Each answer is refused with its own text: a group the file lacks, a non-number, an empty text,
  // and an eleven-digit number. Each then throws EAbort with no row changed.
  const TCase Cases[] = {
      {"7", "Invalid group: the file has no group 7. No row changed."},
      {"two", "\"two\" is no group number. No row changed."},
      {"", "\"\" is no group number. No row changed."},
      {"99999999999", "\"99999999999\" is no group number. No row changed."},
  };
  for (const TCase& C : Cases) {
    GroupQuery.Answers = {C.Answer};
    Port.Answers = {AnswerYes};  // the error box
    EXPECT_THROW(Form->actSetGroupExecute(), EAbort) << C.Answer;
    EXPECT_EQ(TakeDialogs(), Strings{C.Told});
    EXPECT_EQ(Values(10).Group, 1) << C.Answer;
    EXPECT_FALSE(Form->Modified()) << C.Answer;
  }
  // A cancelled dialog gives nullopt, which neither throws nor changes anything.
  GroupQuery.Answers = {std::nullopt};
  Form->actSetGroupExecute();
  EXPECT_FALSE(Form->Modified()) << "cancelled";
}

// Record 1's 0x102030 is held as 0x302010, and the colour dialog is preset to that value. Row 2 is
// not selected and stays white.
TEST_F(MainFormSelectionTest, SetColourStartsFromTheCurrentRowsColourAndIsOneStep) {
  Start({{1, "a", 1, 0x102030}, {2, "b", 1}, {3, "c", 1}});
  GoTo(1);
  Select({1, 3});
  Colors.Answers = {0x0000FF};
  Form->actSetColorExecute();
  EXPECT_EQ(Colors.Presets, (std::vector<int32_t>{0x302010}));
  EXPECT_EQ(Values(1).Color, 0x0000FF);
  EXPECT_EQ(Values(2).Color, 0xFFFFFF);
  EXPECT_EQ(Values(3).Color, 0x0000FF);
  EXPECT_EQ(Status.Message(), "Colour #0000FF given to 2 rows");
  Form->Undo();
  EXPECT_EQ(Values(1).Color, 0x302010);
  EXPECT_EQ(Values(3).Color, 0xFFFFFF);
  EXPECT_FALSE(Form->CanUndo());
}

// Without a selection Copy copies the grid's cell and leaves the clipboard alone. With rows
// selected it writes export lines instead.
TEST_F(MainFormSelectionTest, CopyTakesTheRowsWhenRowsAreSelectedElseTheCell) {
  Start(Records);
  GoTo(20);
  Form->actCopyExecute();
  EXPECT_EQ(Grid.CellCopies, 1);
  EXPECT_TRUE(Clipboard.Value.empty());

  Select({30, 10});
  Form->actCopyExecute();
  EXPECT_EQ(Grid.CellCopies, 1);
  EXPECT_EQ(Clipboard.Value, std::string(msgexport::Header) + "\r\n" +
                                 "10\t1\tten\t#FFFFFF\tFF\tFF\tFF\t1\r\n"
                                 "30\t2\tthirty\t#FFFFFF\tFF\tFF\tFF\t1\r\n");
  EXPECT_EQ(Status.Message(), "Copied 2 rows as lines of the export");

  // Edited in a spreadsheet and pasted back, with a line of an ID the file lacks.
  Clipboard.Value = std::string(msgexport::Header) + "\r\n" +
                    "10\t1\tTEN\t#FFFFFF\tFF\tFF\tFF\t1\r\n"
                    "30\t2\tthirty\t#0000FF\tFF\t00\t00\t1\r\n"
                    "77\t1\tnobody\t#FFFFFF\tFF\tFF\tFF\t1\r\n";
  // The colour comes from the byte fields, so FF 00 00 gives 0xFF0000 whatever the # field says.
  // The line for ID 77 matches no row and is only counted.
  Form->actPasteExecute();
  EXPECT_EQ(Values(10).Message, "TEN");
  EXPECT_EQ(Values(30).Color, 0xFF0000);
  EXPECT_EQ(Status.Message(), "Pasted 3 lines: 2 rows changed, 1 line without a row");
  EXPECT_EQ(Form->UndoCaption(), "Undo paste of 2 rows");

  Clipboard.Value = "not a line of the export";
  // A text not in the export's format throws EImportError and adds no undo step.
  EXPECT_THROW(Form->actPasteExecute(), EImportError);
  EXPECT_EQ(Values(10).Message, "TEN");
  EXPECT_EQ(Form->UndoCaption(), "Undo paste of 2 rows") << "no step of the refused paste";
}

// Replacing x with eight x's would take row 1 from 1021 to 1028 characters, so the preview refuses
// that row.
TEST_F(MainFormSelectionTest, ReplaceAllAsksBeforeLeavingRefusedRowsOut) {
  Start({{1, std::string(1020, 'a') + "x"}, {2, "x"}, {3, "y"}});
  const TReplacePreview Preview =
      Form->ReplacePreview({u"x", u"xxxxxxxx", false, true, false}, TRowScope::rsAll);
  ASSERT_EQ(Preview.RefusedRows, 1u);

  Port.Answers = {AnswerNo};
  // Answering No leaves every row as it was and returns 0.
  EXPECT_EQ(Form->ReplaceAll(Preview), 0);
  EXPECT_EQ(TakeDialogs(), Strings{"1 row is refused. Replace in the other 1 row without them?"});
  EXPECT_EQ(Values(2).Message, "x");
  EXPECT_FALSE(Form->Modified());

  Port.Answers = {AnswerYes};
  EXPECT_EQ(Form->ReplaceAll(Preview), 1);
  EXPECT_EQ(TakeDialogs().size(), 1u);
  EXPECT_EQ(Values(2).Message, "xxxxxxxx");
  EXPECT_EQ(Values(1).Message.size(), 1021u);
  EXPECT_EQ(Status.Message(), "Replaced in 1 row");

  // Nothing refused: no question.
  const TReplacePreview Plain =
      Form->ReplacePreview({u"y", u"z", false, true, false}, TRowScope::rsAll);
  // With nothing refused ReplaceAll asks nothing, and its work is a single undo step.
  EXPECT_EQ(Form->ReplaceAll(Plain), 1);
  EXPECT_TRUE(TakeDialogs().empty());
  Form->Undo();
  EXPECT_EQ(Values(3).Message, "y");
}

}  // namespace
}  // namespace vellum
