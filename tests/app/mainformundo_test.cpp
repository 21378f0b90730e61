// Undo and redo of posted rows and imports.
#include "app/mainform.h"

#include <cstdio>

#include "mainformfixture.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::AnswerYes;
using test::MainFormTest;

constexpr int32_t ChooseBoth = ButtonResultBase + 0;

class MainFormUndoTest : public MainFormTest {
 protected:
  void Post(int32_t Id, const std::string& Message, int32_t Group, int32_t Color) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Message);
    Form->mtMsgGroup->SetAsInteger(Group);
    Form->mtMsgColor->SetAsInteger(Color);
    Form->mtMsg.Post();
  }
  // Message, group and colour of the row of Id, read without moving the cursor.
  TRowValues Values(int32_t Id) {
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo) {
      Variant V;
      Form->mtMsg.GetRecordValue(RecNo, "ID", V);
      if (VarToInt(V) != Id) continue;
      TRowValues R;
      Form->mtMsg.GetRecordValue(RecNo, "Message", V);
      R.Message = VarToStr(V);
      Form->mtMsg.GetRecordValue(RecNo, "Group", V);
      R.Group = VarToInt(V);
      Form->mtMsg.GetRecordValue(RecNo, "Color", V);
      R.Color = VarToInt(V);
      return R;
    }
    ADD_FAILURE() << "no row " << Id;
    return {};
  }
  int32_t CurrentId() { return Form->mtMsgID->AsInteger(); }
  void Import(const std::vector<std::string>& Lines) {
    std::string Text = "id\tx\tmessage\tx\tb\tg\tr\r\n";
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    test::WriteFileBytes("export.txt", Text);
    Open.Answers = {std::string("export.txt")};
    Port.Answers = {ChooseBoth, AnswerYes};  // and "Cancel changes?" if asked
    Form->btnImportClick();
    Port.Answers.clear();
  }
  // Colour 0xFFFFFF as the test files store it.
  static constexpr int32_t White = 0xFFFFFF;
};

TEST_F(MainFormUndoTest, EachPostIsOneStepAndUndoRedoRestoreValuesCursorAndFlag) {
  Start({{1, "one", 1}, {2, "two", 2}, {3, "three", 1}});
  Post(2, "TWO", 2, White);
  Post(3, "three", 2, 0x123456);
  GoTo(1);
  ASSERT_TRUE(Form->Modified());

  Form->Undo();
  EXPECT_EQ(Values(3), (TRowValues{"three", 1, White}));
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_TRUE(Form->Modified());
  Form->Undo();
  EXPECT_EQ(Values(2), (TRowValues{"two", 2, White}));
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_FALSE(Form->Modified()) << "back to what was loaded";
  EXPECT_FALSE(Update.Visible);
  EXPECT_FALSE(Form->CanUndo());
  Form->Undo();  // nothing left: nothing happens
  EXPECT_EQ(Values(2).Message, "two");

  GoTo(1);
  Form->Redo();
  EXPECT_EQ(Values(2).Message, "TWO");
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Update.Visible && Reload.Visible);
  Form->Redo();
  EXPECT_EQ(Values(3), (TRowValues{"three", 2, 0x123456}));
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_FALSE(Form->CanRedo());
  EXPECT_EQ(Window.Modified, true) << "the title follows the flag";
}

// Among rows of equal ID the step goes to its own row: rows are told apart by record ID.
TEST_F(MainFormUndoTest, RowsWithEqualIdsAreUndoneEachInItsOwnRow) {
  Start({{5, "five a"}, {5, "five b"}});
  Form->mtMsg.SetRecNo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("changed");
  Form->mtMsg.Post();
  Form->mtMsg.SetRecNo(1);
  Form->Undo();
  EXPECT_EQ(Form->mtMsg.RecNo(), 2);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "five a");
  Form->mtMsg.SetRecNo(1);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "five b");
}

TEST_F(MainFormUndoTest, UpdateMarksTheSavedPointAndANewPostDropsTheRedoSteps) {
  Start({{1, "one"}, {2, "two"}});
  Post(1, "ONE", 1, White);
  Save.Answers = {std::string(DefaultMsgFileName)};
  Port.Answers = {AnswerYes};  // the success message
  Form->btnUpdateClick();
  ASSERT_FALSE(Form->Modified());

  Form->Undo();
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_TRUE(Form->Modified()) << "the table now differs from the saved file";
  Form->Redo();
  EXPECT_FALSE(Form->Modified());
  Form->Undo();
  Post(2, "TWO", 1, White);
  EXPECT_FALSE(Form->CanRedo());
  Form->Undo();
  EXPECT_TRUE(Form->Modified()) << "the saved state is out of reach";
}

// Every load starts the history again: a revert that reads the file, and one that fails, which
// leaves the changed table with no undo back to the file.
// A load that replaces the table starts the history again; one that fails keeps the table, its
// edits and their undo.
TEST_F(MainFormUndoTest, ALoadThatReplacesTheTableClearsTheHistoryAFailedOneKeepsIt) {
  Start({{1, "one"}, {2, "two"}});
  Post(1, "ONE", 1, White);
  Port.Answers = {AnswerYes};  // "Revert changes?"
  Form->BtnReloadClick();
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_EQ(Values(1).Message, "one");

  Post(1, "ONE", 1, White);
  Post(2, "TWO", 1, White);
  const std::string File = test::ReadFileBytes(DefaultMsgFileName);
  test::WriteFileBytes(DefaultMsgFileName, File.substr(0, File.size() - 30));
  Port.Answers = {AnswerYes};  // "Revert changes?"; the file then fails to read whole
  try {
    Form->BtnReloadClick();
    FAIL() << "the file does not read whole";
  } catch (const EReadError& E) {
    EXPECT_NE(E.Message().find("record 2 of 2: "), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find(". The table was left as it was"), std::string::npos) << E.Message();
  }
  ASSERT_TRUE(Form->CanUndo());
  EXPECT_EQ(Values(2).Message, "TWO");
  EXPECT_TRUE(Form->Modified());
  Form->Undo();
  EXPECT_EQ(Values(2).Message, "two");
  EXPECT_TRUE(Form->Modified());
  Form->Undo();
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_FALSE(Form->Modified()) << "back where the last load left the table";

  ASSERT_EQ(std::remove(DefaultMsgFileName), 0);
  Form->Redo();
  Port.Answers = {AnswerYes, AnswerYes};  // "Revert changes?", then the error
  EXPECT_THROW(Form->BtnReloadClick(), EAbort);
  EXPECT_TRUE(Form->CanUndo()) << "a missing file keeps the history too";
}

// An import is one step, one that fails part way too, for the rows it changed.
TEST_F(MainFormUndoTest, AnImportIsOneStepEvenWhenItFailsPartWay) {
  Start({{1, "one"}, {2, "two"}, {3, "three"}});
  GoTo(3);
  Import({"1\t\tNew one\t\t0\t0\tff", "2\t\tNew two\t\tff\t0\t0", "3\t\tthree\t\tff\tff\tff"});
  ASSERT_EQ(Values(1), (TRowValues{"New one", 1, 0xFF}));
  Form->Undo();
  EXPECT_EQ(Values(1), (TRowValues{"one", 1, White}));
  EXPECT_EQ(Values(2), (TRowValues{"two", 1, White}));
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_FALSE(Form->Modified());
  Form->Redo();
  EXPECT_EQ(Values(2), (TRowValues{"New two", 1, 0xFF0000}));
  EXPECT_TRUE(Form->Modified());

  EXPECT_THROW(Import({"3\t\tNew three\t\t0\t0\t0", "2\tbroken"}), EImportError);
  EXPECT_EQ(Values(3).Message, "New three");
  Form->Undo();
  EXPECT_EQ(Values(3), (TRowValues{"three", 1, White}));
  EXPECT_EQ(Values(2).Message, "New two") << "the earlier import is the next step";
  Form->Undo();
  EXPECT_EQ(Values(2).Message, "two");
  EXPECT_FALSE(Form->Modified());
}

// With a changed row in edit, Undo drops that change and nothing else.
TEST_F(MainFormUndoTest, APendingChangeIsTheFirstThingUndone) {
  Start({{1, "one"}, {2, "two"}});
  Post(1, "ONE", 1, White);
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("pending");
  Form->Undo();
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse);
  EXPECT_EQ(Values(2).Message, "two");
  EXPECT_EQ(Values(1).Message, "ONE");
  Form->Undo();
  EXPECT_EQ(Values(1).Message, "one");

  EXPECT_EQ(Status.Message(), "Undone: edit of ID 1");
}

// Redo with a changed row in edit redoes the step and leaves the row in edit with its changes:
// posting it first would have made it the newest step and dropped the steps to redo.
TEST_F(MainFormUndoTest, RedoKeepsAChangedRowInEditAndItsRedoSteps) {
  Start({{1, "one"}, {2, "two"}, {3, "three"}});
  Post(1, "ONE", 1, White);
  Post(3, "THREE", 1, White);
  Form->Undo();
  Form->Undo();
  ASSERT_EQ(Form->RedoCaption(), "Redo edit of ID 1");
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("pending");
  Form->Redo();
  EXPECT_EQ(Values(1).Message, "ONE") << "redone";
  EXPECT_EQ(Form->mtMsg.State(), dsEdit);
  EXPECT_EQ(CurrentId(), 2) << "the cursor stays on the row in edit";
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "pending");
  EXPECT_EQ(Values(2).Message, "two") << "not posted";
  EXPECT_TRUE(Form->CanRedo()) << "the later step is still there";
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Status.Message(), "Redone: edit of ID 1; the row in edit keeps its changes");

  // The row in edit may be the step's own row: its changes go over the redone values, and the
  // values it did not change take the redone ones.
  Form->mtMsg.Cancel();
  GoTo(3);
  Form->mtMsg.Edit();
  Form->mtMsgColor->SetAsInteger(0x123456);
  Form->Redo();
  EXPECT_EQ(Form->mtMsg.State(), dsEdit);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "THREE");
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0x123456);
  EXPECT_FALSE(Form->CanRedo());
  Form->mtMsg.Post();
  EXPECT_EQ(Values(3), (TRowValues{"THREE", 1, 0x123456}));
  Form->Undo();
  EXPECT_EQ(Values(3), (TRowValues{"THREE", 1, White}));
  Form->Undo();
  EXPECT_EQ(Values(3).Message, "three");

  // With nothing to redo, a changed row is posted as before.
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("posted");
  Form->Undo();  // drops the change
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("posted");
  Form->Redo();
  EXPECT_EQ(Form->mtMsg.State(), dsEdit) << "a redo step was there (ID 3)";
}

// The Edit menu's Undo and Redo are enabled only where they would do something, and name what
// they would undo or redo: a posted edit by its row's ID, an import by the rows it changed, a
// changed row in edit as an edit of its ID. A save keeps the history.
TEST_F(MainFormUndoTest, UndoAndRedoNameTheirStepAndAreEnabledOnlyWithOne) {
  Start({{1005, "one"}, {1006, "two"}, {1007, "three"}});
  auto State = [this] {
    return std::string(Form->UndoEnabled() ? "+" : "-") + Form->UndoCaption() + " / " +
           (Form->RedoEnabled() ? "+" : "-") + Form->RedoCaption();
  };
  EXPECT_EQ(State(), "-Undo / -Redo");
  GoTo(1005);
  Form->mtMsg.Edit();
  EXPECT_EQ(State(), "-Undo / -Redo") << "an edit that changed nothing yet";
  Form->mtMsgMessage->SetAsString("ONE");
  EXPECT_EQ(State(), "+Undo edit of ID 1005 / -Redo");
  Form->mtMsg.Post();
  EXPECT_EQ(State(), "+Undo edit of ID 1005 / -Redo");

  Import({"1006\t\tTWO\t\tFF\tFF\tFF", "1007\t\tTHREE\t\tFF\tFF\tFF", "1005\t\tONE\t\tFF\tFF\tFF"});
  EXPECT_EQ(State(), "+Undo import of 2 rows / -Redo");
  Save.Answers = {std::string(DefaultMsgFileName)};
  Port.Answers = {AnswerYes};  // the success message
  Form->btnUpdateClick();
  EXPECT_EQ(State(), "+Undo import of 2 rows / -Redo") << "a save keeps the history";
  Form->Undo();
  EXPECT_EQ(State(), "+Undo edit of ID 1005 / +Redo import of 2 rows");
  EXPECT_EQ(Status.Message(), "Undone: import of 2 rows");
  Form->Undo();
  EXPECT_EQ(State(), "-Undo / +Redo edit of ID 1005");
  Form->Redo();
  EXPECT_EQ(State(), "+Undo edit of ID 1005 / +Redo import of 2 rows");
  EXPECT_EQ(Status.Message(), "Redone: edit of ID 1005");

  Import({"1006\t\tNEW\t\tFF\tFF\tFF"});
  EXPECT_EQ(State(), "+Undo import of 1 row / -Redo");
}

}  // namespace
}  // namespace vellum
