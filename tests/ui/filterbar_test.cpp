// The filter bar in the real window: Ctrl+L shows it, the grid and the status bar follow its
// text, a text that does not compile is named in red and changes nothing, Esc clears it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "mainwindowfixture.h"

namespace vellum {
namespace {

class FilterBarTest : public test::MainWindowTest {
 protected:
  int GridRows() { return Grid().Model().rowCount(); }
  // The ID in the grid's current row.
  QString CurrentId() { return Cell(Grid().Model().CurrentRow(), test::ColID); }
  QString RowsText() { return Window->StatusSection(TStatusSection::ssRows)->text(); }
  void Type(const QString& Text) {
    Window->edtFilter->selectAll();
    QTest::keyClicks(Window->edtFilter, Text);
  }
};

TEST_F(FilterBarTest, CtrlLShowsTheBarItsTextFiltersTheRowsAndEscClearsIt) {
  Open();
  EXPECT_FALSE(Window->FilterBar->isVisible()) << "hidden until asked for";
  ClickCell(0, test::ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(Window->FilterBar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Window->edtFilter);

  // Plain text ignores case; "Second line" has no "message".
  Type("MESSAGE");
  EXPECT_EQ(GridRows(), 3);
  EXPECT_EQ(RowsText(), "3 of 4 rows");
  Type("= Group = 2");
  EXPECT_EQ(GridRows(), 2);
  EXPECT_EQ(RowsText(), "2 of 4 rows");
  EXPECT_EQ(Window->lblFilter->text(), "2 of 4 rows");

  // A text that does not compile (pasted whole): red, with the place, and the rows as they
  // were.
  Window->edtFilter->setText("= Group = AND 1");
  EXPECT_EQ(Window->lblFilter->text().left(16), "At character 11:")
      << Window->lblFilter->text().toStdString();
  EXPECT_NE(Window->lblFilter->styleSheet().indexOf("red"), -1);
  EXPECT_EQ(GridRows(), 2);
  Type("= Group = 1");
  EXPECT_EQ(GridRows(), 2);
  EXPECT_EQ(Window->lblFilter->styleSheet(), "") << "a good text takes the red away";

  QTest::keyClick(Window->edtFilter, Qt::Key_Escape);
  EXPECT_FALSE(Window->FilterBar->isVisible());
  EXPECT_EQ(Window->edtFilter->text(), "");
  EXPECT_EQ(GridRows(), 4);
  EXPECT_EQ(RowsText(), "4 rows");
  EXPECT_TRUE(Driver.Seen().empty()) << "no dialog on the way";
}

// The grid shows the filter's rows in the table's order, and the current row stays on its record
// while the filter keeps it.
TEST_F(FilterBarTest, TheGridShowsTheShownRowsAndTheCurrentRowStays) {
  Open();
  ClickCell(3, test::ColMessage);
  ASSERT_EQ(CurrentId(), "4");
  Window->ShowFilterBar();
  Type("message");
  ASSERT_EQ(GridRows(), 3);
  EXPECT_EQ(Cell(0, test::ColID), "1");
  EXPECT_EQ(Cell(1, test::ColID), "3");
  EXPECT_EQ(Cell(2, test::ColID), "4");
  EXPECT_EQ(CurrentId(), "4");
  Window->edtFilter->setText("= Group = 2");
  ASSERT_EQ(GridRows(), 2);
  EXPECT_EQ(Cell(0, test::ColID), "2");
  EXPECT_EQ(Grid().Model().CurrentRow(), 1);
  EXPECT_EQ(CurrentId(), "4");
  EXPECT_EQ(Window->Form().mtMsgID->AsInteger(), 4);
  Window->edtFilter->clear();
  EXPECT_EQ(GridRows(), 4);
  EXPECT_EQ(CurrentId(), "4");
}

TEST_F(FilterBarTest, RowsTheExpressionCannotDecideAreCountedNotShownAsErrors) {
  Open();
  Window->ShowFilterBar();
  // ID 2 divides by zero.
  Type("= 6 / (ID - 2) > 0");
  EXPECT_EQ(GridRows(), 2) << "IDs 3 and 4";
  EXPECT_NE(Window->lblFilter->text().indexOf("1 row could not be tested"), -1)
      << Window->lblFilter->text().toStdString();
  EXPECT_NE(Window->lblFilter->text().indexOf("the first ID 2"), -1);
  EXPECT_TRUE(Driver.Seen().empty()) << "no error box per row";
}

}  // namespace
}  // namespace vellum
