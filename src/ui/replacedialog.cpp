/*
 * Builds the Find and Replace dialog and moves it between two states: no preview, or a preview
 * that matches the inputs exactly as they stand. The constructor lays out the inputs, the two
 * tables and the buttons, and connects every input to ForgetPreview. ShowPreview asks the form for
 * a preview of the current options and scope, splits its rows between the two tables and keeps it
 * in FPreview. ApplyPreview hands only that kept preview to the form. Any edit clears FPreview and
 * disables Apply, so Apply never acts on a preview made from other inputs.
 */
#include "ui/replacedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/counttext.h"
#include "app/msgdiffreport.h"
#include "ui/application.h"
#include "ui/qtconvert.h"

namespace vellum {

namespace {

// Makes a read-only table that selects whole rows and hides row numbers. The column count follows
// Titles, the last column stretches, and wrapping is off so each message stays on one line.
QTableWidget* PreviewTable(QWidget* Parent, const char* Name, const QStringList& Titles) {
  auto* Table = new QTableWidget(Parent);
  Table->setObjectName(QString::fromLatin1(Name));
  Table->setColumnCount(static_cast<int>(Titles.size()));
  Table->setHorizontalHeaderLabels(Titles);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setWordWrap(false);
  return Table;
}

// The tooltip repeats the text, so a cell cut short by its column width can still be read in full.
void SetCell(QTableWidget* Table, int Row, int Column, const QString& Text) {
  auto* Item = new QTableWidgetItem(Text);
  Item->setToolTip(Text);
  Table->setItem(Row, Column, Item);
}

// A message on one line of a table: its tabs and line breaks escaped as the command line
// prints them.
QString OneLine(std::string_view Text) {
  std::string Line;
  for (const char C : Text) {
    switch (C) {
      case '\t':
        Line += "\\t";
        break;
      case '\n':
        Line += "\\n";
        break;
      case '\r':
        Line += "\\r";
        break;
      default:
        Line += C;
    }
  }
  // For example, "a<TAB>b<LF>" becomes the six characters a\tb\n with literal backslashes. Every
  // other byte passes through unchanged.
  return AnsiToQString(Line);
}

}  // namespace

TReplaceDialog::TReplaceDialog(TForm1& Form, QWidget* Parent) : QDialog(Parent), FForm(Form) {
  setObjectName(QString::fromLatin1(ReplaceDialogName));
  setWindowTitle(QStringLiteral("Find and Replace"));
  resize(760, 480);
  auto* Layout = new QVBoxLayout(this);

  auto* Fields = new QFormLayout;
  edtFind = new QLineEdit(this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  edtReplacement = new QLineEdit(this);
  edtReplacement->setObjectName(QStringLiteral("edtReplacement"));
  // The '&' marks the mnemonic letter. Each row's label becomes the buddy of its edit, so Alt+F
  // focuses edtFind.
  Fields->addRow(QStringLiteral("&Find:"), edtFind);
  Fields->addRow(QStringLiteral("Replace &with:"), edtReplacement);
  Layout->addLayout(Fields);

  auto* Options = new QHBoxLayout;
  chkRegex = new QCheckBox(QStringLiteral("&Regular expression"), this);
  chkRegex->setObjectName(QStringLiteral("chkRegex"));
  chkRegex->setToolTip(
      QStringLiteral("ICU's regular expressions; in the replacement $1 to $9 "
                     "stand for the groups, $0 for the match, $$ for a dollar"));
  chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
  // Match case starts checked, while regular expression and whole words start cleared.
  chkMatchCase->setChecked(true);
  chkWholeWords = new QCheckBox(QStringLiteral("Wh&ole words"), this);
  chkWholeWords->setObjectName(QStringLiteral("chkWholeWords"));
  Options->addWidget(chkRegex);
  Options->addWidget(chkMatchCase);
  Options->addWidget(chkWholeWords);
  Options->addStretch(1);
  Layout->addLayout(Options);

  auto* Rows = new QGroupBox(QStringLiteral("Look in"), this);
  auto* RowsLayout = new QHBoxLayout(Rows);
  rbAllRows = new QRadioButton(QStringLiteral("A&ll rows"), Rows);
  rbAllRows->setObjectName(QStringLiteral("rbAllRows"));
  rbShownRows = new QRadioButton(QStringLiteral("Rows the filter s&hows"), Rows);
  rbShownRows->setObjectName(QStringLiteral("rbShownRows"));
  rbSelectedRows = new QRadioButton(QStringLiteral("Selecte&d rows"), Rows);
  rbSelectedRows->setObjectName(QStringLiteral("rbSelectedRows"));
  // All rows is the default; the end of the constructor may switch to Selected rows. The three
  // radios share a parent, so they are mutually exclusive.
  rbAllRows->setChecked(true);
  RowsLayout->addWidget(rbAllRows);
  RowsLayout->addWidget(rbShownRows);
  RowsLayout->addWidget(rbSelectedRows);
  RowsLayout->addStretch(1);
  Layout->addWidget(Rows);

  lblError = new QLabel(this);
  lblError->setObjectName(QStringLiteral("lblError"));
  // Plain text, so a pattern's message containing '<' or '&' is shown literally rather than as
  // rich text.
  lblError->setTextFormat(Qt::PlainText);
  lblError->setWordWrap(true);
  lblError->setStyleSheet(QStringLiteral("color: #C00000"));
  // Hidden until ShowPreview catches an EReplaceError; ForgetPreview hides it again.
  lblError->hide();
  Layout->addWidget(lblError);

  lblSummary = new QLabel(this);
  lblSummary->setObjectName(QStringLiteral("lblSummary"));
  lblSummary->setTextFormat(Qt::PlainText);
  Layout->addWidget(lblSummary);
  tblPreview = PreviewTable(this, "tblPreview",
                            {QStringLiteral("ID"), QStringLiteral("Before"),
                             QStringLiteral("After"), QStringLiteral("Changed")});
  // The stretches 3 and 1 give the preview three quarters of the spare height when the refused
  // table is shown too.
  Layout->addWidget(tblPreview, 3);
  tblRefused =
      PreviewTable(this, "tblRefused",
                   {QStringLiteral("ID"), QStringLiteral("Refused row"), QStringLiteral("Why")});
  tblRefused->hide();
  Layout->addWidget(tblRefused, 1);

  auto* Buttons = new QDialogButtonBox(this);
  btnReplaceAll = Buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
  btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
  // Enter makes a preview first. Once a preview has rows to change, ShowPreview moves the default
  // to Apply, and ForgetPreview moves it back.
  btnReplaceAll->setDefault(true);
  btnApply = Buttons->addButton(QStringLiteral("A&pply"), QDialogButtonBox::AcceptRole);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  // Apply stays disabled until a preview with at least one row to change exists.
  btnApply->setEnabled(false);
  QPushButton* Close = Buttons->addButton(QDialogButtonBox::Close);
  Close->setObjectName(QStringLiteral("btnClose"));
  Layout->addWidget(Buttons);

  // The buttons' own signals only: the box's accepted() would close the dialog before Apply
  // asks its question.
  connect(btnReplaceAll, &QPushButton::clicked, this, Guarded([this](bool) { ShowPreview(); }));
  connect(btnApply, &QPushButton::clicked, this, Guarded([this](bool) { ApplyPreview(); }));
  connect(Close, &QPushButton::clicked, this, &QDialog::reject);
  // Any edit of either text drops the preview.
  for (QLineEdit* Edit : {edtFind, edtReplacement})
    connect(Edit, &QLineEdit::textChanged, this, [this] { ForgetPreview(); });
  // toggled fires for the radio being cleared as well as the one being set, so a scope change
  // calls ForgetPreview twice; a second call changes nothing.
  for (QAbstractButton* B : std::initializer_list<QAbstractButton*>{
           chkRegex, chkMatchCase, chkWholeWords, rbAllRows, rbShownRows, rbSelectedRows})
    connect(B, &QAbstractButton::toggled, this, [this] { ForgetPreview(); });
  // The selected rows are the grid's: with none, "Selected rows" is the current row.
  if (FForm.RowsSelected()) rbSelectedRows->setChecked(true);
}

// Reads the widgets at the moment of the call, with both texts converted to UTF-16.
TReplaceOptions TReplaceDialog::Options() const {
  TReplaceOptions O;
  O.Find = edtFind->text().toStdU16String();
  O.Replacement = edtReplacement->text().toStdU16String();
  O.Regex = chkRegex->isChecked();
  O.MatchCase = chkMatchCase->isChecked();
  O.WholeWords = chkWholeWords->isChecked();
  return O;
}

// Falls back to rsAll when neither of the other two radios is checked.
TRowScope TReplaceDialog::Scope() const {
  if (rbShownRows->isChecked()) return TRowScope::rsShown;
  if (rbSelectedRows->isChecked()) return TRowScope::rsSelected;
  return TRowScope::rsAll;
}

void TReplaceDialog::ForgetPreview() {
  FPreview.reset();
  tblPreview->setRowCount(0);
  tblRefused->setRowCount(0);
  tblRefused->hide();
  lblSummary->clear();
  lblError->hide();
  btnApply->setEnabled(false);
  // Restores the state from before any preview: Enter again means Replace All.
  btnReplaceAll->setDefault(true);
}

void TReplaceDialog::ShowPreview() {
  // Cleared first, so a preview that fails leaves nothing of the previous one on screen.
  ForgetPreview();
  TReplacePreview Preview;
  try {
    // Record numbers are fetched only for the selected scope; the other scopes pass an empty
    // vector.
    const std::vector<int> Selected =
        Scope() == TRowScope::rsSelected ? FForm.SelectedRecNos() : std::vector<int>();
    // Only EReplaceError is caught here; any other exception leaves this method with the dialog
    // already cleared.
    Preview = FForm.ReplacePreview(Options(), Scope(), Selected);
  } catch (const EReplaceError& E) {
    lblError->setText(ToQString(E.Message()));
    lblError->show();
    return;
  }
  // The rows that would change. For example, 10 rows with 3 refused give 7 preview rows and 3
  // refused rows. Both tables are sized before filling so every SetCell index is within range.
  const size_t Taken = Preview.Rows.size() - Preview.RefusedRows;
  tblPreview->setRowCount(static_cast<int>(Taken));
  tblRefused->setRowCount(static_cast<int>(Preview.RefusedRows));
  // Separate counters, because the rows go to two tables in the preview's order.
  int Row = 0, Refused = 0;
  for (const TReplaceRow& R : Preview.Rows) {
    const QString Id = QString::number(R.ID);
    if (R.Refusal != TReplaceRefusal::rfNone) {
      SetCell(tblRefused, Refused, 0, Id);
      SetCell(tblRefused, Refused, 1, OneLine(R.Before));
      SetCell(tblRefused, Refused, 2, ToQString(R.Reason));
      ++Refused;
      continue;
    }
    SetCell(tblPreview, Row, 0, Id);
    SetCell(tblPreview, Row, 1, OneLine(R.Before));
    SetCell(tblPreview, Row, 2, OneLine(R.After));
    // The Changed column comes from MarkWordChanges on the raw texts, without OneLine's escaping.
    SetCell(tblPreview, Row, 3, AnsiToQString(MarkWordChanges(R.Before, R.After)));
    ++Row;
  }
  tblRefused->setVisible(Preview.RefusedRows > 0);
  // For example, 7 taken and 3 refused read "7 rows would change; 3 rows are refused (below)".
  // CountText picks "1 row is" for a single refused row.
  std::string Summary =
      Preview.Empty() ? std::string("No row matches")
                      : CountText(static_cast<int64_t>(Taken), "row", "rows") + " would change";
  if (Preview.RefusedRows > 0)
    Summary += "; " + CountText(static_cast<int64_t>(Preview.RefusedRows), "row is", "rows are") +
               " refused (below)";
  lblSummary->setText(ToQString(Summary));
  // A preview whose rows are all refused cannot be applied.
  btnApply->setEnabled(Taken > 0);
  if (Taken > 0) btnApply->setDefault(true);
  // Kept only once the tables are filled, so an exception before this line leaves no preview.
  FPreview = std::move(Preview);
}

void TReplaceDialog::ApplyPreview() {
  if (!FPreview) return;
  // When ReplaceAll returns zero or less, the dialog stays open and the preview is kept for
  // another try.
  if (FForm.ReplaceAll(*FPreview) > 0) accept();
}

}  // namespace vellum
