// Search.
#include "app/mainform.h"

#include "mainformfixture.h"

namespace vellum {
namespace {

using test::AnswerYes;
using test::MainFormTest;

class MainFormSearchTest : public MainFormTest {
 protected:
  int PressEnter(const std::string& Text) {
    Search.Value = Text;
    int Key = KeyReturn;
    Form->edtSearchKeyDown(Key);
    return Form->mtMsg.RecNo();
  }
};

TEST_F(MainFormSearchTest, FindsTheNextMatchWrappingAroundAndSaysWhenThereIsNoOther) {
  Start({{1, "attack now"}, {2, "wait"}, {3, "no attack"}, {4, "Attack!"}});
  Form->mtMsg.SetRecNo(2);
  EXPECT_EQ(PressEnter("attack"), 3);
  EXPECT_EQ(Status.Message(), "");
  EXPECT_EQ(PressEnter("attack"), 1) << "wraps past the last row; 'Attack!' differs in case";
  EXPECT_EQ(Status.Message(), SearchWrappedToFirst) << "the status bar says it wrapped";
  EXPECT_EQ(PressEnter("attack"), 3);
  EXPECT_EQ(Status.Message(), "") << "the next search clears it";
  EXPECT_TRUE(App.Messages.empty());
  EXPECT_TRUE(TakeDialogs().empty());

  Port.Answers = {AnswerYes};
  EXPECT_EQ(PressEnter("  Attack\t"), 4) << "the text is trimmed";
  EXPECT_EQ(PressEnter("Attack"), 4);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"No more entries."});
}

// Backwards, by the same rules: the previous match before the current row, wrapping past the
// first row, and its own "No more entries" on the only match.
TEST_F(MainFormSearchTest, SearchPreviousFindsTheMatchBeforeWrappingAround) {
  Start({{1, "attack now"}, {2, "wait"}, {3, "no attack"}, {4, "Attack!"}, {5, "rest"}});
  auto Previous = [this](const std::string& Text) {
    Search.Value = Text;
    Form->SearchPrevious();
    return Form->mtMsg.RecNo();
  };
  Form->mtMsg.SetRecNo(2);
  EXPECT_EQ(Previous("attack"), 1);
  EXPECT_EQ(Status.Message(), "");
  EXPECT_EQ(Previous("attack"), 3) << "wraps past the first row; 'Attack!' differs in case";
  EXPECT_EQ(Status.Message(), SearchWrappedToLast);
  EXPECT_EQ(Previous("attack"), 1);
  EXPECT_EQ(Status.Message(), "");
  EXPECT_TRUE(App.Messages.empty());
  EXPECT_TRUE(TakeDialogs().empty());
  Form->mtMsg.SetRecNo(5);
  Port.Answers = {AnswerYes};
  EXPECT_EQ(Previous("rest"), 5);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"No more entries."});
  EXPECT_EQ(Previous("retreat"), 5);
  EXPECT_EQ(App.Messages, std::vector<std::string>{"Not found"});
  EXPECT_EQ(Grid.Selected.size(), 4u) << "every match shown in the Message column";
}

// Short and long search texts are looked for in different ways; both find a text anywhere in a
// message, and neither finds one that differs in its last byte.
TEST_F(MainFormSearchTest, SearchTextsOfEveryLengthFindTheirRowAndOnlyIt) {
  std::string Long;
  for (int I = 0; Long.size() < 300; ++I) Long += "word" + std::to_string(I) + " ";
  Long += "fin";
  Start({{1, "start"}, {2, "x" + Long + "y"}, {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}, {4, "end"}});
  for (size_t Length : {1u, 2u, 63u, 64u, 65u, 200u, 300u}) {
    const std::string Wanted = Long.substr(Long.size() - Length);
    Form->mtMsg.SetRecNo(1);
    EXPECT_EQ(PressEnter(Wanted), 2) << Length;
    std::string Miss = Wanted;
    Miss.back() = '#';
    Form->mtMsg.SetRecNo(1);
    App.Messages.clear();
    EXPECT_EQ(PressEnter(Miss), 1) << Length;
    EXPECT_EQ(App.Messages, std::vector<std::string>{"Not found"}) << Length;
  }
  // A needle whose first byte recurs before its place in the text.
  Form->mtMsg.SetRecNo(1);
  EXPECT_EQ(PressEnter("aaab"), 3);
}

// A match is shown in the Message column whichever column the user was in, the only match too;
// a search that finds nothing leaves the grid's column alone.
TEST_F(MainFormSearchTest, TheMatchIsShownInTheMessageColumn) {
  Start({{1, "attack now"}, {2, "wait"}});
  Form->mtMsg.SetRecNo(2);
  EXPECT_EQ(PressEnter("attack"), 1);
  EXPECT_EQ(Grid.Selected, std::vector<std::string>{"Message"});
  Port.Answers = {AnswerYes};
  EXPECT_EQ(PressEnter("attack"), 1);
  EXPECT_EQ(Grid.Selected, (std::vector<std::string>{"Message", "Message"}));
  Grid.Selected.clear();
  EXPECT_EQ(PressEnter("retreat"), 1);
  EXPECT_TRUE(Grid.Selected.empty());
}

TEST_F(MainFormSearchTest, NotFoundLeavesTheCursorAndUsesTheSimpleMessageBox) {
  Start({{1, "one"}, {2, "two"}});
  Form->mtMsg.SetRecNo(2);
  EXPECT_EQ(PressEnter("three"), 2);
  EXPECT_EQ(App.Messages, std::vector<std::string>{"Not found"});
}

TEST_F(MainFormSearchTest, StartsWithTheCurrentRowWhenItDoesNotMatch) {
  Start({{1, "x"}, {2, "y"}, {3, "x"}});
  Form->mtMsg.SetRecNo(2);
  EXPECT_EQ(PressEnter("x"), 3);
}

TEST_F(MainFormSearchTest, TheInitialSingleSpaceAndOtherKeysDoNothing) {
  Start({{1, "a b"}, {2, "a b"}});
  EXPECT_EQ(Search.Value, " ");
  EXPECT_EQ(PressEnter(" "), 1);
  Search.Value = "b";
  int Key = 'B';
  Form->edtSearchKeyDown(Key);
  EXPECT_EQ(Form->mtMsg.RecNo(), 1);
  EXPECT_TRUE(App.Messages.empty());
}

TEST_F(MainFormSearchTest, AnEmptyTableSaysNotFound) {
  Start({});
  PressEnter("x");
  EXPECT_EQ(App.Messages, std::vector<std::string>{"Not found"});
}

TEST_F(MainFormSearchTest, APendingChangeIsPostedFirst) {
  Start({{1, "one"}, {2, "two"}});
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("found here");
  Port.Answers = {AnswerYes};
  EXPECT_EQ(PressEnter("found"), 1);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"No more entries."})
      << "the posted row is the only match";
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse);
  EXPECT_TRUE(Form->Modified());
}

}  // namespace
}  // namespace vellum
