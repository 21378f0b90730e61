/*
 * Exercises the open, save and colour dialog wrappers and ShowMessage through a modal driver: each
 * test queues a handler with Then, the handler reads the Qt dialog it is given and accepts or
 * rejects it, and the test then checks what Execute returned and the field the wrapper filled.
 * Files are written into a temporary folder before each file dialog test, and paths are compared
 * in canonical form because the dialog may answer a path spelled differently from the one it was
 * given.
 */
#include "ui/commondialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <ostream>
#include <string>

#include "modaldriver.h"
#include "testutil.h"
#include "ui/application.h"
#include "ui/qtconvert.h"

namespace vellum {
namespace {

using test::TModalDriver;

class CommonDialogsTest : public ::testing::Test {
 protected:
  test::TTempDir Dir;

  // The save dialog's preset names dec-systemmsg-e.dat, which exists, so an overwrite question
  // would follow if the wrapper did not turn it off; export.txt gives the open dialog an existing
  // file to pick.
  void SetUp() override {
    test::WriteFileBytes(Dir.File("export.txt"), "1\t0\ttext\n");
    test::WriteFileBytes(Dir.File("dec-systemmsg-e.dat"), "old");
  }
  // QDir::canonicalPath resolves links and relative parts and answers an empty string for a path
  // that does not exist, so both sides of a comparison must name real files.
  std::string Canonical(const std::string& Path) const {
    return QDir(QString::fromStdString(Path)).canonicalPath().toStdString();
  }
};

TEST_F(CommonDialogsTest, OpenDialogAnswersTheChosenFileInItsInitialFolder) {
  TOpenDialog Dialog;
  Dialog.Title = "Import from l2disasm's produced file";
  Dialog.InitialDir = Dir.Path().string();
  QString Title, Folder;
  bool ExistingOnly = false;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* File = qobject_cast<QFileDialog*>(W);
    ASSERT_NE(File, nullptr);
    Title = File->windowTitle();
    Folder = File->directory().canonicalPath();
    // Both conditions are needed: ExistingFile alone would also hold for a dialog in save mode.
    ExistingOnly = File->fileMode() == QFileDialog::ExistingFile &&
                   File->acceptMode() == QFileDialog::AcceptOpen;
    // As the user types it: the name edit has the focus, so selectFile would not fill it.
    auto* Name = File->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(Name, nullptr);
    QTest::keyClicks(Name, "export.txt");
    QTest::keyClick(Name, Qt::Key_Return);
    static_cast<QDialog*>(File)->accept();
  });
  ASSERT_TRUE(Dialog.Execute());
  // Seen lists each modal window the driver met; exactly one means no second dialog or message box
  // appeared.
  EXPECT_EQ(Driver.Seen(), std::vector<std::string>{OpenDialogName});
  EXPECT_EQ(Title, "Import from l2disasm's produced file");
  EXPECT_EQ(Folder.toStdString(), Canonical(Dir.Path().string()));
  EXPECT_TRUE(ExistingOnly);
  EXPECT_EQ(Canonical(Dialog.FileName), Canonical(Dir.File("export.txt")));
}

TEST_F(CommonDialogsTest, ACancelledDialogLeavesTheFileName) {
  TOpenDialog Dialog;
  Dialog.InitialDir = Dir.Path().string();
  Dialog.FileName = "unchanged";
  TModalDriver Driver;
  // Rejecting makes Execute answer false, and FileName must keep the value set before the call.
  Driver.Then([](QWidget* W) { qobject_cast<QDialog*>(W)->reject(); });
  EXPECT_FALSE(Dialog.Execute());
  EXPECT_EQ(Dialog.FileName, "unchanged");
}

TEST_F(CommonDialogsTest, SaveDialogStartsAtThePresetFileAndTakesItWithoutAQuestion) {
  TSaveDialog Dialog;
  Dialog.Title = "Update message file";
  Dialog.FileName = Dir.File("dec-systemmsg-e.dat");
  QStringList Preset;
  bool NoQuestion = false;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* File = qobject_cast<QFileDialog*>(W);
    ASSERT_NE(File, nullptr);
    // Read before accepting: at this point the selection holds only what the wrapper preset.
    Preset = File->selectedFiles();
    NoQuestion = File->testOption(QFileDialog::DontConfirmOverwrite) &&
                 File->acceptMode() == QFileDialog::AcceptSave;
    static_cast<QDialog*>(File)->accept();
  });
  // An overwrite question would be a second modal window, which fails the driver.
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Driver.Seen(), std::vector<std::string>{SaveDialogName});
  ASSERT_EQ(Preset.size(), 1);
  EXPECT_EQ(Canonical(Preset.first().toStdString()), Canonical(Dir.File("dec-systemmsg-e.dat")));
  EXPECT_TRUE(NoQuestion);
  EXPECT_EQ(Canonical(Dialog.FileName), Canonical(Dir.File("dec-systemmsg-e.dat")));
}

// Preset is the TColor given to the wrapper, ExpectedPreset the QColor the picker must show for
// it, Chosen what the handler picks, and Expected the TColor the wrapper must answer.
struct TColorPick {
  TColor Preset;
  QColor ExpectedPreset;
  QColor Chosen;
  TColor Expected;
  // Prints both colours in hex, so a failing case names its values the way the table writes them.
  friend void PrintTo(const TColorPick& C, std::ostream* Os) {
    *Os << "preset " << std::hex << C.Preset << ", chosen " << C.Expected;
  }
};

class ColorDialogTest : public ::testing::TestWithParam<TColorPick> {};

TEST_P(ColorDialogTest, StartsAtThePresetAndAnswersRedInTheLowByte) {
  const TColorPick& C = GetParam();
  TQtColorDialog Dialog;
  Dialog.Color = C.Preset;
  QColor Shown;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* Picker = qobject_cast<QColorDialog*>(W);
    ASSERT_NE(Picker, nullptr);
    Shown = Picker->currentColor();
    Picker->setCurrentColor(C.Chosen);
    Picker->accept();
  });
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Shown, C.ExpectedPreset);
  EXPECT_EQ(Dialog.Color, C.Expected);
}

// Red sits in the low byte: 0x0000FF shows as QColor(255, 0, 0), and choosing (0x12, 0x34, 0x56)
// answers 0x563412; the third case, 2302755 or 0x232323, checks that a grey of 35 in each channel
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Picks, ColorDialogTest,
    ::testing::Values(TColorPick{0x0000FF, QColor(255, 0, 0), QColor(0x12, 0x34, 0x56), 0x563412},
                      TColorPick{0x563412, QColor(0x12, 0x34, 0x56), QColor(0, 0, 255), 0xFF0000},
                      TColorPick{2302755, QColor(35, 35, 35), QColor(35, 35, 35), 2302755}));

// The colour is changed in the picker before rejecting, so the test shows that a cancelled pick
// does not copy the current colour back.
TEST(ColorDialogCancelTest, ACancelledPickKeepsTheColour) {
  TQtColorDialog Dialog;
  Dialog.Color = 0x00FF00;
  TModalDriver Driver;
  Driver.Then([](QWidget* W) {
    qobject_cast<QColorDialog*>(W)->setCurrentColor(Qt::red);
    qobject_cast<QDialog*>(W)->reject();
  });
  EXPECT_FALSE(Dialog.Execute());
  EXPECT_EQ(Dialog.Color, 0x00FF00);
}

// Clicking Ok ends the box; the test expects one button, no icon, the application's title and the
// text unchanged.
TEST(ShowMessageTest, OneOkButtonUnderTheApplicationTitleAndTheTextAsItIs) {
  QString Title, Text;
  int Buttons = 0;
  QMessageBox::Icon Icon = QMessageBox::Critical;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(Box, nullptr);
    Title = Box->windowTitle();
    Text = Box->text();
    Buttons = static_cast<int>(Box->buttons().size());
    Icon = Box->icon();
    Box->button(QMessageBox::Ok)->click();
  });
  ShowMessage("Not found");
  EXPECT_EQ(Title, ApplicationTitle);
  EXPECT_EQ(Text, "Not found");
  EXPECT_EQ(Buttons, 1);
  EXPECT_EQ(Icon, QMessageBox::NoIcon);
}

}  // namespace
}  // namespace vellum
