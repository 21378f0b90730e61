// The window's one filter through the form: the bar's plain text and expressions, rows the
// expression cannot decide, compile errors, other features' conditions, and the work that sees
// only the shown rows.
#include "app/viewfilter.h"

#include <gtest/gtest.h>

#include "app/mainform.h"
#include "mainformrowsfixture.h"
#include "rtl/codepage.h"

namespace vellum {
namespace {

using Ids = std::vector<int32_t>;

class ViewFilterTest : public test::MainFormRowsTest {
 protected:
  // The IDs of the rows the filter shows, and the table's own walk must agree.
  Ids Shown() {
    Ids FromList;
    for (const int RecNo : Form->ViewFilter().ShownRecNos()) {
      Variant V;
      Form->mtMsg.GetRecordValue(RecNo, "ID", V);
      FromList.push_back(VarToInt(V));
    }
    const Ids Walked = RowIds();
    EXPECT_EQ(FromList, Walked) << "the table hides exactly what the filter does not show";
    return Walked;
  }
};

// ID 40 has an empty message, which the table holds as a null.
const std::vector<test::TTestRecord> Records = {
    {30, "Attack the castle", 2}, {10, "attack now", 1}, {20, "wait here", 2}, {40, "", 1}};

TEST_F(ViewFilterTest, PlainTextShowsMessagesHoldingItIgnoringCase) {
  Start(Records);
  Form->SetFilterBarText("  ATTACK ");
  EXPECT_EQ(Shown(), (Ids{10, 30}));
  EXPECT_EQ(Form->ViewFilter().StatusText(), "2 of 4 rows");
  Form->SetFilterBarText("x-nothing");
  EXPECT_EQ(Shown(), Ids{});
  Form->SetFilterBarText("");
  EXPECT_FALSE(Form->ViewFilter().Active());
  EXPECT_FALSE(Form->mtMsg.Filtered());
  EXPECT_EQ(RowIds(), (Ids{10, 20, 30, 40}));
  EXPECT_EQ(Form->ViewFilter().StatusText(), "4 of 4 rows");
}

TEST_F(ViewFilterTest, PlainTextFoldsCaseByTheCodePage) {
  test::TCodePageScope Page("windows-1251");
  // "КЛАН" and "клан" in windows-1251.
  Start({{1, test::Bytes({0xCA, 0xCB, 0xC0, 0xCD})}, {2, "clan"}});
  Form->SetFilterBarText(test::Bytes({0xEA, 0xEB, 0xE0, 0xED}));
  EXPECT_EQ(Shown(), Ids{1});
}

TEST_F(ViewFilterTest, AnExpressionIsTheTablesFilterAndUndecidedRowsAreCounted) {
  Start(Records);
  Form->SetFilterBarText("= Group = 2 AND ID > 20");
  EXPECT_EQ(Shown(), Ids{30});
  EXPECT_EQ(Form->mtMsg.Filter(), "Group = 2 AND ID > 20");

  // LIKE of the null message of ID 40 cannot be decided: counted, never shown, no error box.
  Form->SetFilterBarText("=Message LIKE '%a%'");
  EXPECT_EQ(Shown(), (Ids{10, 20, 30}));
  EXPECT_EQ(Form->ViewFilter().UndecidedRows(), 1u);
  EXPECT_EQ(Form->ViewFilter().FirstUndecidedId(), "40");
  EXPECT_EQ(Form->ViewFilter().StatusText(),
            "3 of 4 rows; 1 row could not be tested and is hidden (the first ID 40)");
  EXPECT_TRUE(TakeDialogs().empty());
}

TEST_F(ViewFilterTest, ACompileErrorNamesItsPlaceAndChangesNothing) {
  Start(Records);
  Form->SetFilterBarText("=Group = 2");
  struct TCase {
    const char* Text;
    int32_t Position;
  };
  const TCase Cases[] = {
      {"= Group = AND 1", 11},  // "AND" where an operand belongs
      {"=  Nonsense = 1", 4},   // the unknown name
      {"=", 2},                 // nothing after "="
      {"= 1 = 1 2", 9},         // text after a complete expression
  };
  for (const TCase& C : Cases) {
    try {
      Form->SetFilterBarText(C.Text);
      ADD_FAILURE() << C.Text << ": compiled";
    } catch (const EFilterError& E) {
      EXPECT_EQ(E.Position(), C.Position) << C.Text << ": " << E.Message();
    }
    EXPECT_EQ(Form->ViewFilter().BarText(), "=Group = 2") << C.Text;
    EXPECT_EQ(Form->mtMsg.Filter(), "Group = 2");
    EXPECT_EQ(Shown(), (Ids{20, 30})) << C.Text;
  }
}

TEST_F(ViewFilterTest, EveryConditionMustHold) {
  Start(Records);
  const int32_t RowOf20 = Form->mtMsg.GetRecordId(RecNoOf(20));
  Form->ViewFilter().SetCondition(TFilterCondition::fcFindings,
                                  [&](int32_t RowId) { return RowId != RowOf20; });
  EXPECT_EQ(Shown(), (Ids{10, 30, 40}));
  Form->SetFilterBarText("=Group = 2");
  EXPECT_EQ(Shown(), Ids{30}) << "the bar does not replace the other condition";
  Form->SetFilterBarText("");
  EXPECT_EQ(Shown(), (Ids{10, 30, 40})) << "nor does clearing it";
  Form->ViewFilter().SetCondition(TFilterCondition::fcFindings, {});
  EXPECT_FALSE(Form->ViewFilter().Active());
  EXPECT_FALSE(Form->mtMsg.Filtered());
  EXPECT_EQ(RowIds(), (Ids{10, 20, 30, 40}));
}

TEST_F(ViewFilterTest, TheStatusBarCountsTheShownRowsAfterEveryChange) {
  Start(Records);
  EXPECT_EQ(Status.Rows(), "4 rows");
  Form->SetFilterBarText("=Group = 2");
  EXPECT_EQ(Status.Rows(), "2 of 4 rows");
  EXPECT_EQ(Form->SetGroup({RecNoOf(20)}, 1), 1);
  EXPECT_EQ(Status.Rows(), "1 of 4 rows");
  Form->Undo();
  EXPECT_EQ(Status.Rows(), "2 of 4 rows");
  try {
    Form->SetFilterBarText("= Group = AND 1");
    ADD_FAILURE() << "compiled";
  } catch (const EFilterError& E) {
    EXPECT_EQ(FilterErrorText(E).rfind("At character 11: ", 0), 0u) << FilterErrorText(E);
  }
  EXPECT_EQ(Status.Rows(), "2 of 4 rows") << "a refused text changes nothing";
  Form->SetFilterBarText("");
  EXPECT_EQ(Status.Rows(), "4 rows");
}

TEST_F(ViewFilterTest, SearchReplaceUndoAndUpdateWorkOnTheFilteredTable) {
  Start(Records);
  Form->SetFilterBarText("=Group = 2");
  // Search visits only the shown rows: "attack now" (ID 10) is hidden.
  Search.Value = "ttack";
  Form->mtMsg.SetRecNo(RecNoOf(20));
  Form->SearchNext();
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 30);
  Port.Answers = {test::AnswerYes};  // "No more entries"
  Form->SearchNext();
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 30);

  const TReplacePreview Preview =
      Form->ReplacePreview({u"a", u"A", false, true, false}, TRowScope::rsShown);
  ASSERT_EQ(Preview.Rows.size(), 2u);
  EXPECT_EQ(Form->ApplyReplace(Preview), 2);
  EXPECT_EQ(Values(10).Message, "attack now");
  EXPECT_EQ(Values(20).Message, "wAit here");

  // A change that makes a row leave the filter shows after the step.
  EXPECT_EQ(Form->SetGroup({RecNoOf(20)}, 1), 1);
  EXPECT_EQ(Shown(), Ids{30});
  Form->Undo();
  EXPECT_EQ(Shown(), (Ids{20, 30}));

  // Update writes every record whatever the filter shows.
  const std::vector<TMsg> Written = UpdateAndReadBack();
  EXPECT_EQ(MessagesOf(Written),
            (std::vector<std::string>{"AttAck the cAstle", "attack now", "wAit here", ""}));
  EXPECT_EQ(Shown(), (Ids{20, 30})) << "the filter stays";
}

}  // namespace
}  // namespace vellum
