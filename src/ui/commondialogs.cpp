/*
 * Runs Qt's own file, colour and message dialogs modally over the active window and copies the
 * results back into the plain value holders. RunFileDialog serves both file classes: it sets the
 * mode, presets the folder and the file, and can add the recent-files list. After acceptance it
 * prefers a file activated in that list over the dialog's own selection. Paths cross into Qt
 * through the local file-name encoding and back, so names pass through as the file system's bytes.
 */
#include "ui/commondialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>

#include "app/recentfiles.h"
#include "ui/qtconvert.h"

namespace vellum {

namespace {

// decodeName and encodeName convert between the file system's bytes and QString in opposite
// directions.
QString ToQPath(const std::string& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path));
}

std::string FromQPath(const QString& Path) {
  return QFile::encodeName(Path).toStdString();
}

// The list of recent files under the folder's view of Qt's own dialog, whose layout is a grid:
// a file activated in it is Chosen, and the dialog is accepted.
void AddRecentFiles(QFileDialog& Dialog, const std::vector<std::string>& Files, QString& Chosen) {
  auto* Layout = qobject_cast<QGridLayout*>(Dialog.layout());
  // Any layout other than a grid leaves the dialog without the list, and Chosen stays empty.
  if (!Layout) return;
  auto* List = new QListWidget(&Dialog);
  List->setObjectName(QString::fromLatin1(RecentFilesListName));
  // The list is capped at about six text lines, so it stays small beneath the folder view.
  List->setMaximumHeight(List->fontMetrics().height() * 6);
  for (const std::string& File : Files) {
    const QString Path = ToQPath(File);
    const QFileInfo Info(Path);
    auto* Item =
        new QListWidgetItem(Info.fileName() + QStringLiteral(" \u2014 ") + Info.path(), List);
    Item->setData(Qt::UserRole, Path);
    Item->setToolTip(Path);
    // A file that is gone stays listed, but it cannot be selected or activated, and its tooltip
    // says it was not found.
    if (!TRecentFiles::Available(File)) {
      Item->setFlags(Item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
      Item->setToolTip(Path + QStringLiteral(" (not found)"));
    }
  }
  QObject::connect(List, &QListWidget::itemActivated, &Dialog,
                   [&Dialog, &Chosen](QListWidgetItem* Item) {
                     if (!(Item->flags() & Qt::ItemIsEnabled)) return;
                     Chosen = Item->data(Qt::UserRole).toString();
                     // Accepting here ends exec directly with Chosen set, which RunFileDialog
                     // checks before the dialog's own selection.
                     static_cast<QDialog&>(Dialog).done(QDialog::Accepted);
                   });
  // The label and the list go in a new bottom row, with the list spanning every column after the
  // label's.
  const int Row = Layout->rowCount();
  Layout->addWidget(new QLabel(QStringLiteral("Recent files:"), &Dialog), Row, 0);
  Layout->addWidget(List, Row, 1, 1, Layout->columnCount() - 1);
}

// Qt's own dialog rather than the desktop's: it behaves the same on every desktop and under
// every platform plugin, and answers to the keyboard and the tests alike.
bool RunFileDialog(QFileDialog::AcceptMode Mode, const char* Name, const std::string& Title,
                   const std::string& InitialDir, std::string& FileName,
                   const std::vector<std::string>& RecentFiles = {}) {
  QFileDialog Dialog(QApplication::activeWindow(), ToQString(Title));
  Dialog.setObjectName(QString::fromLatin1(Name));
  Dialog.setOption(QFileDialog::DontUseNativeDialog);
  Dialog.setAcceptMode(Mode);
  if (Mode == QFileDialog::AcceptSave) {
    Dialog.setFileMode(QFileDialog::AnyFile);
    // No overwrite question: an existing file is taken as chosen.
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
  QString Recent;
  if (!RecentFiles.empty()) AddRecentFiles(Dialog, RecentFiles, Recent);
  // On cancel, FileName is left as it was.
  if (Dialog.exec() != QDialog::Accepted) return false;
  if (!Recent.isEmpty()) {
    FileName = FromQPath(Recent);
    return true;
  }
  const QStringList Files = Dialog.selectedFiles();
  // An accepted dialog with no selection still counts as cancelled.
  if (Files.isEmpty()) return false;
  FileName = FromQPath(Files.first());
  return true;
}

}  // namespace

bool TOpenDialog::Execute() {
  return RunFileDialog(QFileDialog::AcceptOpen, OpenDialogName, Title, InitialDir, FileName,
                       RecentFiles);
}

bool TSaveDialog::Execute() {
  return RunFileDialog(QFileDialog::AcceptSave, SaveDialogName, Title, InitialDir, FileName);
}

bool TQtColorDialog::Execute() {
  QColorDialog Dialog(QApplication::activeWindow());
  Dialog.setObjectName(QString::fromLatin1(ColorDialogName));
  Dialog.setOption(QColorDialog::DontUseNativeDialog);
  const QColor Preset = ToQColor(Color);
  // If the preset converts to an invalid QColor, the dialog keeps Qt's default colour.
  if (Preset.isValid()) Dialog.setCurrentColor(Preset);
  if (Dialog.exec() != QDialog::Accepted) return false;
  Color = FromQColor(Dialog.selectedColor());
  return true;
}

void ShowMessage(std::string_view Text) {
  QMessageBox Box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), ToQString(Text),
                  QMessageBox::Ok, QApplication::activeWindow());
  Box.setObjectName(QString::fromLatin1(MessageBoxName));
  // Plain text keeps characters in Text that look like markup from being read as rich text.
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

}  // namespace vellum
