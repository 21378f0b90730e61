// The window's files: Open, Open Recent and a dropped file, each asking first when there are
// unsaved changes; and what the window remembers in its settings, a settings file that cannot
// be read or holds nonsense ignored.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

#include "mainwindowfixture.h"
#include "ui/commondialogs.h"
#include "ui/windowsettings.h"

namespace vellum {
namespace {

using test::ColMessage;
using test::MainWindowTest;
using test::TModalDriver;

class MainWindowFileTest : public MainWindowTest {
 protected:
  std::string SettingsFile() { return Dir.File("settings/vellum.conf"); }
  // The window on the default file with the settings file of this test.
  void OpenWithSettings() {
    WriteMessageFile();
    Settings = std::make_unique<TWindowSettings>(QString::fromStdString(SettingsFile()));
    Window = std::make_unique<TMainWindow>(&Services, DefaultMsgFileName, nullptr, Settings.get());
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  // The window closed as the user closes it ("Really quit?" answered), then opened again.
  void CloseAndReopen() {
    Driver.Then(Answer("Да"));
    Window->close();
    Window.reset();
    Settings.reset();
    OpenWithSettings();
  }
  // Another message file of two records.
  static std::string WriteOther(const std::string& Name) {
    std::vector<TMsg> Msgs(2);
    Msgs[0].ID = 10;
    Msgs[0].Message = "Other ten";
    Msgs[1].ID = 20;
    Msgs[1].Message = "Other twenty";
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(Name);
    return std::filesystem::absolute(Name).lexically_normal().string();
  }
  void EditRow2() {
    Form().mtMsg.SetRecNo(2);
    Form().mtMsg.Edit();
    Form().mtMsgMessage->SetAsString("Edited");
    Form().mtMsg.Post();
  }
  void DropFile(const std::string& Name) {
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Name))});
    const QPoint At = Window->rect().center();
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
    QApplication::sendEvent(Window.get(), &Enter);
    ASSERT_TRUE(Enter.isAccepted()) << "a message file is welcome";
    QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
    QApplication::sendEvent(Window.get(), &Drop);
    // The open runs once the drop is over.
    QApplication::processEvents();
  }
  QMenu* RecentMenu() {
    auto* Menu = Window->Action("actOpenRecent")->menu();
    EXPECT_NE(Menu, nullptr);
    QMetaObject::invokeMethod(Menu, "aboutToShow");
    return Menu;
  }

  std::unique_ptr<TWindowSettings> Settings;
};

// What the user left comes back at the next start: the window's size and place, the columns'
// widths, the search text, readable dark colours, the recent files and the dialogs' folders.
TEST_F(MainWindowFileTest, TheSettingsComeBackAtTheNextStart) {
  OpenWithSettings();
  EXPECT_TRUE(Settings->Readable());
  std::filesystem::create_directory("exports");
  Window->resize(1000, 700);
  Grid().setColumnWidth(0, 80);
  Grid().setColumnWidth(2, 500);
  QApplication::processEvents();
  const std::vector<int> Widths = Grid().ColumnWidths();
  Window->edtSearch->setText("Third");
  Window->Action("actReadableDarkColours")->trigger();
  const std::string Other = WriteOther("other.dat");
  ASSERT_TRUE(Window->OpenFile("other.dat"));
  Settings->ImportFolder = std::filesystem::absolute("exports").string();

  CloseAndReopen();
  EXPECT_EQ(Window->size(), QSize(1000, 700));
  EXPECT_EQ(Grid().ColumnWidths(), Widths);
  EXPECT_EQ(Grid().columnWidth(0), 80);
  EXPECT_EQ(Window->edtSearch->text(), "Third");
  EXPECT_FALSE(Form().ReadableDarkColours());
  EXPECT_FALSE(Window->Action("actReadableDarkColours")->isChecked());
  const std::string Default = std::filesystem::absolute(DefaultMsgFileName).string();
  // The file the window opened with is the newest again.
  EXPECT_EQ(Window->RecentFiles().Names(), (std::vector<std::string>{Default, Other}));
  EXPECT_EQ(Settings->ImportFolder, std::filesystem::absolute("exports").string());

  // The import dialog opens in the folder remembered, not the message file's.
  QString Folder;
  Driver.Then([&Folder](QWidget* W) {
    Folder = qobject_cast<QFileDialog*>(W)->directory().absolutePath();
    qobject_cast<QDialog*>(W)->reject();
  });
  Window->Action("actImport")->trigger();
  EXPECT_EQ(Folder.toStdString(), std::filesystem::absolute("exports").string());
}

// A settings file that is not one, or whose values make no sense, gives the defaults, never a
// crash, and the next write makes it sound again.
TEST_F(MainWindowFileTest, AnUnreadableOrSenselessSettingsFileGivesTheDefaults) {
  const struct {
    const char* Case;
    std::string Content;
  } Cases[] = {
      {"binary", std::string("\x00\xff\xfe[\x01\x02\n=\x80\x81\n\x00[[[", 16)},
      {"nonsense values",
       "[window]\ngeometry=zzz\nstate=@ByteArray(\\x1\\x2)\ncolumns=-5, abc, 9999999, 1\n"
       "[folders]\nopen=/no/such/folder\nimport=relative\nsave=@Variant(\\0\\0\\0\\x7f)\n"
       "[search]\ntext=@Invalid()\n[recent]\nfiles=relative.dat, , /\\0x\n"
       "[view]\nreadableDarkColours=maybe\n"},
      {"too many columns", "[window]\ncolumns=50, 50, 50, 50, 50\n"},
      {"a huge search text", "[search]\ntext=" + std::string(5000, 'x') + "\n"},
  };
  for (const auto& Case : Cases) {
    std::filesystem::create_directories(Dir.File("settings"));
    test::WriteFileBytes(SettingsFile(), Case.Content);
    OpenWithSettings();
    EXPECT_EQ(Grid().columnWidth(ColMessage), TMainWindow::MessageColumnWidth) << Case.Case;
    EXPECT_EQ(Window->size(), QSize(TMainWindow::ClientWidth, Window->height())) << Case.Case;
    EXPECT_TRUE(Form().ReadableDarkColours()) << Case.Case;
    EXPECT_TRUE(Settings->OpenFolder.empty() && Settings->ImportFolder.empty() &&
                Settings->SaveFolder.empty())
        << Case.Case;
    EXPECT_EQ(Window->edtSearch->text(), " ") << Case.Case << ": the design's search text";
    EXPECT_EQ(Window->RecentFiles().Names(),
              std::vector<std::string>{std::filesystem::absolute(DefaultMsgFileName).string()})
        << Case.Case;
    EXPECT_EQ(Form().mtMsg.RowCount(), 4) << Case.Case;
    // Written afresh, it reads back whole.
    Window->SaveSettings();
    TWindowSettings Again(QString::fromStdString(SettingsFile()));
    EXPECT_TRUE(Again.Readable()) << Case.Case;
    EXPECT_EQ(Again.ColumnWidths.size(), TWindowSettings::ColumnCount) << Case.Case;
    Window.reset();
    Settings.reset();
  }
}

// Open Recent lists the files newest first, one no longer there disabled; one chosen opens,
// after the question when there are unsaved changes ("Нет" keeps them).
TEST_F(MainWindowFileTest, OpenRecentOpensAFileAskingFirstWhenThereAreChanges) {
  OpenWithSettings();
  const std::string Other = WriteOther("other.dat");
  const std::string Gone = WriteOther("gone.dat");
  ASSERT_TRUE(Window->OpenFile("gone.dat"));
  ASSERT_TRUE(Window->OpenFile("other.dat"));
  ASSERT_TRUE(Window->OpenFile(DefaultMsgFileName));
  std::filesystem::remove("gone.dat");
  EXPECT_TRUE(Window->Action("actOpenRecent")->isEnabled());

  QMenu* Menu = RecentMenu();
  ASSERT_EQ(Menu->actions().size(), 3);
  EXPECT_EQ(Menu->actions()[1]->text(), "other.dat");
  EXPECT_EQ(Menu->actions()[1]->toolTip().toStdString(), Other);
  EXPECT_TRUE(Menu->actions()[1]->isEnabled());
  EXPECT_EQ(Menu->actions()[2]->text(), "gone.dat");
  EXPECT_FALSE(Menu->actions()[2]->isEnabled()) << "a file no longer there";

  EditRow2();
  QString Asked;
  Driver.Then(Answer("Нет", &Asked));
  Menu->actions()[1]->trigger();
  EXPECT_TRUE(Asked.contains("Changes will be lost")) << Asked.toStdString();
  EXPECT_EQ(Form().FileName(), DefaultMsgFileName);
  EXPECT_EQ(Cell(1, ColMessage), "Edited");
  EXPECT_TRUE(Form().Modified());

  Driver.Then(Answer("Да"));
  RecentMenu()->actions()[1]->trigger();
  EXPECT_EQ(Form().FileName(), Other);
  EXPECT_EQ(Cell(0, ColMessage), "Other ten");
  EXPECT_FALSE(Form().Modified());
  EXPECT_EQ(Window->RecentFiles().Names().front(), Other);
}

// A file dropped on the window opens: at once without changes, after the question with them.
TEST_F(MainWindowFileTest, ADroppedFileOpens) {
  Open();
  const std::string Other = WriteOther("other.dat");
  DropFile(Other);
  EXPECT_TRUE(Driver.Seen().empty());
  EXPECT_EQ(Form().FileName(), Other);
  EXPECT_EQ(Form().mtMsg.RowCount(), 2);

  EditRow2();
  const std::string First = std::filesystem::absolute(DefaultMsgFileName).string();
  Driver.Then(Answer("Нет"));
  DropFile(First);
  EXPECT_EQ(Form().FileName(), Other);
  EXPECT_EQ(Cell(1, ColMessage), "Edited");
  Driver.Then(Answer("Да"));
  DropFile(First);
  EXPECT_EQ(Form().FileName(), First);
  EXPECT_EQ(Form().mtMsg.RowCount(), 4);
}

// Ctrl+O shows the Open dialog with the recent files; one chosen from the list opens. A file
// that cannot be read is refused in the error box, and the table stays with its edits.
TEST_F(MainWindowFileTest, CtrlOOpensTheChosenFileAndAFailedOpenKeepsTheTable) {
  OpenWithSettings();
  const std::string Other = WriteOther("other.dat");
  ASSERT_TRUE(Window->OpenFile("other.dat"));
  ASSERT_TRUE(Window->OpenFile(DefaultMsgFileName));
  test::WriteFileBytes("broken.dat", test::Bytes({5, 0, 0, 0, 1}));

  EditRow2();
  QString Error;
  Driver.Then(ChooseFile("broken.dat")).Then(Answer("Да")).Then(ErrorBox(&Error));
  QTest::keyClick(&Grid(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(Error.contains("broken.dat")) << Error.toStdString();
  EXPECT_EQ(Form().FileName(), DefaultMsgFileName);
  EXPECT_EQ(Cell(1, ColMessage), "Edited");
  EXPECT_TRUE(Form().Modified());
  EXPECT_TRUE(Form().CanUndo());

  QStringList Listed;
  Driver
      .Then([&Listed](QWidget* W) {
        auto* List = W->findChild<QListWidget*>(RecentFilesListName);
        ASSERT_NE(List, nullptr) << "no recent files in the Open dialog";
        for (int I = 0; I < List->count(); ++I) Listed << List->item(I)->toolTip();
        emit List->itemActivated(List->item(1));
      })
      .Then(Answer("Да"));
  Window->Action("actOpen")->trigger();
  EXPECT_EQ(Listed.size(), 2);
  EXPECT_EQ(Form().FileName(), Other);
  EXPECT_EQ(Form().mtMsg.RowCount(), 2);
}

}  // namespace
}  // namespace vellum
