#include "ui/qzdbgrideh.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <string>
#include <vector>

#include "db/datasource.h"
#include "memtbl/memtbl.h"
#include "modaldriver.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::TModalDriver;

// Qt's warnings, which the model tester reports its findings through.
class TWarningRecorder {
 public:
  TWarningRecorder() {
    Current = this;
    FPrevious =
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
          if (Type != QtDebugMsg && Type != QtInfoMsg)
            Current->Warnings.push_back(Text.toStdString());
        });
  }
  ~TWarningRecorder() {
    qInstallMessageHandler(FPrevious);
    Current = nullptr;
  }
  std::vector<std::string> Warnings;

 private:
  static inline TWarningRecorder* Current = nullptr;
  QtMessageHandler FPrevious;
};

// A grid over a table of ID, Name and a Color whose text comes from its own handler, with
// the rights the editor's table has: edit only.
class GridTest : public ::testing::Test {
 protected:
  TMemTable Table;
  TIntegerField* ID = Table.CreateField<TIntegerField>("ID");
  TStringField* Name = Table.CreateField<TStringField>("Name", fkData, 20);
  TIntegerField* Color = Table.CreateField<TIntegerField>("Color");
  TDataSource Source;
  std::vector<std::string> Shown;
  TErrorDisplayScope Errors{[this](const std::exception& E) { Shown.push_back(E.what()); }};
  std::unique_ptr<TqzDBGridEh> Grid;

  void SetUp() override {
    Color->OnGetText = [](TField& F, std::string& Text, bool) {
      Text = F.IsNull() ? "" : "c" + std::to_string(F.AsInteger());
    };
    Table.SetIndexFieldNames("ID");
    Source.SetDataSet(&Table);
    Grid = std::make_unique<TqzDBGridEh>();
    Grid->resize(400, 300);
    TColumnEh C;
    C.FieldName = "ID";
    C.ReadOnly = true;
    TColumnEh N;
    N.FieldName = "Name";
    N.Font = {"Tahoma", 8, 0, 0xC0C0C0};
    TColumnEh K;
    K.FieldName = "Color";
    K.ReadOnly = true;
    K.ButtonStyle = TColumnButtonStyle::cbsEllipsis;
    K.AlwaysShowEditButton = true;
    Grid->SetColumns({C, N, K});
    Grid->SetDataSource(&Source);
  }
  void TearDown() override { Grid.reset(); }

  void Fill(int Rows) {
    Table.OpenEmpty();
    Table.SetAllowedOperations(TAllowedOperations::All());
    for (int I = 1; I <= Rows; ++I)
      Table.AppendRecord({Variant(I * 10), Variant("row " + std::to_string(I)), Variant(I)});
    Table.SetAllowedOperations({TAllowedOperation::opEdit});
    Table.First();
  }
  QString Cell(int Row, int Column, int Role = Qt::DisplayRole) {
    return Grid->Model().data(Grid->Model().index(Row, Column), Role).toString();
  }
  void ShowGrid() {
    Grid->show();
    Grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->setFocus();
  }
  QPoint CellCentre(int Row, int Column) {
    return Grid->visualRect(Grid->Model().index(Row, Column)).center();
  }
  void ClickCell(int Row, int Column) {
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(Row, Column));
  }
  // Types Text into the current cell as a user does: the first key opens the editor.
  void Type(const QString& Text) {
    QTest::keyClick(Grid.get(), Text.at(0).toLatin1());
    QWidget* Editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(Editor), nullptr) << "no editor opened";
    static_cast<QLineEdit*>(Editor)->setText(Text);
  }
};

TEST_F(GridTest, TheModelPassesQtsTesterThroughOpeningEditingAndScrolling) {
  TWarningRecorder Recorder;
  QAbstractItemModelTester Tester(&Grid->Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  Fill(30);
  Table.SetRecNo(12);
  Table.Edit();
  Name->SetAsString("changed");
  Table.Post();
  Table.Last();
  Fill(5);
  Table.Close();
  EXPECT_EQ(Grid->Model().rowCount(), 0);
  EXPECT_TRUE(Recorder.Warnings.empty()) << Recorder.Warnings.front();
}

TEST_F(GridTest, CellsAreReadByRecordNumberWithoutMovingTheCursor) {
  Fill(1000);
  Table.SetRecNo(3);
  EXPECT_EQ(Grid->Model().rowCount(), 1000);
  EXPECT_EQ(Cell(699, 0), "7000");
  EXPECT_EQ(Cell(699, 1), "row 700");
  // A field with its own text handler gives that text for any row.
  EXPECT_EQ(Cell(699, 2), "c700");
  EXPECT_EQ(Cell(0, 2), "c1");
  EXPECT_EQ(Table.RecNo(), 3);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Grid->Model().headerData(0, Qt::Horizontal).toString(), "ID");
  EXPECT_EQ(Grid->Model().headerData(2, Qt::Vertical).toString(),
            QString::fromUtf16(TqzDBGridEhModel::BrowseMark));
  EXPECT_EQ(Grid->Model().headerData(3, Qt::Vertical).toString(), "");
}

TEST_F(GridTest, TheRowBeingEditedShowsItsPendingValues) {
  Fill(5);
  Table.SetRecNo(2);
  Table.Edit();
  Name->SetAsString("pending");
  Color->SetAsInteger(77);
  EXPECT_EQ(Cell(1, 1), "pending");
  EXPECT_EQ(Cell(1, 2), "c77");
  EXPECT_EQ(Grid->Model().headerData(1, Qt::Vertical).toString(),
            QString::fromUtf16(TqzDBGridEhModel::EditMark));
  Variant Stored;
  Table.GetRecordValue(2, "Name", Stored);
  EXPECT_EQ(VarToStr(Stored), "row 2");
  // Other rows still show what is stored.
  EXPECT_EQ(Cell(2, 1), "row 3");
  EXPECT_EQ(Cell(2, 2), "c3");
}

TEST_F(GridTest, TheCellParametersEventColoursCellsFromTheirRow) {
  Fill(3);
  Grid->SetColor(0x232323);
  TColor Given = clNone;
  Grid->Model().OnGetCellParams = [&Given](const TColumnEh& Column, const TGridRow& Row,
                                           TColor& FontColor, TColor& Background) {
    Given = Background;
    if (Column.FieldName != "Name") return;
    FontColor = VarToInt(Row.FieldValue("Color")) * 0x10;
    if (VarToInt(Row.FieldValue("Color")) == 2) Background = 0xE0E0E0;
  };
  const auto Brush = [&](int Row, int Column, int Role) {
    return Grid->Model().data(Grid->Model().index(Row, Column), Role).value<QBrush>();
  };
  EXPECT_EQ(Brush(2, 1, Qt::ForegroundRole).color(), QColor(0x30, 0, 0));
  EXPECT_EQ(Given, 0x232323) << "the background comes in as the grid's colour";
  // Only a cell given a background of its own has one; the others show the grid's.
  EXPECT_EQ(Brush(1, 1, Qt::BackgroundRole).color(), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(Brush(2, 1, Qt::BackgroundRole).style(), Qt::NoBrush);
  EXPECT_EQ(Brush(1, 0, Qt::BackgroundRole).style(), Qt::NoBrush);
  // Columns the handler leaves keep their font's colour (silver); a column without a font
  // colour of its own takes the window text colour.
  Grid->Model().OnGetCellParams = nullptr;
  EXPECT_EQ(Brush(2, 1, Qt::ForegroundRole).color(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(Brush(1, 1, Qt::BackgroundRole).style(), Qt::NoBrush);
}

TEST_F(GridTest, TypingPutsTheTableInEditAndLeavingTheRowPostsIt) {
  Fill(5);
  ShowGrid();
  ClickCell(1, 1);
  ASSERT_EQ(Table.RecNo(), 2);
  Type("typed");
  EXPECT_EQ(Table.State(), dsEdit);
  ClickCell(3, 1);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Table.RecNo(), 4);
  Variant Stored;
  Table.GetRecordValue(2, "Name", Stored);
  EXPECT_EQ(VarToStr(Stored), "typed");
  EXPECT_EQ(Grid->currentIndex().row(), 3);
  EXPECT_TRUE(Shown.empty());
}

// A line break shows as one mark per break in its cell, while the editor gets and gives back
// the real text: an edit elsewhere in the text keeps every break as it was, CR LF included.
TEST_F(GridTest, LineBreaksShowAsAMarkAndTheEditorKeepsThem) {
  Fill(3);
  const std::string Text = "a\r\nb\nc\rd";
  Table.SetRecNo(2);
  Table.Edit();
  Name->SetAsString(Text);
  Table.Post();
  EXPECT_EQ(Cell(1, 1), QString::fromUtf8("a\u21B5b\u21B5c\u21B5d"));
  EXPECT_EQ(Cell(1, 1, Qt::EditRole), QString::fromStdString(Text));

  ShowGrid();
  ClickCell(1, 1);
  QTest::keyClick(Grid.get(), Qt::Key_F2);
  auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(Editor, nullptr) << "no editor opened";
  EXPECT_EQ(Editor->text(), QString::fromStdString(Text));
  Editor->end(false);
  Editor->insert("!");
  ClickCell(2, 1);
  Variant Stored;
  Table.GetRecordValue(2, "Name", Stored);
  EXPECT_EQ(VarToStr(Stored), Text + "!");
  EXPECT_TRUE(Shown.empty());
}

// The tooltip holds the whole text and shows only where the cell cannot: a text cut at the
// cell's edge or one with a line break. It shows the text as typed, markup and all.
TEST_F(GridTest, ATooltipShowsTheWholeTextOfACellThatCannotShowIt) {
  Fill(5);
  struct TCase {
    const char* Text;
    bool Cut;
  } Cases[] = {{"short", false},
               {"", false},
               {"a\nb", true},
               {"WWWWWWWWWWWWWWWWWWWW", true},
               {"<b>WWWWWWWWWWWWW</b>", true}};
  ShowGrid();
  Grid->setColumnWidth(1, 60);
  for (int I = 0; I < 5; ++I) {
    Table.SetRecNo(I + 1);
    Table.Edit();
    Name->SetAsString(Cases[I].Text);
    Table.Post();
  }
  for (int I = 0; I < 5; ++I) {
    const QModelIndex Index = Grid->Model().index(I, 1);
    EXPECT_EQ(Grid->CellTextCut(Index), Cases[I].Cut) << Cases[I].Text;
    EXPECT_EQ(Cell(I, 1, Qt::ToolTipRole), QString::fromUtf8(Cases[I].Text));
  }
  EXPECT_FALSE(Grid->CellTextCut(Grid->Model().index(0, 0))) << "a short ID";

  QHelpEvent Help(QEvent::ToolTip, CellCentre(4, 1),
                  Grid->viewport()->mapToGlobal(CellCentre(4, 1)));
  QApplication::sendEvent(Grid->viewport(), &Help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;WWWWWWWWWWWWW&lt;/b&gt;"))
      << QToolTip::text().toStdString();
}

// Ctrl+C copies a cell's real text: a line break as it is, not the mark the cell shows for it,
// which pasting the text back would refuse; a row in edit gives its typed text.
TEST_F(GridTest, CtrlCCopiesTheCellsRealText) {
  Fill(5);
  Table.SetRecNo(3);
  Table.Edit();
  Name->SetAsString("first\nsecond");
  Table.Post();
  ShowGrid();
  ClickCell(2, 1);
  ASSERT_NE(Cell(2, 1), "first\nsecond");
  QApplication::clipboard()->clear();
  QTest::keyClick(Grid.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "first\nsecond");
  Table.Edit();
  Name->SetAsString("typed\nin");
  QTest::keyClick(Grid.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "typed\nin");
}

TEST_F(GridTest, EscapeCancelsTheEdit) {
  Fill(5);
  ShowGrid();
  ClickCell(2, 1);
  Type("dropped");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(Table.State(), dsEdit);
  QTest::keyClick(Grid.get(), Qt::Key_Escape);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Cell(2, 1), "row 3");
}

TEST_F(GridTest, ARefusedPostKeepsTheUserOnTheRowBeingEdited) {
  Fill(5);
  Table.BeforePost = [](TDataSet&) { Abort(); };
  ShowGrid();
  ClickCell(1, 1);
  Type("refused");
  ClickCell(4, 1);
  EXPECT_EQ(Table.State(), dsEdit);
  EXPECT_EQ(Table.RecNo(), 2);
  EXPECT_EQ(Grid->currentIndex().row(), 1);
  EXPECT_EQ(Cell(1, 1), "refused");
  // The silent abort is not reported.
  EXPECT_TRUE(Shown.empty());
}

TEST_F(GridTest, ReadOnlyColumnsTakeNoTyping) {
  Fill(3);
  ShowGrid();
  ClickCell(0, 0);
  QTest::keyClick(Grid.get(), '5');
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Cell(0, 0), "10");
  EXPECT_FALSE(Grid->Model().flags(Grid->Model().index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(Grid->Model().flags(Grid->Model().index(0, 1)) & Qt::ItemIsEditable);
}

struct TKeyAttempt {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  bool FromLastRow;
};

class GridKeyTest : public GridTest, public ::testing::WithParamInterface<TKeyAttempt> {};

TEST_P(GridKeyTest, AddingOrDeletingRowsByKeyboardIsRefusedSilently) {
  Fill(4);
  ShowGrid();
  const int Row = GetParam().FromLastRow ? 3 : 1;
  ClickCell(Row, 1);
  TModalDriver NoDialog;  // any dialog fails the test
  QTest::keyClick(Grid.get(), GetParam().Key, GetParam().Modifiers);
  QApplication::processEvents();
  EXPECT_EQ(Table.RowCount(), 4);
  EXPECT_EQ(Grid->Model().rowCount(), 4);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Table.RecNo(), Row + 1);
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(NoDialog.Seen().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyTest,
    ::testing::Values(TKeyAttempt{"DownBelowTheLastRow", Qt::Key_Down, Qt::NoModifier, true},
                      TKeyAttempt{"Insert", Qt::Key_Insert, Qt::NoModifier, false},
                      TKeyAttempt{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(GridTest, TheEditButtonMovesToItsRowThenRaisesTheColumnEvent) {
  Fill(5);
  int Calls = 0, RecNoSeen = 0;
  std::vector<TColumnEh> Columns = Grid->Model().Columns();
  Columns[2].OnEditButtonClick = [&](TColumnEh& Column, bool& Handled) {
    ++Calls;
    RecNoSeen = Table.RecNo();
    EXPECT_EQ(Column.FieldName, "Color");
    Handled = true;
  };
  Grid->SetColumns(Columns);
  ShowGrid();
  ASSERT_TRUE(Grid->ShowsEditButton(2));
  const QRect Cell = Grid->visualRect(Grid->Model().index(3, 2));
  // A click on the cell beside the button is no button click.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Cell.topLeft() + QPoint(3, 3));
  EXPECT_EQ(Calls, 0);
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {},
                    TqzDBGridEh::EditButtonRect(Cell).center());
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(RecNoSeen, 4);
}

}  // namespace
}  // namespace vellum
