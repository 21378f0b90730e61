#include "app/undohistory.h"

#include <gtest/gtest.h>

#include "rtl/exception.h"

namespace vellum {
namespace {

TUndoStep StepOf(int32_t RecordId, const std::string& Before, const std::string& After) {
  return {TRowChange{RecordId, {Before, 1, 0}, {After, 1, 0}}};
}

TEST(UndoHistoryTest, UndoAndRedoWalkTheStepsAndTheSavedPointFollows) {
  TUndoHistory H;
  EXPECT_TRUE(H.AtSavedPoint());
  EXPECT_FALSE(H.CanUndo());
  H.Add({});  // an empty step is no step
  EXPECT_EQ(H.Count(), 0u);
  H.Add(StepOf(1, "a", "b"));
  H.Add(StepOf(2, "c", "d"));
  EXPECT_FALSE(H.AtSavedPoint());
  EXPECT_EQ(H.Undo().front().RecordId, 2);
  EXPECT_EQ(H.Undo().front().RecordId, 1);
  EXPECT_TRUE(H.AtSavedPoint());
  EXPECT_FALSE(H.CanUndo());
  EXPECT_THROW(H.Undo(), Exception);
  EXPECT_EQ(H.Redo().front().After.Message, "b");
  H.MarkSaved();
  EXPECT_EQ(H.Redo().front().After.Message, "d");
  EXPECT_FALSE(H.AtSavedPoint());
  EXPECT_FALSE(H.CanRedo());
  EXPECT_THROW(H.Redo(), Exception);
  H.Undo();
  EXPECT_TRUE(H.AtSavedPoint());
}

// A new step drops what could have been redone, and with it a saved point that lay there: no
// undo or redo can reach the file's state again.
TEST(UndoHistoryTest, ANewStepDropsTheRedoStepsAndASavedPointAmongThem) {
  TUndoHistory H;
  H.Add(StepOf(1, "a", "b"));
  H.Add(StepOf(1, "b", "c"));
  H.MarkSaved();
  H.Undo();
  H.Undo();
  H.Add(StepOf(2, "x", "y"));
  EXPECT_FALSE(H.CanRedo());
  EXPECT_EQ(H.Count(), 1u);
  EXPECT_FALSE(H.AtSavedPoint());
  H.Undo();
  EXPECT_FALSE(H.AtSavedPoint());

  H.Clear(false);
  EXPECT_FALSE(H.CanUndo());
  EXPECT_FALSE(H.AtSavedPoint()) << "a table that differs from its file, with no way back";
  H.Clear();
  EXPECT_TRUE(H.AtSavedPoint());
}

// Each step keeps its description, which names the step Undo or Redo would take next and goes
// with the step when a new one drops it.
TEST(UndoHistoryTest, TheDescriptionsFollowTheSteps) {
  TUndoHistory H;
  EXPECT_EQ(H.UndoDescription(), "");
  EXPECT_EQ(H.RedoDescription(), "");
  H.Add(StepOf(1, "a", "b"), "edit of ID 1");
  H.Add({}, "nothing");
  H.Add(StepOf(2, "c", "d"), "import of 2 rows");
  EXPECT_EQ(H.UndoDescription(), "import of 2 rows");
  EXPECT_EQ(H.RedoDescription(), "");
  H.Undo();
  EXPECT_EQ(H.UndoDescription(), "edit of ID 1");
  EXPECT_EQ(H.RedoDescription(), "import of 2 rows");
  H.Undo();
  EXPECT_EQ(H.UndoDescription(), "");
  EXPECT_EQ(H.RedoDescription(), "edit of ID 1");
  H.Add(StepOf(3, "e", "f"), "edit of ID 3");
  EXPECT_EQ(H.UndoDescription(), "edit of ID 3");
  EXPECT_EQ(H.RedoDescription(), "") << "the dropped steps' descriptions went with them";
  H.Undo();
  EXPECT_EQ(H.RedoDescription(), "edit of ID 3");
  H.Clear();
  EXPECT_EQ(H.RedoDescription(), "");
}

}  // namespace
}  // namespace vellum
