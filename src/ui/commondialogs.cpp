#include "ui/commondialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/qtconvert.h"

namespace vellum {

namespace {

QString ToQPath(const std::string& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path));
}

std::string FromQPath(const QString& Path) {
  return QFile::encodeName(Path).toStdString();
}

// Qt's own dialog rather than the desktop's: it behaves the same on every desktop and under
// every platform plugin, and answers to the keyboard and the tests alike.
bool RunFileDialog(QFileDialog::AcceptMode Mode, const char* Name, const std::string& Title,
                   const std::string& InitialDir, std::string& FileName) {
  QFileDialog Dialog(QApplication::activeWindow(), ToQString(Title));
  Dialog.setObjectName(QString::fromLatin1(Name));
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setAcceptMode(Mode);
  if (Mode == QFileDialog::AcceptSave) {
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    Dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!InitialDir.empty()) Dialog.setDirectory(ToQPath(InitialDir));
  if (!FileName.empty()) {
    const QFileInfo Preset(ToQPath(FileName));
    // A bare name stays in the initial folder; a name with a folder opens there.
    if (FileName.find('/') != std::string::npos) Dialog.setDirectory(Preset.absolutePath());
    Dialog.selectFile(Preset.fileName());
  }
  if (Dialog.exec() != QDialog::Accepted) return false;
  const QStringList Files = Dialog.selectedFiles();
  if (Files.isEmpty()) return false;
  FileName = FromQPath(Files.first());
  return true;
}

}  // namespace

bool TOpenDialog::Execute() {
  return RunFileDialog(QFileDialog::AcceptOpen, OpenDialogName, Title, InitialDir, FileName);
}

bool TSaveDialog::Execute() {
  return RunFileDialog(QFileDialog::AcceptSave, SaveDialogName, Title, InitialDir, FileName);
}

bool TQtColorDialog::Execute() {
  QColorDialog Dialog(QApplication::activeWindow());
  Dialog.setObjectName(QString::fromLatin1(ColorDialogName));
  Dialog.setOption(QColorDialog::DontUseNativeDialog);
  const QColor Preset = ToQColor(Color);
  if (Preset.isValid()) Dialog.setCurrentColor(Preset);
  if (Dialog.exec() != QDialog::Accepted) return false;
  Color = FromQColor(Dialog.selectedColor());
  return true;
}

void ShowMessage(std::string_view Text) {
  QMessageBox Box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), ToQString(Text),
                  QMessageBox::Ok, QApplication::activeWindow());
  Box.setObjectName(QString::fromLatin1(MessageBoxName));
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

}  // namespace vellum
