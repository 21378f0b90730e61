// The compare in the real window: the Reference column, the tinted ID cells and their tooltips,
// the status bar's counts, F8 and Shift+F8, Take Reference with Undo, and closing the reference.
#include <QAction>
#include <QBrush>
#include <QListWidget>
#include <QPushButton>

#include "app/msgfile.h"
#include "mainwindowfixture.h"
#include "ui/qtconvert.h"

namespace vellum {
namespace {

constexpr int ColReference = 3;

using test::ColGroup;
using test::ColID;
using test::ColMessage;

class MainWindowCompareTest : public test::MainWindowTest {
 protected:
  // The window's file (IDs 1 to 4, "First message", "Second line", "Third message", "Fourth
  // message") beside a reference where ID 2 is reworded, ID 3 has colour 0x0000FF and ID 4 is
  // missing, and ID 9 is one the table lacks.
  void OpenAndCompare() {
    Open();
    std::vector<TMsg> Msgs(4);
    const char* Texts[] = {"First message", "Second line, reworded", "Third message", "Ninth"};
    const int32_t Ids[] = {1, 2, 3, 9};
    for (int I = 0; I < 4; ++I) {
      Msgs[I].ID = Ids[I];
      Msgs[I].Message = Texts[I];
      Msgs[I].Group = I % 2 + 1;
      Msgs[I].ColorBytes = I == 2 ? 0xFF0000 : 0xFFFFFF;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile("ref.dat");
    Driver.Then(ChooseFile("ref.dat"));
    Window->Action("actCompareWith")->trigger();
    // The window is active again once the dialog is gone, as on a desktop.
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Grid().setFocus();
  }
  QString StatusText(TStatusSection Section) { return Window->StatusSection(Section)->text(); }
  QColor Background(int Row, int Column) {
    return Grid().Model().data(Index(Row, Column), Qt::BackgroundRole).value<QBrush>().color();
  }
  int CurrentId() { return Form().mtMsgID->AsInteger(); }
};

// The Reference column shows the reference's messages beside the table's, empty for the row
// the reference lacks; the ID cells of the rows that differ are tinted, their tooltips naming
// what differs, and the status bar counts them.
TEST_F(MainWindowCompareTest, TheReferenceColumnAndTheMarksShowWhatDiffers) {
  OpenAndCompare();
  ASSERT_TRUE(Form().HasReference());
  ASSERT_EQ(Grid().Model().columnCount(), 5);
  EXPECT_EQ(Grid().Model().headerData(ColReference, Qt::Horizontal).toString(), "Reference");
  EXPECT_EQ(Cell(1, ColReference), "Second line, reworded");
  EXPECT_EQ(Cell(0, ColReference), "First message");
  EXPECT_EQ(Cell(3, ColReference), "");
  EXPECT_FALSE(Grid().Model().flags(Index(0, ColReference)) & Qt::ItemIsEditable);
  EXPECT_EQ(Cell(4 - 1, ColMessage), "Fourth message");

  EXPECT_FALSE(Grid().Model().data(Index(0, ColID), Qt::BackgroundRole).isValid())
      << "a row that is the same is not tinted";
  EXPECT_EQ(Background(1, ColID), ToQColor(ChangedRowBackground));
  EXPECT_EQ(Background(2, ColID), ToQColor(ChangedRowBackground));
  EXPECT_EQ(Background(3, ColID), ToQColor(NewRowBackground));
  EXPECT_EQ(Background(3, ColReference), ToQColor(NewRowBackground));
  EXPECT_TRUE(Cell(1, ColID, Qt::ToolTipRole).startsWith("Differs from the reference in Message"));
  EXPECT_TRUE(Cell(2, ColID, Qt::ToolTipRole).startsWith("Differs from the reference in Color"));
  EXPECT_TRUE(Cell(3, ColID, Qt::ToolTipRole).startsWith("New:"));
  EXPECT_EQ(StatusText(TStatusSection::ssCompare),
            "Against the reference: 2 changed, 1 new, 1 missing");

  // An edit that gives the row the reference's text takes its mark away.
  TypeInto(1, ColMessage, "Second line, reworded");
  ClickCell(0, ColMessage);
  EXPECT_FALSE(Grid().Model().data(Index(1, ColID), Qt::BackgroundRole).isValid());
  EXPECT_EQ(StatusText(TStatusSection::ssCompare),
            "Against the reference: 1 changed, 1 new, 1 missing");

  // Closed, the column gives its width back to the messages and the marks go.
  const int Widths = Grid().columnWidth(ColMessage) + Grid().columnWidth(ColReference);
  Window->Action("actCloseReference")->trigger();
  EXPECT_FALSE(Form().HasReference());
  EXPECT_EQ(Grid().Model().columnCount(), 4);
  EXPECT_EQ(Grid().columnWidth(ColMessage), Widths);
  EXPECT_FALSE(Grid().Model().data(Index(2, ColID), Qt::BackgroundRole).isValid());
  EXPECT_EQ(StatusText(TStatusSection::ssCompare), "");
  EXPECT_FALSE(Window->Action("actCloseReference")->isEnabled());
  EXPECT_FALSE(Window->Action("actTakeReference")->isEnabled());
}

// F8 and Shift+F8 go from difference to difference, the grid following, wrapping around.
TEST_F(MainWindowCompareTest, F8AndShiftF8GoFromDifferenceToDifference) {
  OpenAndCompare();
  ClickCell(0, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_F8);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(Grid().currentIndex().row(), 1) << "the grid follows";
  EXPECT_EQ(StatusText(TStatusSection::ssMessage), "ID 2: Differs from the reference in Message");
  QTest::keyClick(&Grid(), Qt::Key_F8);
  QTest::keyClick(&Grid(), Qt::Key_F8);
  EXPECT_EQ(CurrentId(), 4);
  QTest::keyClick(&Grid(), Qt::Key_F8);
  EXPECT_EQ(CurrentId(), 2);
  EXPECT_EQ(StatusText(TStatusSection::ssMessage), DifferenceWrappedToFirst);
  QTest::keyClick(&Grid(), Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(CurrentId(), 4);
  EXPECT_EQ(StatusText(TStatusSection::ssMessage), DifferenceWrappedToLast);
  EXPECT_TRUE(Driver.Seen().size() == 1) << "only the file dialog";
}

// Take Reference puts the reference's message, group and colour into the current row, one step
// that Undo takes back.
TEST_F(MainWindowCompareTest, TakeReferenceCopiesTheRowAndUndoTakesItBack) {
  OpenAndCompare();
  const std::string Reference = test::ReadFileBytes("ref.dat");
  ClickCell(1, ColGroup);
  Window->Action("actTakeReference")->trigger();
  EXPECT_EQ(Cell(1, ColMessage), "Second line, reworded");
  EXPECT_FALSE(Grid().Model().data(Index(1, ColID), Qt::BackgroundRole).isValid());
  EXPECT_TRUE(Form().Modified());
  EXPECT_EQ(Window->Action("actUndo")->text(), "&Undo taking the reference for ID 2");
  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_EQ(Background(1, ColID), ToQColor(ChangedRowBackground));
  EXPECT_FALSE(Form().Modified());
  EXPECT_EQ(test::ReadFileBytes("ref.dat"), Reference);

  // A row the reference lacks: the reason in the error box, the row as it was.
  QString Error;
  Driver.Then(ErrorBox(&Error));
  ClickCell(3, ColMessage);
  Window->Action("actTakeReference")->trigger();
  EXPECT_TRUE(Error.contains("ID 4 has no record in the reference")) << Error.toStdString();
  EXPECT_EQ(Cell(3, ColMessage), "Fourth message");
}

// Another reference opened over the first: the column shows the new one's texts, not those
// its cells showed before.
TEST_F(MainWindowCompareTest, AnotherReferenceShowsItsOwnTexts) {
  OpenAndCompare();
  EXPECT_EQ(Cell(1, ColReference), "Second line, reworded");
  std::vector<TMsg> Msgs(2);
  Msgs[0].ID = 1;
  Msgs[0].Message = "First, other";
  Msgs[1].ID = 2;
  Msgs[1].Message = "Second, other";
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  S.SaveToFile("other.dat");
  Window->CompareWith("other.dat");
  EXPECT_EQ(Cell(0, ColReference), "First, other");
  EXPECT_EQ(Cell(1, ColReference), "Second, other");
  EXPECT_EQ(Cell(2, ColReference), "");
}

// View > Differences only hides the rows that are the same; a row made the same by Take
// Reference stays; Close reference switches it off and disables it, every row showing again.
TEST_F(MainWindowCompareTest, DifferencesOnlyHidesTheRowsThatAreTheSame) {
  OpenAndCompare();
  QAction* Switch = Window->Action("actDifferencesOnly");
  ASSERT_NE(Switch, nullptr);
  EXPECT_TRUE(Switch->isCheckable());
  EXPECT_TRUE(Switch->isEnabled());
  EXPECT_FALSE(Switch->isChecked());
  ClickCell(2, ColMessage);
  Switch->trigger();
  EXPECT_TRUE(Switch->isChecked());
  ASSERT_EQ(Grid().Model().rowCount(), 3);
  EXPECT_EQ(Cell(0, ColMessage), "Second line");
  EXPECT_EQ(Cell(0, ColReference), "Second line, reworded");
  EXPECT_EQ(Cell(2, ColMessage), "Fourth message");
  EXPECT_EQ(CurrentId(), 3) << "the current row stays while it shows";
  EXPECT_EQ(Grid().currentIndex().row(), 1);
  EXPECT_EQ(StatusText(TStatusSection::ssRows), "3 of 4 rows");

  ClickCell(0, ColMessage);
  Window->Action("actTakeReference")->trigger();
  EXPECT_EQ(Cell(0, ColMessage), "Second line, reworded");
  EXPECT_EQ(Grid().Model().rowCount(), 3) << "a row made the same stays";

  Window->Action("actCloseReference")->trigger();
  EXPECT_FALSE(Switch->isChecked());
  EXPECT_FALSE(Switch->isEnabled());
  EXPECT_EQ(Grid().Model().rowCount(), 4);
  EXPECT_EQ(StatusText(TStatusSection::ssRows), "4 rows");
  EXPECT_TRUE(Driver.Seen().size() == 1) << "only the file dialog";
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

using test::ColID;
using test::ColMessage;
constexpr int ColMergeReference = 3;

class MainWindowMergeTest : public test::MainWindowTest {
 protected:
  // A file of the four records of the window's file with Texts for their messages.
  static void WriteEdition(const std::string& Name, const std::vector<std::string>& Texts) {
    std::vector<TMsg> Msgs(Texts.size());
    for (size_t I = 0; I < Texts.size(); ++I) {
      Msgs[I].ID = static_cast<int32_t>(I + 1);
      Msgs[I].Message = Texts[I];
      Msgs[I].Group = static_cast<int32_t>(I % 2 + 1);
      Msgs[I].ColorBytes = 0xFFFFFF;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(Name);
  }
};

// The merge from the window: BASE and THEIRS chosen in turn, the result in the grid with THEIRS
// as its reference and saved at once under the name the user gives, the conflict listed in the
// dialog and settled with Use mine, which Undo takes back; Save then writes that file, neither
// input.
TEST_F(MainWindowMergeTest, MergeNewEditionListsTheConflictsAndSettlesThem) {
  Open();
  WriteEdition("base.dat", {"First", "Second line", "Third message", "Fourth message"});
  WriteEdition("theirs.dat",
               {"First, theirs", "Second line, theirs", "Third message", "Fourth message"});
  const std::string Loaded = test::ReadFileBytes(DefaultMsgFileName);
  const std::string Theirs = test::ReadFileBytes("theirs.dat");
  Driver.Then(ChooseFile("base.dat")).Then(ChooseFile("theirs.dat")).Then(ChooseFile("merged.dat"));
  Window->Action("actMergeEdition")->trigger();
  QApplication::processEvents();

  EXPECT_EQ(Cell(0, ColMessage), "First, theirs");
  EXPECT_EQ(Cell(1, ColMessage), "Second line, theirs");
  EXPECT_EQ(Cell(1, ColMergeReference), "Second line, theirs") << "THEIRS is the reference";
  EXPECT_EQ(Grid().Model().data(Index(0, ColID), Qt::BackgroundRole).value<QBrush>().color(),
            ToQColor(ConflictRowBackground));
  EXPECT_EQ(Form().FileName().substr(Form().FileName().rfind('/') + 1), "merged.dat");
  EXPECT_FALSE(Window->isWindowModified()) << "saved as soon as it was made";
  EXPECT_FALSE(Window->Action("actUndo")->isEnabled());
  TMergeConflictsDialog* Dialog = Window->MergeConflictsDialog();
  ASSERT_NE(Dialog, nullptr);
  EXPECT_TRUE(Dialog->isVisible());
  ASSERT_EQ(Dialog->lstConflicts->count(), 1);
  EXPECT_EQ(Dialog->lstConflicts->item(0)->text(), "ID 1/1 Message: changed on both sides");
  EXPECT_FALSE(Dialog->btnNextConflict->isEnabled()) << "one conflict only";

  QTest::mouseClick(Dialog->btnUseMine, Qt::LeftButton);
  EXPECT_EQ(Cell(0, ColMessage), "First message");
  EXPECT_EQ(Dialog->lstConflicts->item(0)->text(),
            "ID 1/1 Message: changed on both sides; mine used");
  EXPECT_EQ(Window->Action("actUndo")->text(), "&Undo using mine for ID 1");
  QTest::mouseClick(Dialog->btnUseTheirs, Qt::LeftButton);
  EXPECT_EQ(Cell(0, ColMessage), "First, theirs");
  Window->Action("actUndo")->trigger();
  EXPECT_EQ(Cell(0, ColMessage), "First message");
  QTest::mouseClick(Dialog->btnClose, Qt::LeftButton);
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_TRUE(Window->Action("actMergeConflicts")->isEnabled());

  // Save writes the merged file in place, and the inputs stay as they were.
  EXPECT_TRUE(Window->isWindowModified());
  Window->Action("actSave")->trigger();
  EXPECT_FALSE(Window->isWindowModified());
  EXPECT_NE(test::ReadFileBytes("merged.dat").find("First message"), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Loaded);
  EXPECT_EQ(test::ReadFileBytes("theirs.dat"), Theirs);
}

}  // namespace
}  // namespace vellum
