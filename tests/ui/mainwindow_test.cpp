#include "ui/mainwindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColorDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mainwindowfixture.h"

namespace vellum {
namespace {

using test::Child;
using test::TModalDriver;

using test::ColColor;
using test::ColGroup;
using test::ColID;
using test::ColMessage;
using test::MainWindowTest;

struct TPlace {
  const char* Name;
  QRect Geometry;
};

TEST_F(MainWindowTest, TheComponentsSitWhereTheDesignPutsThem) {
  Open();
  EXPECT_EQ(Window->Central->size(), QSize(TMainWindow::ClientWidth, TMainWindow::ClientHeight));
  // The menu bar above, the status bar below.
  EXPECT_EQ(Window->Central->y(), Window->menuBar()->height());
  EXPECT_EQ(Window->statusBar()->geometry().top(), Window->Central->geometry().bottom() + 1);
  EXPECT_EQ(Window->height(),
            Window->menuBar()->height() + TMainWindow::ClientHeight + TMainWindow::StatusBarHeight);
  EXPECT_TRUE(Window->windowTitle().startsWith("Vellum message file editor"));
  EXPECT_FALSE(Window->windowIcon().isNull());
  EXPECT_EQ(Grid().geometry(), QRect(0, 0, 853, 570));
  EXPECT_EQ(Window->Panel1->geometry(), QRect(0, 570, 853, 41));
  const TPlace Places[] = {{"btnImport", {8, 8, 81, 25}},
                           {"btnUpdate", {120, 8, 97, 25}},
                           {"btnReload", {252, 8, 97, 25}},
                           {"edtSearch", {400, 10, 165, 21}},
                           {"SpeedButton1", {764, 8, 81, 25}}};
  for (const TPlace& P : Places) {
    QWidget* W = Child<QWidget>(Window->Panel1, P.Name);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->geometry(), P.Geometry) << P.Name;
  }
  EXPECT_EQ(Window->Label1->pos(), QPoint(360, 14));
  EXPECT_EQ(Window->Label2->pos(), QPoint(572, 14));
  EXPECT_EQ(Window->Label2->text(), "(Press ENTER to search/search next)");
  EXPECT_EQ(Window->btnReload->toolTip(),
            "Discard changes and reload messages from dec-systemmsg-e.dat");
  EXPECT_EQ(Window->btnImport->icon().actualSize(QSize(16, 16)), QSize(16, 16));
  const int Widths[] = {52, 36, 656, 69};
  for (int C = 0; C < 4; ++C) EXPECT_EQ(Grid().columnWidth(C), Widths[C]) << C;
  EXPECT_EQ(Grid().palette().color(QPalette::Base), QColor(35, 35, 35));
  EXPECT_EQ(Grid().Model().headerData(ColMessage, Qt::Horizontal).toString(), "Message");
}

TEST_F(MainWindowTest, AtStartOnlyImportSearchAndQuitShow) {
  Open();
  EXPECT_TRUE(Window->btnImport->isVisible());
  EXPECT_TRUE(Window->edtSearch->isVisible());
  EXPECT_TRUE(Window->SpeedButton1->isVisible());
  EXPECT_FALSE(Window->btnUpdate->isVisible());
  EXPECT_FALSE(Window->btnReload->isVisible());
  EXPECT_EQ(Window->edtSearch->text(), " ");
  EXPECT_EQ(Grid().Model().rowCount(), 4);
  EXPECT_EQ(Grid().currentIndex().row(), 0);
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_EQ(Cell(1, ColColor), "#FFFFFF");
}

TEST_F(MainWindowTest, TypingAMessageAndMovingToAnotherRowShowsUpdateAndRevert) {
  Open();
  QAbstractItemModelTester Tester(&Grid().Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  TypeInto(1, ColMessage, "Edited line");
  EXPECT_FALSE(Window->btnUpdate->isVisible());
  ClickCell(3, ColMessage);
  EXPECT_TRUE(Window->btnUpdate->isVisible());
  EXPECT_TRUE(Window->btnReload->isVisible());
  EXPECT_EQ(Cell(1, ColMessage), "Edited line");
  EXPECT_EQ(Form().mtMsg.RecNo(), 4);
  // Revert asks first, then the file's texts come back and the buttons go.
  QString Asked;
  Driver.Then(Answer("Да", &Asked));
  QTest::mouseClick(Window->btnReload, Qt::LeftButton);
  EXPECT_EQ(Asked, "Changes will be lost. Revert changes?");
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_FALSE(Window->btnUpdate->isVisible());
}

TEST_F(MainWindowTest, AnInvalidGroupIsRefusedAndTheRowStaysInEdit) {
  Open();
  TypeInto(2, ColGroup, "99");
  QString Shown;
  Driver.Then(Answer("ОК", &Shown));
  ClickCell(0, ColMessage);
  EXPECT_EQ(Shown, "Invalid group.");
  EXPECT_EQ(Form().mtMsg.State(), dsEdit);
  EXPECT_EQ(Form().mtMsg.RecNo(), 3);
  EXPECT_EQ(Grid().currentIndex().row(), 2);
  EXPECT_EQ(Cell(2, ColGroup), "99");
  EXPECT_FALSE(Window->btnUpdate->isVisible());
  // The highlight stays with the row being edited, not on the row clicked.
  QApplication::processEvents();
  EXPECT_TRUE(Grid().selectionModel()->isRowSelected(2, {}) ||
              Grid().selectionModel()->isSelected(Index(2, ColMessage)));
  EXPECT_FALSE(Grid().selectionModel()->isSelected(Index(0, ColMessage)));
}

// Typing a character the code page lacks: the text is refused with the characters named, the
// row stays in edit, and the editor gives the typed text back for correction; leaving the row
// or quitting does not lose it.
TEST_F(MainWindowTest, ATextTheCodePageCannotHoldIsRefusedAndKeptInTheEditor) {
  test::TCodePageScope Pinned("windows-1252");
  Open();
  const QString Typed = QString::fromUtf8("Добавлено");
  OpenEditor(1, ColMessage, Typed);
  QString Shown;
  Driver.Then(ErrorBox(&Shown));
  ClickCell(3, ColMessage);
  EXPECT_TRUE(Shown.contains("windows-1252")) << Shown.toStdString();
  EXPECT_TRUE(Shown.contains("U+0414 (CYRILLIC CAPITAL LETTER DE)")) << Shown.toStdString();
  EXPECT_EQ(Form().mtMsg.State(), dsEdit);
  EXPECT_EQ(Form().mtMsg.RecNo(), 2);
  EXPECT_EQ(Form().mtMsgMessage->AsString(), "Second line") << "nothing reached the field";
  QLineEdit* Editor = OpenCellEditor();
  ASSERT_NE(Editor, nullptr) << "the editor is open again";
  EXPECT_EQ(Editor->text(), Typed);
  EXPECT_EQ(Grid().currentIndex(), Index(1, ColMessage));
  EXPECT_FALSE(Grid().selectionModel()->isSelected(Index(3, ColMessage)));

  EXPECT_TRUE(Shown.contains("press Escape")) << "the way out: " << Shown.toStdString();

  // Quit with the refused text still in the editor asks whether to discard it; "Нет" keeps
  // the window and the text.
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  QTest::mouseClick(Window->SpeedButton1, Qt::LeftButton);
  EXPECT_TRUE(Asked.startsWith("The text typed into the cell was refused")) << Asked.toStdString();
  EXPECT_TRUE(Window->isVisible());
  Editor = OpenCellEditor();
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->text(), Typed);

  // Mended, the text goes in and the row is posted on leaving it.
  Editor->setText("Added");
  ClickCell(3, ColMessage);
  EXPECT_EQ(Cell(1, ColMessage), "Added");
  EXPECT_TRUE(Window->btnUpdate->isVisible());
}

// A refused text does not trap the user: quitting discards it on "Да", and with nothing else
// changed the window closes without a second question.
TEST_F(MainWindowTest, QuitDiscardsARefusedTextWhenTheUserAgrees) {
  test::TCodePageScope Pinned("windows-1252");
  Open();
  OpenEditor(1, ColMessage, QString::fromUtf8("Ж"));
  QString Shown;
  Driver.Then(ErrorBox(&Shown));
  ClickCell(3, ColMessage);
  ASSERT_TRUE(Grid().HasRefusedEdit());
  Driver.Then(Answer("Да"));
  QTest::mouseClick(Window->SpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(Window->isVisible()) << "closed after one question";
  EXPECT_FALSE(Grid().HasRefusedEdit());
  EXPECT_EQ(Form().mtMsg.State(), dsBrowse) << "the untouched row left its edit";
  EXPECT_EQ(Form().mtMsgMessage->AsString(), "Second line");
}

// The cell editor takes no text past the message limit and says so at once; a longer text
// reaching the cell another way is refused whole, not cut, and stays with its cell.
TEST_F(MainWindowTest, ATextPastTheMessageLimitIsRefusedWithANotice) {
  Open();
  QLineEdit* Editor = OpenEditor(1, ColMessage, "");
  ASSERT_NE(Editor, nullptr);
  Editor->insert(QString(1100, 'z'));
  EXPECT_EQ(Editor->text().size(), 1024);
  EXPECT_TRUE(QToolTip::text().contains("at most 1024 characters")) << "the notice";
  QTest::keyClick(Editor, Qt::Key_Escape);
  Form().mtMsg.Cancel();

  QString Shown;
  Driver.Then(ErrorBox(&Shown));
  EXPECT_FALSE(Grid().Model().setData(Index(1, ColMessage), QString(1100, 'y')));
  EXPECT_TRUE(Shown.contains("at most 1024 characters; this text has 1100")) << Shown.toStdString();
  EXPECT_EQ(Form().mtMsgMessage->AsString(), "Second line") << "nothing was cut into the field";
  EXPECT_TRUE(Grid().HasRefusedEdit());
}

// Under a code page that holds Cyrillic, the same text goes in as it was typed.
TEST_F(MainWindowTest, CyrillicGoesInWhereTheCodePageHoldsIt) {
  test::TCodePageScope Pinned("windows-1251");
  Open();
  OpenEditor(1, ColMessage, QString::fromUtf8("Добавлено"));
  ClickCell(3, ColMessage);
  EXPECT_EQ(Cell(1, ColMessage), QString::fromUtf8("Добавлено"));
  Form().mtMsg.SetRecNo(2);
  EXPECT_EQ(Form().mtMsgMessage->AsString(), "\xC4\xEE\xE1\xE0\xE2\xEB\xE5\xED\xEE");
}

TEST_F(MainWindowTest, ASearchTextTheCodePageCannotHoldIsRefused) {
  test::TCodePageScope Pinned("windows-1252");
  Open();
  Window->edtSearch->setText(QString::fromUtf8("Ж"));
  QString Shown;
  Driver.Then(ErrorBox(&Shown));
  QTest::keyClick(Window->edtSearch, Qt::Key_Return);
  EXPECT_TRUE(Shown.contains("U+0416")) << Shown.toStdString();
  EXPECT_EQ(Form().mtMsg.RecNo(), 1);
  EXPECT_TRUE(Services.Messages.empty()) << "no search ran";
}

// A row typed into and not left yet counts as a change when the window closes.
TEST_F(MainWindowTest, QuitWithATextStillInTheEditorAsksAboutUnsavedChanges) {
  Open();
  OpenEditor(2, ColMessage, "Typed, not posted");
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  QTest::mouseClick(Window->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(Asked, "There is unsaved changes. Really quit?");
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Form().mtMsgMessage->AsString(), "Typed, not posted");
}

// What the user types reads clearly: the cell editor's text stands out from its background.
TEST_F(MainWindowTest, TheCellEditorsTextIsReadable) {
  Open();
  QLineEdit* Editor = OpenEditor(0, ColMessage, "Readable");
  ASSERT_NE(Editor, nullptr);
  const QPalette P = Editor->palette();
  const int Text = P.color(QPalette::Active, QPalette::Text).lightness();
  const int Base = P.color(QPalette::Active, QPalette::Base).lightness();
  EXPECT_GT(std::abs(Text - Base), 128) << Text << " on " << Base;
  EXPECT_TRUE(Editor->autoFillBackground());
}

TEST_F(MainWindowTest, TheColourButtonPicksAColourShownInHexAndDrawnInTheMessage) {
  Open();
  const QColor Chosen(0x20, 0xE0, 0x40);
  QColor Preset;
  Driver.Then([&](QWidget* W) {
    auto* Picker = qobject_cast<QColorDialog*>(W);
    ASSERT_NE(Picker, nullptr);
    Preset = Picker->currentColor();
    Picker->setCurrentColor(Chosen);
    Picker->accept();
  });
  const QRect Cell2 = Grid().visualRect(Index(2, ColColor));
  QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {},
                    TqzDBGridEh::EditButtonRect(Cell2).center());
  EXPECT_EQ(Preset, QColor(255, 255, 255));
  EXPECT_EQ(Form().mtMsg.RecNo(), 3);
  // Red in the low byte: the digits read blue, green, red.
  EXPECT_EQ(Cell(2, ColColor), "#40E020");
  EXPECT_EQ(Grid().Model().data(Index(2, ColMessage), Qt::ForegroundRole).value<QBrush>().color(),
            Chosen);
  // The message's letters are painted in that colour (near it, where the letters' edges blend
  // into the background), and no other message's are.
  const QImage Shot = Grid().viewport()->grab().toImage();
  const auto PaintedInChosen = [&](int Row) {
    const QRect R = Grid().visualRect(Index(Row, ColMessage));
    int Count = 0;
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
      for (int X = R.left(); X <= R.right(); ++X) {
        const QColor P(Shot.pixel(X, Y));
        if (std::abs(P.red() - Chosen.red()) < 40 && std::abs(P.green() - Chosen.green()) < 40 &&
            std::abs(P.blue() - Chosen.blue()) < 40)
          ++Count;
      }
    return Count;
  };
  EXPECT_GT(PaintedInChosen(2), 10);
  EXPECT_EQ(PaintedInChosen(1), 0);
  // The row is not posted until the user leaves it.
  EXPECT_FALSE(Window->btnUpdate->isVisible());
  ClickCell(0, ColMessage);
  EXPECT_TRUE(Window->btnUpdate->isVisible());
}

TEST_F(MainWindowTest, EnterInTheSearchBoxMovesToTheNextMatch) {
  Open();
  Window->edtSearch->selectAll();
  QTest::keyClicks(Window->edtSearch, "message");
  const int Expected[] = {2, 3, 0};
  for (int Row : Expected) {
    QTest::keyClick(Window->edtSearch, Qt::Key_Return);
    EXPECT_EQ(Form().mtMsg.RecNo(), Row + 1);
    EXPECT_EQ(Grid().currentIndex().row(), Row);
  }
  // Other keys go on to the box.
  EXPECT_EQ(Window->edtSearch->text(), "message");
}

// The match is shown in the Message column, scrolled into view, whichever cell was current.
TEST_F(MainWindowTest, ASearchShowsTheMatchInTheMessageColumn) {
  Open();
  // An ID column so wide that the Message column lies beyond the view's right edge.
  Grid().setColumnWidth(ColID, 2000);
  QApplication::processEvents();
  ClickCell(0, ColID);
  ASSERT_FALSE(Grid().viewport()->rect().intersects(Grid().visualRect(Index(3, ColMessage))));
  Window->edtSearch->setText("Fourth");
  QTest::keyClick(Window->edtSearch, Qt::Key_Return);
  EXPECT_EQ(Form().mtMsg.RecNo(), 4);
  EXPECT_EQ(Grid().currentIndex(), Index(3, ColMessage));
  EXPECT_TRUE(Grid().viewport()->rect().intersects(Grid().visualRect(Index(3, ColMessage))));
}

// F3 and Shift+F3 search from wherever the focus is, forwards and backwards; Ctrl+F puts the
// cursor in the search box with its text selected, so typing replaces it.
TEST_F(MainWindowTest, SearchKeysFindTheNextAndThePreviousMatch) {
  Open();
  Window->edtSearch->setText("message");
  ClickCell(0, ColID);
  QTest::keyClick(&Grid(), Qt::Key_F3);
  EXPECT_EQ(Form().mtMsg.RecNo(), 3);
  EXPECT_EQ(Grid().currentIndex(), Index(2, ColMessage));
  QTest::keyClick(&Grid(), Qt::Key_F3);
  EXPECT_EQ(Form().mtMsg.RecNo(), 4);
  QTest::keyClick(&Grid(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Form().mtMsg.RecNo(), 3);
  QTest::keyClick(&Grid(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(Form().mtMsg.RecNo(), 1);

  QTest::keyClick(&Grid(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), Window->edtSearch);
  EXPECT_EQ(Window->edtSearch->selectedText(), "message");
  QTest::keyClicks(Window->edtSearch, "Second");
  EXPECT_EQ(Window->edtSearch->text(), "Second");
  QTest::keyClick(Window->edtSearch, Qt::Key_F3);
  EXPECT_EQ(Form().mtMsg.RecNo(), 2);
  EXPECT_TRUE(Driver.Seen().empty());
}

// Ctrl+Shift+S (Save As) does nothing without changes; with a changed row still in the cell
// editor, the row is posted and the save dialog opens, as Update does.
TEST_F(MainWindowTest, CtrlShiftSPostsTheChangedRowAndRunsUpdate) {
  Open();
  ClickCell(1, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_TRUE(Driver.Seen().empty());

  TypeInto(1, ColMessage, "Edited line");
  bool SaveDialog = false;
  Driver.Then([&SaveDialog](QWidget* W) {
    SaveDialog = W->windowTitle() == "Update message file";
    qobject_cast<QDialog*>(W)->done(0);
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(SaveDialog);
  // Posted before the dialog: the stored row holds the text and the flag is set.
  Variant Stored;
  Form().mtMsg.GetRecordValue(2, "Message", Stored);
  EXPECT_EQ(VarToStr(Stored), "Edited line");
  EXPECT_TRUE(Form().Modified());
  EXPECT_TRUE(Window->btnUpdate->toolTip().endsWith("(Ctrl+Shift+S)"));
}

// Ctrl+S with a changed row in the cell editor posts it and writes the open file in place, its
// backup beside it, with no dialog: the status bar says so.
TEST_F(MainWindowTest, CtrlSSavesInPlaceWithoutADialog) {
  Open();
  const std::string Before = test::ReadFileBytes(DefaultMsgFileName);
  TypeInto(1, ColMessage, "Edited line");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(Driver.Seen().empty());
  EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), Before);
  TqzMemStream S;
  S.LoadFromFile(DefaultMsgFileName);
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  ASSERT_EQ(Msgs.size(), 4u);
  EXPECT_EQ(Msgs[1].Message, "Edited line");
  EXPECT_FALSE(Form().Modified());
  EXPECT_FALSE(Window->isWindowModified());
  EXPECT_TRUE(Window->StatusSection(TStatusSection::ssMessage)->text().startsWith("Saved "));
}

// Ctrl+Z undoes a posted row, Ctrl+Shift+Z and Ctrl+Y redo it: the cell, the cursor, the
// buttons and the title's mark follow.
TEST_F(MainWindowTest, UndoAndRedoKeys) {
  Open();
  TypeInto(1, ColMessage, "Edited line");
  ClickCell(3, ColMessage);
  ASSERT_TRUE(Window->isWindowModified());
  for (QKeyCombination Redo : {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}) {
    QTest::keyClick(&Grid(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, ColMessage), "Second line");
    EXPECT_EQ(Form().mtMsg.RecNo(), 2);
    EXPECT_EQ(Grid().currentIndex().row(), 1);
    EXPECT_FALSE(Window->btnUpdate->isVisible());
    EXPECT_FALSE(Window->isWindowModified());
    ClickCell(0, ColMessage);
    QTest::keyClick(&Grid(), Redo.key(), Redo.keyboardModifiers());
    EXPECT_EQ(Cell(1, ColMessage), "Edited line");
    EXPECT_EQ(Grid().currentIndex().row(), 1);
    EXPECT_TRUE(Window->btnUpdate->isVisible());
    EXPECT_TRUE(Window->isWindowModified());
  }
  EXPECT_TRUE(Driver.Seen().empty());
}

// Ctrl+Q and Ctrl+W ask as Quit does.
TEST_F(MainWindowTest, CtrlQAndCtrlWAskToQuit) {
  for (Qt::Key Key : {Qt::Key_Q, Qt::Key_W}) {
    Open();
    QString Asked;
    Driver.Then(Answer("Нет", &Asked));
    QTest::keyClick(&Grid(), Key, Qt::ControlModifier);
    EXPECT_EQ(Asked, "Really quit?");
    EXPECT_TRUE(Window->isVisible());
    // The window is active again once the question has gone, as the desktop makes it.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Driver.Then(Answer("Да"));
    QTest::keyClick(&Grid(), Key, Qt::ControlModifier);
    EXPECT_FALSE(Window->isVisible());
  }
  EXPECT_TRUE(Window->SpeedButton1->toolTip().contains("Ctrl+Q"));
}

// Tab goes from the grid through every shown button and the search box, left to right, and
// back to the grid; a button with the focus takes Space.
TEST_F(MainWindowTest, TabReachesEveryShownButton) {
  Open();
  TypeInto(1, ColMessage, "Edited line");
  ClickCell(3, ColMessage);
  ASSERT_TRUE(Window->btnUpdate->isVisible());
  std::vector<QWidget*> Reached;
  for (int I = 0; I < 6; ++I) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Reached.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(Reached, (std::vector<QWidget*>{Window->btnImport, Window->btnUpdate, Window->btnReload,
                                            Window->edtSearch, Window->SpeedButton1, &Grid()}));
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  Window->SpeedButton1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Window->SpeedButton1, Qt::Key_Space);
  EXPECT_EQ(Asked, "There is unsaved changes. Really quit?");
}

struct TQuit {
  const char* Name;
  bool ByButton;  // else the system's close
  bool Modified;
  const char* Question;
};

class MainWindowQuitTest : public MainWindowTest, public ::testing::WithParamInterface<TQuit> {
 protected:
  void RequestClose() {
    if (GetParam().ByButton)
      QTest::mouseClick(Window->SpeedButton1, Qt::LeftButton);
    else
      Window->close();
  }
};

TEST_P(MainWindowQuitTest, QuitAsksAndNoKeepsTheWindow) {
  Open();
  if (GetParam().Modified) {
    TypeInto(0, ColMessage, "Changed");
    ClickCell(1, ColMessage);
    ASSERT_TRUE(Form().Modified());
  }
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  RequestClose();
  EXPECT_EQ(Asked, GetParam().Question);
  EXPECT_TRUE(Window->isVisible());
  Driver.Then(Answer("Да"));
  RequestClose();
  EXPECT_FALSE(Window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowQuitTest,
                         ::testing::Values(TQuit{"QuitButton", true, false, "Really quit?"},
                                           TQuit{"QuitButtonWithChanges", true, true,
                                                 "There is unsaved changes. Really quit?"},
                                           TQuit{"SystemClose", false, false, "Really quit?"},
                                           TQuit{"SystemCloseWithChanges", false, true,
                                                 "There is unsaved changes. Really quit?"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MainWindowTest, AddingOrDeletingARowByKeyboardDoesNothing) {
  Open();
  ClickCell(3, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_Down);
  QTest::keyClick(&Grid(), Qt::Key_Insert);
  ClickCell(1, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_Delete, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(Form().mtMsg.RowCount(), 4);
  EXPECT_EQ(Grid().Model().rowCount(), 4);
  EXPECT_EQ(Form().mtMsg.State(), dsBrowse);
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_FALSE(Window->btnUpdate->isVisible());
  EXPECT_TRUE(Driver.Seen().empty());
}

TEST_F(MainWindowTest, AFileGivenToTheProgramIsTheCurrentFileAndRevertReadsItAgain) {
  // The current directory holds no dec-systemmsg-e.dat: only the given file can be shown.
  ASSERT_TRUE(std::filesystem::create_directory("mods"));
  const std::string Given = "mods/dec-systemmsg-ru.dat";
  Open(Given);
  EXPECT_EQ(Form().FileName(), Given);
  EXPECT_EQ(Grid().Model().rowCount(), 4);
  EXPECT_EQ(Cell(1, ColMessage), "Second line");

  TypeInto(1, ColMessage, "Edited line");
  ClickCell(3, ColMessage);
  Driver.Then(Answer("Да"));
  QTest::mouseClick(Window->btnReload, Qt::LeftButton);
  EXPECT_EQ(Cell(1, ColMessage), "Second line");
  EXPECT_EQ(Form().FileName(), Given);
  EXPECT_EQ(Services.Halts, 0);
  EXPECT_EQ(Driver.Seen().size(), 1u);
}

// The title keeps the system's caption first, then names the file and carries the modified
// mark while the flag is set; a name holding Qt's placeholder "[*]" shows as it is.
TEST_F(MainWindowTest, TheTitleNamesTheFileAndMarksUnsavedChanges) {
  ASSERT_TRUE(std::filesystem::create_directory("mods"));
  Open("mods/dec[*]-ru.dat");
  const QString Expected =
      QString::fromUtf8(MainWindowCaption) + QString::fromUtf8(" \u2014 dec[*]-ru.dat");
  // What the platform shows: Qt puts its mark in place of the placeholder.
  auto Shown = [this] { return Window->windowHandle()->title(); };
  EXPECT_EQ(Shown(), Expected);
  EXPECT_FALSE(Window->isWindowModified());
  EXPECT_EQ(Window->windowFilePath(), QFileInfo("mods/dec[*]-ru.dat").absoluteFilePath());

  TypeInto(1, ColMessage, "Edited line");
  ClickCell(3, ColMessage);
  EXPECT_TRUE(Window->isWindowModified());
  EXPECT_EQ(Shown(), Expected + "*");
  Driver.Then(Answer("Да"));
  QTest::mouseClick(Window->btnReload, Qt::LeftButton);
  EXPECT_FALSE(Window->isWindowModified());
  EXPECT_EQ(Shown(), Expected);
}

TEST_F(MainWindowTest, AMissingGivenFileIsNamedInTheErrorAndEndsTheProgram) {
  WriteMessageFile();  // the default file is there, and not opened in the missing one's place
  QString Shown;
  Driver.Then(Answer("ОК", &Shown));
  Window = std::make_unique<TMainWindow>(&Services, "mods/none.dat");
  EXPECT_TRUE(Shown.startsWith("Can not find mods/none.dat. Decrypt systemmsg-e.dat"))
      << Shown.toStdString();
  EXPECT_EQ(Services.Halts, 1);
  EXPECT_FALSE(Window->isVisible());
}

TEST_F(MainWindowTest, AMissingFileShowsTheErrorAndEndsTheProgramBeforeTheWindowShows) {
  QString Shown;
  Driver.Then(Answer("ОК", &Shown));
  Window = std::make_unique<TMainWindow>(&Services);
  EXPECT_TRUE(Shown.startsWith("Can not find dec-systemmsg-e.dat. Decrypt systemmsg-e.dat"))
      << Shown.toStdString();
  EXPECT_EQ(Services.Halts, 1);
  EXPECT_FALSE(Window->isVisible());
}

}  // namespace
}  // namespace vellum
