/*
 * Builds the Help menu's two modal windows. ShowKeysDialog fills a read-only three-column table:
 * first a row for each command in Commands that has a key, then a row for each entry of
 * ContextKeys. AboutText works out which sentence explains the code page in use, and ShowAboutBox
 * shows that text beside the application icon.
 */
#include "ui/helpdialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "rtl/codepage.h"
#include "ui/commands.h"
#include "ui/glyphs.h"
#include "ui/qtconvert.h"

namespace vellum {

namespace {

// A command's keys as the platform names them.
QString NativeKeys(const TCommand& Command) {
  // Null entries of Keys are skipped. Each key text is parsed in Qt's portable form and shown in
  // the platform's own form, with the keys joined by ", ".
  QStringList Names;
  for (const char* Key : Command.Keys)
    if (Key)
      Names
          << QKeySequence::fromString(QString::fromLatin1(Key)).toString(QKeySequence::NativeText);
  return Names.join(QStringLiteral(", "));
}

}  // namespace

void ShowKeysDialog(QWidget* Parent) {
  QDialog Dialog(Parent);
  Dialog.setObjectName(QString::fromLatin1(KeysDialogName));
  Dialog.setWindowTitle(QStringLiteral("Keys"));
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* Table = new QTableWidget(&Dialog);
  Table->setObjectName(QStringLiteral("KeysTable"));
  Table->setColumnCount(3);
  Table->setHorizontalHeaderLabels(
      {QStringLiteral("Key"), QStringLiteral("Command"), QStringLiteral("Does")});
  Table->verticalHeader()->hide();
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto AddRow = [Table](const QString& Keys, const QString& Where, const QString& Does) {
    const int Row = Table->rowCount();
    Table->insertRow(Row);
    Table->setItem(Row, 0, new QTableWidgetItem(Keys));
    Table->setItem(Row, 1, new QTableWidgetItem(Where));
    Table->setItem(Row, 2, new QTableWidgetItem(Does));
  };
  for (const TCommand& C : Commands) {
    // A command whose first key is null gets no row, whatever its other entries hold.
    if (!C.Keys[0]) continue;
    AddRow(NativeKeys(C),
           ToQString(PlainMenuText(MenuTitles[static_cast<size_t>(C.Menu)]) + " > " +
                     PlainMenuText(C.Text)),
           ToQString(C.Help));
  }
  // These rows show their key texts as written, without conversion to the platform's form.
  for (const TContextKey& K : ContextKeys)
    AddRow(ToQString(K.Keys), ToQString(K.Where), ToQString(K.Help));
  Table->resizeColumnsToContents();
  // Stretching comes after the columns are sized, so the Does column takes any width that is left.
  Table->horizontalHeader()->setStretchLastSection(true);
  Layout->addWidget(Table);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, &Dialog);
  // Close has the reject role, so it ends exec() through reject().
  QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  Layout->addWidget(Buttons);
  Dialog.resize(720, 420);
  Dialog.exec();
}

std::string AboutText() {
  const std::string CodePage = AnsiCodePageName();
  const std::string Locale = EnvironmentLocale();
  std::string Why;
  // A code page other than the locale's can only have been chosen from outside, so this case is
  // tested first. For locale "C" with its own code page, the second sentence is chosen.
  if (CodePage != CodePageOfLocale(Locale))
    Why = "the code page the program was given.";
  else if (Locale == "C" || Locale == "POSIX")
    Why = "the code page for the locale \"" + Locale + "\" (no language set).";
  else
    Why = "the code page Windows uses for the language of your locale, \"" + Locale + "\".";
  // The std::string on the left lets the string literals and the version be joined with +.
  return std::string("Vellum ") + VELLUM_VERSION +
         "\n\nThe editor of decoded system-message tables.\n\n"
         "Message texts are 8-bit text; they are read and written in " +
         CodePage + ", " + Why +
         " The file does not say which code page it was written in: another language's "
         "file is opened with that language's locale (LC_ALL), and vellum-cli takes "
         "--codepage NAME.";
}

void ShowAboutBox(QWidget* Parent) {
  QMessageBox Box(Parent);
  Box.setObjectName(QString::fromLatin1(AboutBoxName));
  Box.setWindowTitle(QStringLiteral("About Vellum"));
  // The 64-pixel member of the icon is the one taken.
  Box.setIconPixmap(ApplicationIcon().pixmap(64, 64));
  // Plain text keeps the locale's name and the quotes from being read as markup.
  Box.setTextFormat(Qt::PlainText);
  Box.setText(QString::fromStdString(AboutText()));
  Box.setStandardButtons(QMessageBox::Ok);
  Box.exec();
}

}  // namespace vellum
