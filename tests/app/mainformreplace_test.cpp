// Find and replace through the form: preview, scope, one undo step, the file written back.
#include <gtest/gtest.h>

#include "app/mainform.h"
#include "mainformrowsfixture.h"
#include "rtl/codepage.h"

namespace vellum {
namespace {

using Strings = std::vector<std::string>;

// Runs the replace tests on the rows fixture and adds only a shorthand for building
// regular-expression options.
class MainFormReplaceTest : public test::MainFormRowsTest {
 protected:
  // Builds options from a pattern and a replacement, with the third field set true and any later
  // fields left at their defaults. The tests use it for patterns with classes, groups and $n
  // references.
  static TReplaceOptions Regex(std::u16string Find, std::u16string Replacement) {
    return {std::move(Find), std::move(Replacement), true};
  }
};

// Records out of ID order, one ID twice: rows show in ID order, the file keeps its own.
const std::vector<test::TTestRecord> Records = {
    {30, "Clan 30"}, {10, "the clan of 10"}, {20, "no match"}, {10, "Clan again"}};

TEST_F(MainFormReplaceTest, ReplaceAllIsOneUndoStepAndTheFileKeepsItsOrder) {
  Start(Records);
  // Row 3 in ID order is "no match". Placing the cursor there before the preview lets the test
  // check that ApplyReplace leaves it in place.
  Form->mtMsg.SetRecNo(3);
  const TReplacePreview Preview =
      Form->ReplacePreview(Regex(u"[Cc]lan (\\w+)", u"Guild<$1>"), TRowScope::rsAll);
  // Only matching rows enter the preview: 3 of the 4 records. "the clan of 10" matches "clan of"
  // and becomes "the Guild<of> 10".
  ASSERT_EQ(Preview.Rows.size(), 3u);
  EXPECT_EQ(Preview.RefusedRows, 0u);
  // In table order: the rows of ID 10 (the later record first, as the rows show), then 30.
  EXPECT_EQ(Preview.Rows[0].ID, 10);
  EXPECT_EQ(Preview.Rows[0].Before, "Clan again");
  EXPECT_EQ(Preview.Rows[0].After, "Guild<again>");
  EXPECT_EQ(Preview.Rows[2].After, "Guild<30>");
  EXPECT_FALSE(Form->Modified()) << "a preview changes nothing";
  EXPECT_EQ(Messages(), (Strings{"Clan again", "the clan of 10", "no match", "Clan 30"}));

  // Returns the number of rows actually changed.
  EXPECT_EQ(Form->ApplyReplace(Preview), 3);
  EXPECT_EQ(Messages(), (Strings{"Guild<again>", "the Guild<of> 10", "no match", "Guild<30>"}));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->mtMsg.RecNo(), 3) << "the cursor stays";
  EXPECT_EQ(Form->UndoCaption(), "Undo replace in 3 rows");

  Form->Undo();
  EXPECT_EQ(Messages(), (Strings{"Clan again", "the clan of 10", "no match", "Clan 30"}));
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo()) << "one step for every row";
  Form->Redo();
  EXPECT_EQ(Messages(), (Strings{"Guild<again>", "the Guild<of> 10", "no match", "Guild<30>"}));

  // Once written, the records go back to the file's own order. The second ID 10 record,
  // "Guild<again>", ends up last and ID 30 first.
  const std::vector<TMsg> Written = UpdateAndReadBack();
  EXPECT_EQ(MessagesOf(Written),
            (Strings{"Guild<30>", "the Guild<of> 10", "no match", "Guild<again>"}));
  EXPECT_EQ(Written[0].AuxText1, "aux30") << "the rest of each record is kept";
}

TEST_F(MainFormReplaceTest, ScopeLimitsTheRows) {
  Start(Records);
  // A plain pattern with all three flags false. It still matches "Clan 30" and "Clan again", which
  // is why the rsAll preview counts 3 rows.
  const TReplaceOptions Options{u"clan", u"guild", false, false, false};
  const TReplacePreview Selected =
      Form->ReplacePreview(Options, TRowScope::rsSelected, {RecNoOf(30), 99, RecNoOf(30)});
  ASSERT_EQ(Selected.Rows.size(), 1u) << "a row selected twice counts once; 99 is no row";
  EXPECT_EQ(Selected.Rows[0].ID, 30);

  // The filter leaves only the two ID 10 rows shown, so rsShown previews exactly those.
  Form->SetFilterBarText("=ID = 10");
  const TReplacePreview Shown = Form->ReplacePreview(Options, TRowScope::rsShown);
  ASSERT_EQ(Shown.Rows.size(), 2u);
  EXPECT_EQ(Shown.Rows[0].ID, 10);
  EXPECT_EQ(Shown.Rows[1].ID, 10);
  EXPECT_EQ(Form->ReplacePreview(Options, TRowScope::rsAll).Rows.size(), 3u)
      << "all rows, filtered or not";
}

TEST_F(MainFormReplaceTest, RefusedRowsAreListedAndNotWritten) {
  // With the code page fixed to windows-1252, a replacement character outside it is refused rather
  // than written.
  test::TCodePageScope Page("windows-1252");
  Start({{1, std::string(1000, 'a') + "x"}, {2, "x"}, {3, "y x"}});
  // 26 copies of the match grow row 1 from 1001 to 1026 characters, which is refused as too long.
  // Row 2 becomes 26 x's and row 3 becomes 28 characters; both are accepted.
  TReplacePreview Preview = Form->ReplacePreview(
      Regex(u"x", u"$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0"), TRowScope::rsAll);
  ASSERT_EQ(Preview.Rows.size(), 3u);
  EXPECT_EQ(Preview.RefusedRows, 1u);
  EXPECT_EQ(Preview.Rows[0].Refusal, TReplaceRefusal::rfTooLong);

  // Only row 3 contains "y", so the preview holds one row, and that row is refused. The apply then
  // changes nothing and records no undo step.
  Preview = Form->ReplacePreview(Regex(u"y", u"\u0416"), TRowScope::rsAll);
  ASSERT_EQ(Preview.Rows.size(), 1u);
  EXPECT_EQ(Preview.Rows[0].Refusal, TReplaceRefusal::rfNotInCodePage);
  EXPECT_EQ(Form->ApplyReplace(Preview), 0);
  EXPECT_FALSE(Form->Modified()) << "nothing but refused rows: nothing changes";
  EXPECT_FALSE(Form->CanUndo());

  Preview = Form->ReplacePreview(
      Regex(u"x", u"$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0$0"), TRowScope::rsAll);
  EXPECT_EQ(Form->ApplyReplace(Preview), 2) << "the others are applied when the user confirms";
  EXPECT_EQ(Values(1).Message.size(), 1001u) << "the refused row kept its text";
  EXPECT_EQ(Values(2).Message, std::string(26, 'x'));
}

// Row 2 is edited after the preview captured "red". The apply still replaces row 1 but leaves the
// newer "red wine" alone.
TEST_F(MainFormReplaceTest, ARowChangedAfterThePreviewKeepsItsChange) {
  Start({{1, "red"}, {2, "red"}});
  const TReplacePreview Preview = Form->ReplacePreview({u"red", u"blue"}, TRowScope::rsAll);
  test::MainFormTest::GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("red wine");
  Form->mtMsg.Post();
  EXPECT_EQ(Form->ApplyReplace(Preview), 1);
  EXPECT_EQ(Values(1).Message, "blue");
  EXPECT_EQ(Values(2).Message, "red wine");
}

// Both patterns are rejected at preview time: "o*" can match an empty string and "(o" leaves a
// group open. The row text and the modified flag stay as they were.
TEST_F(MainFormReplaceTest, APatternThatCannotBeUsedChangesNothing) {
  Start({{1, "one"}});
  EXPECT_THROW(Form->ReplacePreview(Regex(u"o*", u"0"), TRowScope::rsAll), EReplaceError);
  EXPECT_THROW(Form->ReplacePreview(Regex(u"(o", u"0"), TRowScope::rsAll), EReplaceError);
  EXPECT_EQ(Values(1).Message, "one");
  EXPECT_FALSE(Form->Modified());
}

}  // namespace
}  // namespace vellum
