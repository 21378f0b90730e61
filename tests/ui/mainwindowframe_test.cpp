// The window's frame: the commands of the table in the menu bar and on their keys, the status
// bar, the Help windows, readable dark colours, the columns and the window's size, and the
// smaller mends seen in the real window (tooltips, copying a cell).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "mainwindowfixture.h"
#include "rtl/codepage.h"
#include "ui/commandline.h"
#include "ui/commands.h"
#include "ui/helpdialogs.h"

namespace vellum {
namespace {

using test::ColID;
using test::ColMessage;
using test::MainWindowTest;
using test::TModalDriver;

// Every key a command or a place of the window takes, in Qt's portable text.
std::vector<std::string> AllKeys(const TCommand& C) {
  std::vector<std::string> Keys;
  for (const char* Key : C.Keys)
    if (Key) Keys.emplace_back(Key);
  return Keys;
}

TEST(CommandTableTest, NoTwoCommandsShareAKeyAndEveryCommandHasAMenu) {
  std::set<std::string> Names, Keys;
  for (const TCommand& C : Commands) {
    EXPECT_TRUE(Names.insert(C.Name).second) << "two commands named " << C.Name;
    EXPECT_GE(static_cast<size_t>(C.Menu), 0u);
    EXPECT_LT(static_cast<size_t>(C.Menu), MenuTitles.size()) << C.Name << " has no menu";
    EXPECT_TRUE(C.Text && *C.Text) << C.Name;
    EXPECT_TRUE(C.Help && *C.Help) << C.Name;
    EXPECT_NE(C.Execute, nullptr) << C.Name;
    for (const std::string& Key : AllKeys(C)) {
      const QKeySequence Sequence = QKeySequence::fromString(QString::fromStdString(Key));
      EXPECT_EQ(Sequence.count(), 1) << C.Name << ": " << Key;
      // Compared as Qt reads them, so that "Ctrl+Shift+Z" and "Shift+Ctrl+Z" meet.
      EXPECT_TRUE(Keys.insert(Sequence.toString(QKeySequence::PortableText).toStdString()).second)
          << Key << " is taken twice (" << C.Name << ")";
    }
  }
  // A place's own key must not be a command's, which the window would take first.
  for (const TContextKey& K : ContextKeys) {
    std::stringstream Each(K.Keys);
    for (std::string Key; std::getline(Each, Key, ',');) {
      Key.erase(0, Key.find_first_not_of(' '));
      const QString Read = QKeySequence::fromString(QString::fromStdString(Key))
                               .toString(QKeySequence::PortableText);
      EXPECT_FALSE(Keys.count(Read.toStdString())) << K.Keys << " is a command's key";
    }
  }
}

// The README's keys table is the command table's: every key with its menu item and what it
// does, then the keys of one place.
TEST(CommandTableTest, TheReadmeKeysTableIsTheCommandTable) {
  std::string Expected = "| Key | Command | Does |\n|---|---|---|\n";
  for (const TCommand& C : Commands) {
    if (!C.Keys[0]) continue;
    Expected += "| " + KeysText(C) + " | " +
                PlainMenuText(MenuTitles[static_cast<size_t>(C.Menu)]) + " > " +
                PlainMenuText(C.Text) + " | " + C.Help + " |\n";
  }
  for (const TContextKey& K : ContextKeys)
    Expected += std::string("| ") + K.Keys + " | " + K.Where + " | " + K.Help + " |\n";
  std::ifstream Readme(std::string(VELLUM_SOURCE_DIR) + "/README.md");
  std::stringstream Text;
  Text << Readme.rdbuf();
  const std::string Readme1 = Text.str();
  const size_t Start = Readme1.find("| Key | Command | Does |");
  ASSERT_NE(Start, std::string::npos) << "the README has no keys table";
  const size_t End = Readme1.find("\n\n", Start);
  EXPECT_EQ(Readme1.substr(Start, End - Start + 1), Expected)
      << "write the README's keys table as above";
}

// vellum --help, from which the manual page is made, lists every key.
TEST(CommandTableTest, TheHelpListsEveryKey) {
  std::ostringstream Out, Err;
  const char* Argv[] = {"vellum", "--help"};
  ParseCommandLine(2, Argv, "1.0", Out, Err);
  for (const TCommand& C : Commands)
    if (C.Keys[0]) {
      EXPECT_NE(Out.str().find("  " + KeysText(C) + " "), std::string::npos) << C.Name;
    }
  for (const TContextKey& K : ContextKeys)
    EXPECT_NE(Out.str().find(std::string("  ") + K.Keys + " "), std::string::npos) << K.Keys;
}

class MainWindowFrameTest : public MainWindowTest {
 protected:
  QMenu* Menu(TMenu Which) {
    return Window->menuBar()->findChild<QMenu*>(
        QString::fromStdString("mn" + PlainMenuText(MenuTitles[static_cast<size_t>(Which)])));
  }
  QAction* Action(const char* Name) {
    QAction* A = Window->Action(Name);
    EXPECT_NE(A, nullptr) << Name;
    return A;
  }
  std::string Text(const char* Name) { return Action(Name)->text().toStdString(); }
  // The window active again once a dialog has gone, as the desktop makes it.
  void Activate() {
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }
  // Puts Color into the row at RecNo (red in the low byte; RecNo counts from 1) as a post
  // would.
  void SetRowColor(int RecNo, int32_t Color) {
    Form().mtMsg.SetRecNo(RecNo);
    Form().mtMsg.Edit();
    Form().mtMsgColor->SetAsInteger(Color);
    Form().mtMsg.Post();
  }
  void SetRowMessage(int RecNo, const std::string& Message) {
    Form().mtMsg.SetRecNo(RecNo);
    Form().mtMsg.Edit();
    Form().mtMsgMessage->SetAsString(Message);
    Form().mtMsg.Post();
  }
};

// Each command of the table is an item of its menu and answers each of its keys, wherever the
// focus is in the window; the menus come in the menu bar's order.
TEST_F(MainWindowFrameTest, EveryCommandIsInItsMenuAndOnItsKeys) {
  Open();
  QStringList Titles;
  for (QAction* A : Window->menuBar()->actions()) Titles << A->text();
  EXPECT_EQ(Titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
  for (const TCommand& C : Commands) {
    QAction* A = Action(C.Name);
    ASSERT_NE(A, nullptr);
    QMenu* M = Menu(C.Menu);
    ASSERT_NE(M, nullptr);
    EXPECT_TRUE(M->actions().contains(A)) << C.Name << " is not in its menu";
    QList<QKeySequence> Keys;
    for (const std::string& Key : AllKeys(C))
      Keys << QKeySequence::fromString(QString::fromStdString(Key));
    EXPECT_EQ(A->shortcuts(), Keys) << C.Name;
    if (Keys.isEmpty()) continue;
    // The key reaches the command: its handler is set aside, so that only the signal counts.
    QObject::disconnect(A, &QAction::triggered, nullptr, nullptr);
    A->setEnabled(true);
    QSignalSpy Triggered(A, &QAction::triggered);
    for (const QKeySequence& Key : Keys) {
      Grid().setFocus();
      QTest::keySequence(Window.get(), Key);
    }
    EXPECT_EQ(Triggered.count(), Keys.size()) << C.Name;
  }
  EXPECT_TRUE(Driver.Seen().empty());
}

// Undo and Redo are enabled only where they would do something, and name the step: a posted
// edit by its row's ID, an import by the rows it changed; a save keeps them.
TEST_F(MainWindowFrameTest, UndoAndRedoFollowAnEditAnImportAndASave) {
  Open();
  auto State = [this] {
    return std::string(Action("actUndo")->isEnabled() ? "+" : "-") + Text("actUndo") + " / " +
           (Action("actRedo")->isEnabled() ? "+" : "-") + Text("actRedo");
  };
  EXPECT_EQ(State(), "-&Undo / -&Redo");
  TypeInto(1, ColMessage, "Edited line");
  ClickCell(3, ColMessage);
  EXPECT_EQ(State(), "+&Undo edit of ID 2 / -&Redo");

  // An import through the menu: the dialog starts in the message file's folder.
  std::filesystem::create_directory("exports");
  test::WriteFileBytes("exports/export.txt",
                       "h\r\n1\t\tNew first\t\tFF\tFF\tFF\r\n3\t\tNew third\t\tFF\tFF\tFF\r\n");
  QString Folder;
  Driver.Then(ChooseFile("exports/export.txt", &Folder)).Then(Answer("Messages and colors"));
  Driver.Then(Answer("Да"));  // "Cancel changes?": the edit was not saved
  Action("actImport")->trigger();
  EXPECT_EQ(Folder, QDir::current().canonicalPath());
  EXPECT_EQ(Cell(2, ColMessage), "New third");
  EXPECT_EQ(State(), "+&Undo import of 2 rows / -&Redo");

  Activate();
  QTest::keyClick(&Grid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(State(), "+&Undo edit of ID 2 / +&Redo import of 2 rows");
  EXPECT_EQ(Window->StatusSection(TStatusSection::ssMessage)->text(), "Undone: import of 2 rows");

  Driver.Then(ChooseFile(DefaultMsgFileName)).Then(Answer("ОК"));
  QTest::keyClick(&Grid(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(Form().Modified());
  EXPECT_EQ(State(), "+&Undo edit of ID 2 / +&Redo import of 2 rows") << "a save keeps them";
  Action("actUndo")->trigger();
  EXPECT_EQ(State(), "-&Undo / +&Redo edit of ID 2");
  EXPECT_TRUE(Window->isWindowModified());

  // A changed row in edit is what Undo undoes first: the commands follow the table as values
  // are typed into it.
  Form().mtMsg.SetRecNo(1);
  Form().mtMsg.Edit();
  EXPECT_EQ(State(), "-&Undo / +&Redo edit of ID 2");
  Form().mtMsgMessage->SetAsString("Typed");
  EXPECT_EQ(State(), "+&Undo edit of ID 1 / +&Redo edit of ID 2");
  Form().mtMsg.Cancel();
  EXPECT_EQ(State(), "-&Undo / +&Redo edit of ID 2");
}

TEST_F(MainWindowFrameTest, TheStatusBarCountsTheRowsAndSaysWhenASearchWrapped) {
  Open();
  QLabel* Rows = Window->StatusSection(TStatusSection::ssRows);
  QLabel* Message = Window->StatusSection(TStatusSection::ssMessage);
  ASSERT_NE(Rows, nullptr);
  ASSERT_NE(Message, nullptr);
  EXPECT_EQ(Rows->text(), "4 rows");
  EXPECT_TRUE(Rows->isVisible());
  EXPECT_EQ(Message->text(), "");
  Window->edtSearch->setText("message");
  ClickCell(3, ColMessage);
  QTest::keyClick(&Grid(), Qt::Key_F3);
  EXPECT_EQ(Form().mtMsg.RecNo(), 1);
  EXPECT_EQ(Message->text(), SearchWrappedToFirst);
  QTest::keyClick(&Grid(), Qt::Key_F3);
  EXPECT_EQ(Message->text(), "");
  // The counts sit at the right, the message area takes the rest.
  EXPECT_GT(Rows->x(), Message->x());
  EXPECT_TRUE(Driver.Seen().empty());
}

TEST_F(MainWindowFrameTest, TheKeysDialogListsEveryKey) {
  Open();
  QStringList Listed;
  Driver.Then([&Listed](QWidget* W) {
    EXPECT_EQ(W->objectName(), KeysDialogName);
    auto* Table = W->findChild<QTableWidget*>("KeysTable");
    if (Table)
      for (int Row = 0; Row < Table->rowCount(); ++Row)
        Listed << Table->item(Row, 0)->text() + " | " + Table->item(Row, 1)->text();
    qobject_cast<QDialog*>(W)->reject();
  });
  QTest::keyClick(&Grid(), Qt::Key_F1);
  for (const TCommand& C : Commands)
    if (C.Keys[0]) {
      EXPECT_TRUE(Listed.contains(QString::fromStdString(
          KeysText(C) + " | " + PlainMenuText(MenuTitles[static_cast<size_t>(C.Menu)]) + " > " +
          PlainMenuText(C.Text))))
          << C.Name << "\n"
          << Listed.join('\n').toStdString();
    }
  for (const TContextKey& K : ContextKeys)
    EXPECT_TRUE(Listed.contains(QString::fromUtf8(K.Keys) + " | " + QString::fromUtf8(K.Where)))
        << K.Keys;
}

TEST_F(MainWindowFrameTest, AboutNamesTheVersionAndTheCodePageWithItsReason) {
  test::TCodePageScope Pinned("windows-1251");
  Open();
  QString Shown;
  Driver.Then([&Shown](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(Box, nullptr);
    Shown = Box->text();
    Box->done(QMessageBox::Ok);
  });
  Action("actAbout")->trigger();
  EXPECT_TRUE(Shown.startsWith(QStringLiteral("Vellum ") + VELLUM_VERSION_TEXT))
      << Shown.toStdString();
  EXPECT_TRUE(Shown.contains("windows-1251")) << Shown.toStdString();
  EXPECT_EQ(QString::fromStdString(AboutText()), Shown);
}

// A resize gives its width to the Message column; the window never gets so small that the panel
// is cut.
TEST_F(MainWindowFrameTest, TheMessageColumnTakesTheWidthGainedAndThePanelStaysWhole) {
  Open();
  ASSERT_EQ(Grid().columnWidth(ColMessage), TMainWindow::MessageColumnWidth);
  const int Others = Grid().columnWidth(ColID);
  Window->resize(Window->width() + 300, Window->height() + 100);
  QApplication::processEvents();
  EXPECT_EQ(Grid().columnWidth(ColMessage), TMainWindow::MessageColumnWidth + 300);
  EXPECT_EQ(Grid().columnWidth(ColID), Others);

  Window->resize(600, 400);
  QApplication::processEvents();
  EXPECT_GE(Window->width(), TMainWindow::ClientWidth);
  const QRect Quit(Window->SpeedButton1->mapTo(Window.get(), QPoint(0, 0)),
                   Window->SpeedButton1->size());
  EXPECT_TRUE(Window->rect().contains(Quit)) << "the Quit button is cut off";
  EXPECT_GT(Grid().height(), 0);
  EXPECT_EQ(Grid().columnWidth(ColMessage), TMainWindow::MessageColumnWidth);
}

// A message too dark to read on the grid gets a lighter background of its own, painted in its
// cell; a light one does not; View -> Readable dark colours turns it off and on.
TEST_F(MainWindowFrameTest, ADarkColourRowGetsALighterBackgroundAndALightOneDoesNot) {
  Open();
  SetRowColor(2, 0xFF0000);  // pure blue
  const auto Background = [this](int Row) {
    return Grid().Model().data(Index(Row, ColMessage), Qt::BackgroundRole).value<QBrush>();
  };
  const auto Painted = [this](int Row) {
    const QImage Shot = Grid().viewport()->grab().toImage();
    const QRect R = Grid().visualRect(Index(Row, ColMessage));
    // Inside the cell, clear of its lines and of the text's first letter.
    return QColor(Shot.pixel(R.right() - 4, R.center().y()));
  };
  QAction* Readable = Action("actReadableDarkColours");
  EXPECT_TRUE(Readable->isCheckable());
  EXPECT_TRUE(Readable->isChecked());
  ASSERT_EQ(Background(1).style(), Qt::SolidPattern);
  const QColor Light = Background(1).color();
  EXPECT_GT(Light.lightness(), QColor(35, 35, 35).lightness());
  EXPECT_EQ(Painted(1), Light);
  EXPECT_EQ(Background(0).style(), Qt::NoBrush) << "white reads on the grid";
  EXPECT_EQ(Painted(0), QColor(35, 35, 35));
  EXPECT_EQ(Grid().Model().data(Index(1, ColMessage), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(0, 0, 255))
      << "the text keeps its colour";
  EXPECT_EQ(Cell(1, 3), "#FF0000") << "and the Color column its text";

  Readable->trigger();
  EXPECT_FALSE(Readable->isChecked());
  EXPECT_EQ(Background(1).style(), Qt::NoBrush);
  EXPECT_EQ(Painted(1), QColor(35, 35, 35));
  Readable->trigger();
  EXPECT_EQ(Background(1).color(), Light);
}

// A long message's tooltip wraps at the tooltip's width instead of running off the screen.
TEST_F(MainWindowFrameTest, ALongMessagesTooltipWraps) {
  Open();
  std::string Long;
  while (Long.size() < 400) Long += "a long message of many words ";
  SetRowMessage(2, Long);
  const QRect Cell1 = Grid().visualRect(Index(1, ColMessage));
  QHelpEvent Help(QEvent::ToolTip, Cell1.center(), Grid().viewport()->mapToGlobal(Cell1.center()));
  QApplication::sendEvent(Grid().viewport(), &Help);
  QWidget* Tip = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (W->inherits("QTipLabel") && W->isVisible()) Tip = W;
  ASSERT_NE(Tip, nullptr) << "no tooltip showed";
  const int LineHeight = Tip->fontMetrics().height();
  EXPECT_LE(Tip->width(), 640) << "the tooltip runs " << Tip->width() << " pixels wide";
  EXPECT_GE(Tip->height(), 3 * LineHeight) << "in lines";
  QToolTip::hideText();
}

// Ctrl+C and Edit -> Copy copy a cell's real text, line breaks and all, which the cell shows
// with marks in their place.
TEST_F(MainWindowFrameTest, CopyTakesTheCellsRealText) {
  Open();
  SetRowMessage(3, "first line\nsecond line");
  ClickCell(2, ColMessage);
  ASSERT_NE(Cell(2, ColMessage), "first line\nsecond line");
  QApplication::clipboard()->clear();
  QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "first line\nsecond line");
  ClickCell(0, ColMessage);
  Action("actCopy")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "First message");
  // In the search box, Ctrl+C copies its own selection.
  Window->edtSearch->setText("boxed");
  Window->edtSearch->setFocus();
  Window->edtSearch->selectAll();
  QTest::keyClick(Window->edtSearch, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "boxed");
}

// The buttons that act on the file name the open one, not the editor's default.
TEST_F(MainWindowFrameTest, UpdateAndRevertTooltipsNameTheOpenFile) {
  std::filesystem::create_directory("mods");
  Open("mods/dec-systemmsg-ru.dat");
  EXPECT_EQ(Window->btnUpdate->toolTip(), "Update the dec-systemmsg-ru.dat file (Ctrl+Shift+S)");
  EXPECT_EQ(Window->btnReload->toolTip(),
            "Discard changes and reload messages from dec-systemmsg-ru.dat");
}

}  // namespace
}  // namespace vellum
