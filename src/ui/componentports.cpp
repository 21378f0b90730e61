#include "ui/componentports.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>

#include "rtl/codepage.h"
#include "ui/application.h"
#include "ui/qtconvert.h"

namespace vellum {

bool IsFolder(const std::string& Name) {
  return !Name.empty() && QFileInfo(QFile::decodeName(QByteArray::fromStdString(Name))).isDir();
}

std::string FolderOf(const std::string& FileName) {
  const QFileInfo Info(QFile::decodeName(QByteArray::fromStdString(FileName)));
  return QFile::encodeName(Info.absolutePath()).toStdString();
}

void TWidgetVisibility::SetVisible(bool Value) {
  FWidget.setVisible(Value);
}

std::string TLineEditText::Text() {
  // A search for "?" in place of a character the code page lacks would find the wrong rows.
  return QStringToAnsi(FEdit.text());
}

bool TColorDialogPort::Execute(int32_t& Color) {
  FDialog.Color = Color;
  if (!FDialog.Execute()) return false;
  Color = FDialog.Color;
  return true;
}

std::string TQtClipboard::Text() {
  // Characters the code page lacks are refused with their names rather than pasted as "?".
  return QStringToAnsi(QApplication::clipboard()->text());
}

void TQtClipboard::SetText(const std::string& Text) {
  QApplication::clipboard()->setText(AnsiToQString(Text));
}

bool TQtInputQuery::Execute(const std::string& Caption, const std::string& Prompt,
                            std::string& Value) {
  QInputDialog Dialog(&FParent);
  Dialog.setObjectName(FName);
  Dialog.setWindowTitle(ToQString(Caption));
  Dialog.setLabelText(ToQString(Prompt));
  Dialog.setInputMode(QInputDialog::TextInput);
  Dialog.setTextValue(AnsiToQString(Value));
  if (auto* Edit = Dialog.findChild<QLineEdit*>()) Edit->setObjectName(QStringLiteral("edtValue"));
  if (Dialog.exec() != QDialog::Accepted) return false;
  Value = QStringToAnsi(Dialog.textValue());
  return true;
}

void TWindowTitle::DocumentChanged(const std::string& FileName, bool Modified) {
  // File names are the file system's bytes. Qt takes "[*]" in a title as the place of the
  // modified mark and "[*][*]" as the text "[*]", so a name holding it is shown as it is.
  const QFileInfo File(QFile::decodeName(QByteArray::fromStdString(FileName)));
  QString Name = File.fileName();
  Name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  FWindow.setWindowTitle(FCaption + QStringLiteral(" \u2014 ") + Name + QStringLiteral("[*]"));
  FWindow.setWindowFilePath(File.absoluteFilePath());
  FWindow.setWindowModified(Modified);
}

TStatusBarSections::TStatusBarSections(QStatusBar& Bar,
                                       std::span<const TStatusSectionPlace> Places) {
  for (const TStatusSectionPlace& Place : Places) {
    auto* Label = new QLabel(&Bar);
    Label->setTextFormat(Qt::PlainText);
    Label->setObjectName(QString::fromLatin1(Place.Name));
    if (Place.Stretches) {
      // A long message is cut rather than pushing the counts out of the window.
      Label->setMinimumWidth(1);
      Bar.addWidget(Label, 1);
    } else {
      Bar.addPermanentWidget(Label);
    }
    FLabels[Place.Section] = Label;
  }
}

void TStatusBarSections::SetStatusText(TStatusSection Section, const std::string& Text) {
  if (QLabel* L = Label(Section)) L->setText(AnsiToQString(Text));
}

QLabel* TStatusBarSections::Label(TStatusSection Section) const {
  auto It = FLabels.find(Section);
  return It == FLabels.end() ? nullptr : It->second;
}

void TDesktopServices::ShowMessage(const std::string& Text) {
  vellum::ShowMessage(AnsiToUtf8(Text));
}

void TDesktopServices::Halt() {
  vellum::Halt(HaltExitCode);
}

}  // namespace vellum
