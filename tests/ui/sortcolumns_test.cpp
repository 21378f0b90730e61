// Sorting in the real window: a click on a column's title sorts the grid by it and shows the
// arrow, a second click reverses, the current row stays current and in sight, and View > Sort by
// File Order gives the file's order back.
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "mainwindowfixture.h"

namespace vellum {
namespace {

class SortColumnsTest : public test::MainWindowTest {
 protected:
  QHeaderView& Header() { return *Grid().horizontalHeader(); }
  void ClickTitle(int Column) {
    const int X = Header().sectionViewportPosition(Column) + Header().sectionSize(Column) / 2;
    QTest::mouseClick(Header().viewport(), Qt::LeftButton, {}, QPoint(X, Header().height() / 2));
  }
  QStringList Column(int Col) {
    QStringList Texts;
    for (int Row = 0; Row < Grid().Model().rowCount(); ++Row) Texts << Cell(Row, Col);
    return Texts;
  }
  QString CurrentId() { return Cell(Grid().Model().CurrentRow(), test::ColID); }
};

TEST_F(SortColumnsTest, TitleClicksSortShowTheArrowAndKeepTheCurrentRow) {
  Open();
  EXPECT_TRUE(Header().isSortIndicatorShown()) << "the rows start in order of ID";
  EXPECT_EQ(Header().sortIndicatorSection(), test::ColID);
  ClickCell(1, test::ColMessage);  // "Second line"
  ASSERT_EQ(CurrentId(), "2");

  ClickTitle(test::ColMessage);
  EXPECT_EQ(Column(test::ColMessage),
            QStringList({"First message", "Fourth message", "Second line", "Third message"}));
  EXPECT_EQ(Header().sortIndicatorSection(), test::ColMessage);
  EXPECT_EQ(Header().sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(CurrentId(), "2");
  EXPECT_EQ(Grid().currentIndex().row(), 2);

  ClickTitle(test::ColMessage);
  EXPECT_EQ(Column(test::ColID), QStringList({"3", "2", "4", "1"}));
  EXPECT_EQ(Header().sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(CurrentId(), "2");

  ClickTitle(test::ColGroup);  // groups 1, 2, 1, 2: then by ID
  EXPECT_EQ(Column(test::ColID), QStringList({"1", "3", "2", "4"}));
  EXPECT_EQ(Header().sortIndicatorSection(), test::ColGroup);
  EXPECT_EQ(Header().sortIndicatorOrder(), Qt::AscendingOrder);

  QAction* FileOrder = Window->Action("actSortByFileOrder");
  ASSERT_NE(FileOrder, nullptr);
  EXPECT_FALSE(FileOrder->isChecked());
  FileOrder->trigger();
  EXPECT_EQ(Column(test::ColID), QStringList({"1", "2", "3", "4"}));
  EXPECT_FALSE(Header().isSortIndicatorShown());
  EXPECT_TRUE(FileOrder->isChecked());
  EXPECT_EQ(CurrentId(), "2");
  EXPECT_TRUE(Driver.Seen().empty()) << "no dialog on the way";
}

// On more rows than the grid shows, the current row is in sight after the sort moves it.
TEST_F(SortColumnsTest, TheCurrentRowIsInSightAfterTheSort) {
  std::vector<TMsg> Msgs(200);
  for (int I = 0; I < 200; ++I) {
    Msgs[I].ID = I + 1;
    Msgs[I].Message = I == 0 ? "zulu" : "message " + std::to_string(100 + I);  // the first last
    Msgs[I].Group = 1;
  }
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  S.SaveToFile(DefaultMsgFileName);
  Window = std::make_unique<TMainWindow>(&Services, DefaultMsgFileName);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ClickCell(0, test::ColMessage);
  ASSERT_EQ(CurrentId(), "1");
  ClickTitle(test::ColMessage);
  EXPECT_EQ(CurrentId(), "1");
  EXPECT_EQ(Grid().currentIndex().row(), 199);
  QApplication::processEvents();
  EXPECT_TRUE(Grid().viewport()->rect().intersects(Grid().visualRect(Grid().currentIndex())))
      << "the current row scrolled into sight";
}

}  // namespace
}  // namespace vellum
