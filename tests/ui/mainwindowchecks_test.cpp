// The message checks in the real window: the row indicator's marks and their tooltips, F9 and
// Shift+F9, View > Rows with findings, the status bar's counts and Update's question.
#include <QAction>
#include <QHeaderView>

#include "mainwindowfixture.h"
#include "ui/commands.h"

namespace vellum {
namespace {

using test::ColMessage;

class MainWindowChecksTest : public test::MainWindowTest {
 protected:
  // Opens the window on a file of one record a text, IDs 1, 2, ... in turn.
  void OpenWith(const std::vector<std::string>& Texts) {
    std::vector<TMsg> Msgs(Texts.size());
    for (size_t I = 0; I < Texts.size(); ++I) {
      Msgs[I].ID = static_cast<int32_t>(I + 1);
      Msgs[I].Message = Texts[I];
      Msgs[I].Group = 1;
      Msgs[I].ColorBytes = 0xFFFFFF;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(DefaultMsgFileName);
    Window = std::make_unique<TMainWindow>(&Services, DefaultMsgFileName);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  QVariant Indicator(int Row, int Role) {
    return Grid().Model().headerData(Row, Qt::Vertical, Role);
  }
  QString Mark(int Row) { return Indicator(Row, Qt::DisplayRole).toString(); }
  QColor MarkColor(int Row) { return Indicator(Row, Qt::ForegroundRole).value<QBrush>().color(); }
  QString StatusText(TStatusSection Section) { return Window->StatusSection(Section)->text(); }
  int CurrentId() { return Form().mtMsgID->AsInteger(); }
};

// A row with a finding shows a mark in the row indicator, an error unlike a warning in shape
// and colour, and the indicator's tooltip lists the row's findings. The cursor's row keeps its
// own mark, in the colour of its findings.
TEST_F(MainWindowChecksTest, RowsWithFindingsAreMarkedInTheRowIndicator) {
  OpenWith({"Clean", "Blank ", "Bell\x07inside", "Tab\tand\x07"});
  ClickCell(0, ColMessage);
  EXPECT_EQ(Mark(0), QString::fromUtf16(TqzDBGridEhModel::BrowseMark));
  EXPECT_FALSE(Indicator(0, Qt::ForegroundRole).isValid()) << "a clean row has no colour";
  EXPECT_FALSE(Indicator(0, Qt::ToolTipRole).isValid());
  EXPECT_EQ(Mark(1), QStringLiteral("\u25CF"));
  EXPECT_EQ(Mark(2), QStringLiteral("\u25B2"));
  EXPECT_NE(Mark(1), Mark(2));
  EXPECT_NE(MarkColor(1), MarkColor(2));
  EXPECT_EQ(MarkColor(1), MarkColor(3)) << "both errors";
  EXPECT_EQ(Indicator(2, Qt::ToolTipRole).toString(),
            "warning (blanks): control character 0x07 at character 5");
  EXPECT_TRUE(
      Indicator(1, Qt::ToolTipRole).toString().startsWith("error (blanks): a space at the end"));

  // The cursor's row: its own mark, the colour of its finding.
  ClickCell(1, ColMessage);
  EXPECT_EQ(Mark(1), QString::fromUtf16(TqzDBGridEhModel::BrowseMark));
  EXPECT_EQ(MarkColor(1), MarkColor(3));
  EXPECT_EQ(StatusText(TStatusSection::ssFindings), "2 errors, 1 warning");

  // An edit that mends a row takes its mark away when it is posted; one that breaks a row
  // gives it one.
  TypeInto(1, ColMessage, "No blank");
  ClickCell(0, ColMessage);
  EXPECT_EQ(Mark(1), "");
  TypeInto(0, ColMessage, " Clean");
  ClickCell(2, ColMessage);
  EXPECT_EQ(Mark(0), QStringLiteral("\u25CF"));
  EXPECT_EQ(StatusText(TStatusSection::ssFindings), "2 errors, 1 warning");
  EXPECT_TRUE(Driver.Seen().empty()) << "a finding never stops a post";
}

// F9 and Shift+F9 go to the next and previous rows with findings, wrapping around and saying
// so in the status bar.
TEST_F(MainWindowChecksTest, F9AndShiftF9GoFromFindingToFinding) {
  OpenWith({"Clean", "Blank ", "Clean", "Bell\x07", "Clean"});
  ClickCell(2, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_F9);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(Grid().currentIndex().row(), 3) << "the grid follows";
  EXPECT_TRUE(StatusText(TStatusSection::ssMessage).startsWith("ID 4: error (blanks)"));
  QTest::keyClick(&Grid(), Qt::Key_F9);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(StatusText(TStatusSection::ssMessage), FindingWrappedToFirst);
  QTest::keyClick(&Grid(), Qt::Key_F9, Qt::ShiftModifier);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(StatusText(TStatusSection::ssMessage), FindingWrappedToLast);
  EXPECT_TRUE(Driver.Seen().empty());
}

// View > Rows with findings shows only those rows, and the grid moves among them; switched off,
// every row shows again.
TEST_F(MainWindowChecksTest, RowsWithFindingsShowsOnlyThoseRows) {
  OpenWith({"Clean", "Blank ", "Clean", "Bell\x07", "Clean"});
  QAction* Switch = Window->Action("actRowsWithFindings");
  ASSERT_NE(Switch, nullptr);
  EXPECT_TRUE(Switch->isCheckable());
  EXPECT_FALSE(Switch->isChecked());
  ClickCell(3, ColMessage);
  Switch->trigger();
  EXPECT_TRUE(Switch->isChecked());
  ASSERT_EQ(Grid().Model().rowCount(), 2);
  EXPECT_EQ(Cell(0, ColMessage), "Blank ");
  EXPECT_EQ(Cell(1, ColMessage), "Bell\x07");
  EXPECT_EQ(Mark(0), QStringLiteral("\u25CF"));
  EXPECT_EQ(CurrentId(), 4) << "the current row stays while it shows";
  EXPECT_EQ(Grid().currentIndex().row(), 1);
  ClickCell(0, ColMessage);
  EXPECT_EQ(CurrentId(), 2);

  // A row mended stays, so that the user sees what was done.
  TypeInto(0, ColMessage, "Blank");
  ClickCell(1, ColMessage);
  EXPECT_EQ(Grid().Model().rowCount(), 2);
  EXPECT_EQ(Cell(0, ColMessage), "Blank");
  EXPECT_EQ(Mark(0), "");

  Switch->trigger();
  EXPECT_FALSE(Switch->isChecked());
  EXPECT_EQ(Grid().Model().rowCount(), 5);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(Grid().currentIndex().row(), 3);
  EXPECT_TRUE(Driver.Seen().empty());
}

// Update with errors asks once, naming how many messages and the first ID, "Нет" the default;
// on "Нет" no save dialog follows.
TEST_F(MainWindowChecksTest, UpdateAsksBeforeSavingMessagesWithErrors) {
  OpenWith({"$s1 has obtained $s2.", "Fine", "Blank "});
  TypeInto(0, ColMessage, "has obtained $s2.");
  ClickCell(1, ColMessage);
  EXPECT_TRUE(Indicator(0, Qt::ToolTipRole).toString().contains("missing $s1"));
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  QTest::mouseClick(Window->btnUpdate, Qt::LeftButton);
  EXPECT_EQ(Asked, "2 messages have errors (first ID 1): save anyway?");
  ASSERT_EQ(Driver.Seen().size(), 1u) << "no save dialog";
  EXPECT_TRUE(Form().Modified());
}

}  // namespace
}  // namespace vellum
