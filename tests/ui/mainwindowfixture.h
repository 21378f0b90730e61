// The real main window in tests: a message file of four records made in a scratch folder, the
// units started as the program starts them, and helpers that click, type and answer dialogs
// as a user does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "modaldriver.h"
#include "testutil.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"

namespace vellum::test {

// The application's services with Halt recorded instead of ending the test program.
class TRecordingServices : public TApplicationServices {
 public:
  std::vector<std::string> Messages;
  int Halts = 0;
  void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
  void Halt() override { ++Halts; }
};

constexpr int ColID = 0, ColGroup = 1, ColMessage = 2, ColColor = 3;

// The real window on a message file of four records made in a scratch folder, which is the
// current directory while a test runs, with the units started as the program starts them.
class MainWindowTest : public ::testing::Test {
 protected:
  test::TTempDir Dir;
  char SavedDir[PATH_MAX] = {};
  TModalDriver Driver;
  TUnitsStartup Units;
  TRecordingServices Services;
  std::unique_ptr<TMainWindow> Window;

  void SetUp() override {
    ASSERT_NE(::getcwd(SavedDir, sizeof SavedDir), nullptr);
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
  }
  void TearDown() override {
    Window.reset();
    EXPECT_EQ(::chdir(SavedDir), 0);
  }

  static void WriteMessageFile(const std::string& FileName = DefaultMsgFileName) {
    std::vector<TMsg> Msgs(4);
    const char* Texts[] = {"First message", "Second line", "Third message", "Fourth message"};
    for (int I = 0; I < 4; ++I) {
      Msgs[I].ID = I + 1;
      Msgs[I].Message = Texts[I];
      Msgs[I].Group = I % 2 + 1;
      Msgs[I].ColorBytes = 0xFFFFFF;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(FileName);
  }
  // Opens the window on a message file written at FileName, as the program given FileName.
  void Open(const std::string& FileName = DefaultMsgFileName) {
    WriteMessageFile(FileName);
    Window = std::make_unique<TMainWindow>(&Services, FileName);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }

  TqzDBGridEh& Grid() { return *Window->qzDBGridEh1; }
  TForm1& Form() { return Window->Form(); }
  QModelIndex Index(int Row, int Column) { return Grid().Model().index(Row, Column); }
  QString Cell(int Row, int Column, int Role = Qt::DisplayRole) {
    return Grid().Model().data(Index(Row, Column), Role).toString();
  }
  void ClickCell(int Row, int Column) {
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {},
                      Grid().visualRect(Index(Row, Column)).center());
  }
  // Clicks the cell and types Text into it as a user does: the first key opens the editor.
  void TypeInto(int Row, int Column, const QString& Text) {
    ClickCell(Row, Column);
    QTest::keyClick(&Grid(), Text.at(0).toLatin1());
    auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(Editor, nullptr) << "no cell editor opened";
    Editor->setText(Text);
  }
  // Opens the editor of a cell as a user does (a click, then a key) and puts Text in it
  // without committing it.
  QLineEdit* OpenEditor(int Row, int Column, const QString& Text) {
    ClickCell(Row, Column);
    QTest::keyClick(&Grid(), 'x');
    auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_NE(Editor, nullptr) << "no cell editor opened";
    if (Editor) Editor->setText(Text);
    return Editor;
  }
  // The cell editor open in the grid, nullptr when there is none.
  QLineEdit* OpenCellEditor() {
    QApplication::processEvents();
    return Grid().OpenLineEditor();
  }
  // A step that notes the standard error box's text and closes it.
  static TModalDriver::TStep ErrorBox(QString* Text) {
    return [Text](QWidget* W) {
      auto* Box = qobject_cast<QMessageBox*>(W);
      if (!Box) {
        ADD_FAILURE() << "not the error box: " << W->objectName().toStdString();
        return qobject_cast<QDialog*>(W)->done(0);
      }
      *Text = Box->text();
      Box->done(QMessageBox::Ok);
    };
  }
  // A step that types Name into a file dialog and accepts it, noting the folder it opened in.
  static TModalDriver::TStep ChooseFile(const std::string& Name, QString* Folder = nullptr) {
    return [Name, Folder](QWidget* W) {
      auto* File = qobject_cast<QFileDialog*>(W);
      ASSERT_NE(File, nullptr) << W->objectName().toStdString();
      if (Folder) *Folder = File->directory().canonicalPath();
      auto* Edit = File->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(Edit, nullptr);
      QTest::keyClicks(Edit, QString::fromStdString(Name));
      QTest::keyClick(Edit, Qt::Key_Return);
      if (File->isVisible()) static_cast<QDialog*>(File)->accept();
    };
  }
  // A step that notes the message dialog's text and presses its button Caption.
  static TModalDriver::TStep Answer(const char* Caption, QString* Text = nullptr) {
    return [Caption, Text](QWidget* W) {
      if (Text)
        if (auto* Message = Child<QLabel>(W, "Message")) *Text = Message->text();
      for (auto* B : W->findChildren<QPushButton*>())
        if (B->text() == QString::fromUtf8(Caption)) return QTest::mouseClick(B, Qt::LeftButton);
      ADD_FAILURE() << "no button " << Caption;
      qobject_cast<QDialog*>(W)->done(0);
    };
  }
};

}  // namespace vellum::test
