// Many rows at once in the real window: the selection of rows by mouse and keys, kept by record
// through a new order and a filter; Set Group and Set Colour with undo; Ctrl+C and Ctrl+V of
// export lines; the Find and Replace dialog's preview, refusals and apply with undo.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

#include "app/msgexport.h"
#include "mainwindowfixture.h"
#include "ui/replacedialog.h"

namespace vellum {
namespace {

using test::ColGroup;
using test::ColID;
using test::ColMessage;
using test::MainWindowTest;
using test::TModalDriver;

class MainWindowRowsTest : public MainWindowTest {
 protected:
  // The IDs of the selected rows, ascending, whatever the order or the filter.
  std::vector<int> SelectedIds() {
    std::vector<int> Ids;
    TMemTable& T = Form().mtMsg;
    for (const int32_t Record : Grid().Model().SelectedRecords()) {
      Variant V;
      T.GetRecordValue(T.RecNoOfRecordId(Record), "ID", V);
      Ids.push_back(VarToInt(V));
    }
    std::sort(Ids.begin(), Ids.end());
    return Ids;
  }
  // The grid's row showing ID, -1 when none does.
  int RowOf(int Id) {
    for (int Row = 0; Row < Grid().Model().rowCount(); ++Row)
      if (Cell(Row, ColID) == QString::number(Id)) return Row;
    return -1;
  }
  void ClickWith(int Row, Qt::KeyboardModifiers Mods) {
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Mods,
                      Grid().visualRect(Index(Row, ColMessage)).center());
  }
  void Trigger(const char* Name) {
    QAction* A = Window->Action(Name);
    ASSERT_NE(A, nullptr) << Name;
    A->trigger();
  }
  QString StatusMessage() { return Window->StatusSection(TStatusSection::ssMessage)->text(); }
  // A step that types Text into the one-line question and confirms it.
  static TModalDriver::TStep AnswerQuery(const QString& Text) {
    return [Text](QWidget* W) {
      auto* Query = qobject_cast<QInputDialog*>(W);
      ASSERT_NE(Query, nullptr) << W->objectName().toStdString();
      EXPECT_EQ(Query->objectName(), "GroupQuery");
      Query->setTextValue(Text);
      Query->accept();
    };
  }
};

TEST_F(MainWindowRowsTest, ClicksAndKeysMakeASelectionOfRows) {
  Open();
  ClickCell(0, ColMessage);
  EXPECT_TRUE(SelectedIds().empty()) << "a plain click selects no rows";
  ClickWith(2, Qt::ControlModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 3})) << "the current row counts at the first";
  EXPECT_TRUE(Grid().Model().RowSelected(0));
  EXPECT_FALSE(Grid().Model().RowSelected(1));
  ClickWith(0, Qt::ControlModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{3})) << "Ctrl+click takes a row out";

  ClickCell(1, ColMessage);
  ClickWith(3, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3, 4})) << "from the last click to this one";
  EXPECT_EQ(Form().mtMsgID->AsInteger(), 4) << "the row clicked is current";
  ClickWith(2, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3})) << "a new range from the same anchor";

  QTest::keyClick(&Grid(), Qt::Key_Down);
  EXPECT_TRUE(SelectedIds().empty()) << "a plain move leaves no row selected";
  ClickCell(1, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&Grid(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3, 4}));
  QTest::keyClick(&Grid(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{2, 3}));

  QTest::keyClick(&Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MainWindowRowsTest, TheSelectionStaysWithItsRecordsThroughAnOrderAndAFilter) {
  Open();
  ClickCell(0, ColMessage);
  ClickWith(1, Qt::ControlModifier);  // IDs 1 and 2
  // By message: First, Fourth, Second, Third.
  Form().mtMsg.SetIndexFieldNames("Message");
  ASSERT_EQ(Cell(1, ColID), "4");
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Grid().Model().RowSelected(RowOf(1)));
  EXPECT_TRUE(Grid().Model().RowSelected(RowOf(2)));
  EXPECT_FALSE(Grid().Model().RowSelected(RowOf(4)));

  // A filter hides ID 2: it stays selected but is not acted on.
  Form().SetFilterBarText("=ID <> 2");
  EXPECT_EQ(RowOf(2), -1);
  Driver.Then(AnswerQuery("2"));
  Trigger("actSetGroup");
  Form().SetFilterBarText("");
  Form().mtMsg.SetIndexFieldNames("ID");
  EXPECT_EQ(Cell(0, ColGroup), "2") << "ID 1, shown and selected";
  EXPECT_EQ(Cell(1, ColGroup), "2") << "ID 2 had group 2 already";
  EXPECT_EQ(Cell(2, ColGroup), "1") << "ID 3, not selected";
  EXPECT_EQ(Form().UndoCaption(), "Undo group of 1 row");
  EXPECT_EQ(SelectedIds(), (std::vector<int>{1, 2})) << "the hidden row is selected again";
}

TEST_F(MainWindowRowsTest, SetGroupAndSetColourChangeTheSelectedRowsAsOneStep) {
  Open();
  ClickCell(1, ColMessage);
  ClickWith(3, Qt::ShiftModifier);  // IDs 2, 3, 4
  Driver.Then(AnswerQuery("1"));
  Trigger("actSetGroup");
  EXPECT_EQ(Cell(2, ColGroup), "1");
  EXPECT_EQ(Cell(3, ColGroup), "1");
  EXPECT_EQ(StatusMessage(), "Group 1 given to 3 rows");

  // A group the file lacks: the error box says why, nothing changes.
  QString Error;
  Driver.Then(AnswerQuery("9")).Then(Answer("ОК", &Error));
  Trigger("actSetGroup");
  EXPECT_TRUE(Error.contains("no group 9")) << Error.toStdString();
  EXPECT_EQ(Form().UndoCaption(), "Undo group of 2 rows");

  // The colour dialog of the Color column, preset to the current row's colour.
  QColor Preset;
  Driver.Then([&](QWidget* W) {
    auto* Picker = qobject_cast<QColorDialog*>(W);
    ASSERT_NE(Picker, nullptr);
    Preset = Picker->currentColor();
    Picker->setCurrentColor(QColor(0x20, 0xE0, 0x40));
    Picker->accept();
  });
  Trigger("actSetColour");
  EXPECT_EQ(Preset, QColor(255, 255, 255));
  EXPECT_EQ(Cell(0, test::ColColor), "#FFFFFF");
  for (int Row = 1; Row <= 3; ++Row) EXPECT_EQ(Cell(Row, test::ColColor), "#40E020") << Row;
  EXPECT_EQ(Form().UndoCaption(), "Undo colour of 3 rows");

  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(1, test::ColColor), "#FFFFFF");
  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(1, ColGroup), "2");
  EXPECT_EQ(Cell(3, ColGroup), "2");
  EXPECT_EQ(Cell(2, ColGroup), "1");
  EXPECT_FALSE(Form().Modified());
}

TEST_F(MainWindowRowsTest, CtrlCCopiesRowsAsExportLinesAndCtrlVPastesThemBack) {
  Open();
  ClickCell(0, ColMessage);
  QApplication::clipboard()->clear();
  QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "First message") << "one cell: its text";

  ClickWith(2, Qt::ControlModifier);
  QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
  const QString Header = QString::fromLatin1(msgexport::Header);
  EXPECT_EQ(QApplication::clipboard()->text(),
            Header + "\r\n1\t1\tFirst message\t#FFFFFF\tFF\tFF\tFF\t1\r\n" +
                "3\t1\tThird message\t#FFFFFF\tFF\tFF\tFF\t1\r\n");

  // Edited elsewhere: ID 3's text and ID 1's colour (red), and a line of an ID the file lacks.
  QApplication::clipboard()->setText(Header + "\n1\t1\tFirst message\t#0000FF\t00\t00\tFF\t1\n" +
                                     "3\t1\tThird, changed\t#FFFFFF\tFF\tFF\tFF\t1\n" +
                                     "42\t1\tnobody\t#FFFFFF\tFF\tFF\tFF\t1\n");
  QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Cell(2, ColMessage), "Third, changed");
  EXPECT_EQ(Cell(0, test::ColColor), "#0000FF");
  EXPECT_EQ(StatusMessage(), "Pasted 3 lines: 2 rows changed, 1 line without a row");

  // Not lines of the export: refused, naming the line, nothing changed.
  QString Error;
  Driver.Then(ErrorBox(&Error));
  QApplication::clipboard()->setText("just some words");
  QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(Error.contains("Line 1 of the pasted text")) << Error.toStdString();
  EXPECT_EQ(Form().UndoCaption(), "Undo paste of 2 rows");
  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(2, ColMessage), "Third message");
  EXPECT_FALSE(Form().Modified());
}

// The dialog: typed options, a preview of every row with the changed words marked, the refused
// rows with the reason, a question before leaving them out, and one undo step.
TEST_F(MainWindowRowsTest, TheReplaceDialogPreviewsRefusesAndAppliesAsOneStep) {
  Open();
  int Previewed = 0, Refused = 0;
  QString ChangedWords, Reason;
  Driver.Then([&](QWidget* W) {
    auto* D = qobject_cast<TReplaceDialog*>(W);
    ASSERT_NE(D, nullptr) << W->objectName().toStdString();
    EXPECT_TRUE(D->chkMatchCase->isChecked()) << "on at first";
    D->chkRegex->setChecked(true);
    D->edtFind->setText(QStringLiteral("(\\w+) message"));
    D->edtReplacement->setText(QStringLiteral("$1 note") + QString(1020, 'x'));
    QTest::mouseClick(D->btnReplaceAll, Qt::LeftButton);
    EXPECT_FALSE(D->btnApply->isEnabled()) << "every row refused";
    EXPECT_EQ(D->tblRefused->rowCount(), 3);
    Reason = D->tblRefused->item(0, 2)->text();

    D->edtReplacement->setText(QStringLiteral("$1 note"));
    EXPECT_EQ(D->tblRefused->rowCount(), 0) << "a change forgets the preview";
    // "Fourth message" is too long with the replacement's extra text; the others are taken.
    D->edtFind->setText(QStringLiteral("(F\\w+|Third) message"));
    D->edtReplacement->setText(QStringLiteral("$1 note"));
    QTest::mouseClick(D->btnReplaceAll, Qt::LeftButton);
    Previewed = D->tblPreview->rowCount();
    Refused = D->tblRefused->rowCount();
    if (Previewed > 0) ChangedWords = D->tblPreview->item(0, 3)->text();
    EXPECT_TRUE(D->btnApply->isEnabled());
    QTest::mouseClick(D->btnApply, Qt::LeftButton);
  });
  Trigger("actReplace");
  EXPECT_TRUE(Reason.contains("1,024") || Reason.contains("1024")) << Reason.toStdString();
  EXPECT_EQ(Previewed, 3);
  EXPECT_EQ(Refused, 0);
  EXPECT_EQ(ChangedWords, "First [-message-]{+note+}");
  EXPECT_EQ(Cell(0, ColMessage), "First note");
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_EQ(Cell(3, ColMessage), "Fourth note");
  EXPECT_EQ(Form().UndoCaption(), "Undo replace in 3 rows");
  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(0, ColMessage), "First message");
  EXPECT_EQ(Cell(3, ColMessage), "Fourth message");
  EXPECT_FALSE(Form().Modified());
}

TEST_F(MainWindowRowsTest, RefusedRowsAreAskedAboutAndABadPatternIsNamedInTheDialog) {
  Open();
  QString Error, Declined, Agreed;
  int Refused = -1, Taken = -1;
  bool OpenAfterNo = false;
  Driver.Then([&](QWidget* W) {
    auto* D = qobject_cast<TReplaceDialog*>(W);
    ASSERT_NE(D, nullptr);
    D->chkRegex->setChecked(true);
    D->edtFind->setText(QStringLiteral("x*"));
    QTest::mouseClick(D->btnReplaceAll, Qt::LeftButton);
    Error = D->lblError->text();
    EXPECT_FALSE(D->btnApply->isEnabled());
    // "Second line" would pass the limit; the three messages are taken.
    D->edtFind->setText(QStringLiteral("(line)|(message)"));
    D->edtReplacement->setText(QStringLiteral("$2 note") + QStringLiteral("$1").repeated(300));
    QTest::mouseClick(D->btnReplaceAll, Qt::LeftButton);
    EXPECT_TRUE(D->lblError->isHidden());
    Refused = D->tblRefused->rowCount();
    Taken = D->tblPreview->rowCount();
    QTest::mouseClick(D->btnApply, Qt::LeftButton);  // "Нет"
    OpenAfterNo = D->isVisible();
    QTest::mouseClick(D->btnApply, Qt::LeftButton);  // "Да"
  });
  Driver.Then(Answer("Нет", &Declined)).Then(Answer("Да", &Agreed));
  Trigger("actReplace");
  EXPECT_TRUE(Error.contains("empty text")) << Error.toStdString();
  EXPECT_EQ(Refused, 1);
  EXPECT_EQ(Taken, 3);
  EXPECT_TRUE(OpenAfterNo) << "declined: the dialog stays for another try";
  EXPECT_EQ(Declined, "1 row is refused. Replace in the other 3 rows without them?");
  EXPECT_EQ(Cell(0, ColMessage), "First message note");
  EXPECT_EQ(Cell(1, ColMessage), "Second line") << "the refused row keeps its text";
  EXPECT_EQ(Form().UndoCaption(), "Undo replace in 3 rows");
}

}  // namespace
}  // namespace vellum
