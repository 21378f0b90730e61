#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "db/datasource.h"
#include "rtl/errordisplay.h"
#include "rtl/finally.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/glyphs.h"
#include "ui/helpdialogs.h"
#include "ui/qtconvert.h"
#include "ui/replacedialog.h"

namespace vellum {

namespace {

constexpr TColor GridColor = 2302755;  // red, green and blue each 35
constexpr TColor clSilver = 0xC0C0C0;
constexpr int KeyEscape = 27, KeyTab = 9, KeyBackspace = 8;

// The window's font, "MS Shell Dlg 2" at height -11 (8 points at 96 pixels per inch). That
// name stands for Tahoma on the system the window was laid out for, and the positions of the
// panel's controls fit Tahoma's narrow letters; so the window asks for Tahoma, which
// Liberation Sans stands in for, rather than the wider default sans font.
TDialogFont ShellFont(TColor Color) {
  return TDialogFont{"Tahoma", 8, 0, Color};
}

QToolButton* SpeedButton(QWidget* Parent, const char* Name, int Left, int Width,
                         const char* Caption, TGlyph Glyph) {
  auto* B = new QToolButton(Parent);
  B->setObjectName(QString::fromLatin1(Name));
  B->setGeometry(Left, 8, Width, 25);
  B->setText(ToQString(Caption));
  B->setIcon(ButtonGlyph(Glyph));
  B->setIconSize(QSize(16, 16));
  B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Tab reaches every button; a click leaves the focus where it was, in the grid's editor too.
  B->setFocusPolicy(Qt::TabFocus);
  return B;
}

QLabel* PanelLabel(QWidget* Parent, const char* Name, int Left, const char* Caption) {
  auto* L = new QLabel(ToQString(Caption), Parent);
  L->setObjectName(QString::fromLatin1(Name));
  L->move(Left, 14);
  L->adjustSize();
  return L;
}

// The key code of a key as the editor's key handlers know them.
int KeyCode(const QKeyEvent& Event) {
  switch (Event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return KeyReturn;
    case Qt::Key_Escape:
      return KeyEscape;
    case Qt::Key_Tab:
      return KeyTab;
    case Qt::Key_Backspace:
      return KeyBackspace;
    default:
      return Event.key();
  }
}

// A command's text of the moment with the access key of its menu text: "&Undo edit of ID 5".
std::string MenuCaption(const TCommand& Command, const std::string& Caption) {
  const std::string Plain = PlainMenuText(Command.Text);
  if (!Caption.starts_with(Plain)) return Caption;
  return Command.Text + Caption.substr(Plain.size());
}

// The status bar's sections, left to right: the message area, then the counts. A feature's
// count is one more row.
constexpr TStatusSectionPlace StatusSections[] = {
    {TStatusSection::ssMessage, "sbMessage", true},
    {TStatusSection::ssRows, "sbRows", false},
    {TStatusSection::ssFindings, "sbFindings", false},
    {TStatusSection::ssCompare, "sbCompare", false},
};

// Where the Reference column goes: after the messages.
constexpr int MessageColumn = 2, ReferenceColumn = 3;

// The row indicator's mark of a row with findings: its worst severity.
TRowMark MarkOf(std::optional<TCheckSeverity> Severity) {
  if (!Severity) return TRowMark::rmNone;
  switch (*Severity) {
    case TCheckSeverity::Information:
      return TRowMark::rmInformation;
    case TCheckSeverity::Warning:
      return TRowMark::rmWarning;
    case TCheckSeverity::Error:
      break;
  }
  return TRowMark::rmError;
}

}  // namespace

// The window's side of the form's document port: the title, the buttons' tooltips, which name
// the file, and the commands, which follow the modified flag and the undo history.
class TMainWindow::TDocumentPort : public TDocumentWindow {
 public:
  explicit TDocumentPort(TMainWindow& Window) : FWindow(Window) {}
  void DocumentChanged(const std::string& FileName, bool Modified) override {
    FWindow.FTitlePort->DocumentChanged(FileName, Modified);
    FWindow.NameFileInToolTips(FileName);
    if (FWindow.FForm) FWindow.UpdateCommands();
  }

 private:
  TMainWindow& FWindow;
};

// Hears of every change of the table the grid shows: a row put in edit, a value typed, a move,
// a cancel; Undo and the commands that deal with a row in edit follow them.
class TMainWindow::TCommandsLink : public TDataLink {
 public:
  explicit TCommandsLink(TMainWindow& Window) : FWindow(Window) {}

 protected:
  void ActiveChanged() override { FWindow.UpdateCommands(); }
  void EditingChanged() override { FWindow.UpdateCommands(); }
  void RecordChanged(TField*) override { FWindow.UpdateCommands(); }

 private:
  TMainWindow& FWindow;
};

TMainWindow::TMainWindow(TApplicationServices* Services, const std::string& FileName,
                         TJournal* Journal, TWindowSettings* Settings)
    : FSettings(Settings) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(MainWindowCaption));
  setWindowIcon(ApplicationIcon());
  setFont(ToQFont(ShellFont(clWindowText)));
  CreateComponents();
  CreateStatusBar();

  FOpenDialog1.Title = "Import from l2disasm's produced file";
  FSaveDialog1.Title = "Update message file";
  FUpdatePort = std::make_unique<TWidgetVisibility>(*btnUpdate);
  FReloadPort = std::make_unique<TWidgetVisibility>(*btnReload);
  FSearchPort = std::make_unique<TLineEditText>(*edtSearch);
  if (FSettings) FRecent.Assign(FSettings->RecentFiles);
  auto Remembered = [this](std::string TWindowSettings::*Folder) {
    return FSettings ? &(FSettings->*Folder) : nullptr;
  };
  FOpenPort = std::make_unique<TFileDialogPort<TOpenDialog>>(
      FOpenDialog1, Remembered(&TWindowSettings::ImportFolder), [this] { SaveSettings(); });
  FSavePort = std::make_unique<TFileDialogPort<TSaveDialog>>(
      FSaveDialog1, Remembered(&TWindowSettings::SaveFolder), [this] { SaveSettings(); });
  FComparePort = std::make_unique<TFileDialogPort<TOpenDialog>>(FCompareDialog1);
  FColorPort = std::make_unique<TColorDialogPort>(FColorDialog1);
  FTitlePort = std::make_unique<TWindowTitle>(*this, ToQString(MainWindowCaption));
  FDocumentPort = std::make_unique<TDocumentPort>(*this);
  TForm1Components Components;
  Components.btnUpdate = FUpdatePort.get();
  Components.btnReload = FReloadPort.get();
  Components.edtSearch = FSearchPort.get();
  Components.OpenDialog1 = FOpenPort.get();
  Components.SaveDialog1 = FSavePort.get();
  Components.ColorDialog1 = FColorPort.get();
  Components.CompareDialog1 = FComparePort.get();
  Components.Application = Services ? Services : &FDesktopServices;
  Components.Window = FDocumentPort.get();
  Components.StatusBar = FStatusPort.get();
  Components.Clipboard = &FClipboardPort;
  FGroupQueryPort = std::make_unique<TQtInputQuery>(*this, QStringLiteral("GroupQuery"));
  Components.GroupQuery = FGroupQueryPort.get();
  FGridPort = std::make_unique<TGridSelection>(*qzDBGridEh1);
  Components.qzDBGridEh1 = FGridPort.get();
  FForm = std::make_unique<TForm1>(Components);
  FForm->SetJournal(Journal);

  CreateGridColumns();
  qzDBGridEh1->SetDataSource(&FForm->dsMsg);
  RouteEvents();
  CreateMenus();
  FCommandsLink = std::make_unique<TCommandsLink>(*this);
  FCommandsLink->SetDataSource(&FForm->dsMsg);
  // The window takes the design's size for the grid and the panel, with the menu bar above
  // and the status bar below them.
  const int Frame = menuBar()->sizeHint().height() + StatusBarHeight;
  resize(ClientWidth, ClientHeight + Frame);
  setMinimumSize(ClientWidth, Frame + PanelHeight + MinimumGridHeight);
  CentreOnScreen();
  setAcceptDrops(true);
  ApplySettings();

  // As the form's creation handler: a load that fails part way has its error shown, and the
  // window opens with the rows read; a missing file never comes back from here.
  try {
    FForm->FormCreate(FileName);
  } catch (const std::exception& E) {
    ShowException(E);
  }
  // A file that opened, whole or in part, is one to come back to.
  if (FForm->LoadComplete() || FForm->KeptRecords().Count() > 0) {
    FRecent.Add(FForm->FileName());
    SaveSettings();
  }
  ShowSortOrder();
  qzDBGridEh1->setFocus();
}

TMainWindow::~TMainWindow() {
  // The grid and the commands stop watching the table before the form that owns it goes.
  FCommandsLink.reset();
  qzDBGridEh1->SetDataSource(nullptr);
  FForm.reset();
}

void TMainWindow::CreateComponents() {
  Central = new QWidget(this);
  Central->setObjectName(QStringLiteral("Central"));
  setCentralWidget(Central);
  auto* Layout = new QVBoxLayout(Central);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);

  FilterBar = new QWidget(Central);
  FilterBar->setObjectName(QStringLiteral("FilterBar"));
  auto* FilterLayout = new QHBoxLayout(FilterBar);
  FilterLayout->setContentsMargins(4, 2, 4, 2);
  FilterLayout->addWidget(new QLabel(QStringLiteral("Filter:"), FilterBar));
  edtFilter = new QLineEdit(FilterBar);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setPlaceholderText(
      QStringLiteral("text in the message, or = and an expression (= Group = 5)"));
  FilterLayout->addWidget(edtFilter, 1);
  lblFilter = new QLabel(FilterBar);
  lblFilter->setObjectName(QStringLiteral("lblFilter"));
  FilterLayout->addWidget(lblFilter, 1);
  FilterBar->hide();
  Layout->addWidget(FilterBar);

  qzDBGridEh1 = new TqzDBGridEh(Central);
  qzDBGridEh1->setObjectName(QStringLiteral("qzDBGridEh1"));
  qzDBGridEh1->setFrameShape(QFrame::NoFrame);
  qzDBGridEh1->SetColor(GridColor);
  qzDBGridEh1->SetTitleFont(ShellFont(clWindowText));
  qzDBGridEh1->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                          dgRowLines | dgAlwaysShowSelection | dgCancelOnExit);
  Layout->addWidget(qzDBGridEh1, 1);

  Panel1 = new QFrame(Central);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(PanelHeight);
  Layout->addWidget(Panel1);

  btnImport = SpeedButton(Panel1, "btnImport", 8, 81, "Import", TGlyph::Import);
  btnImport->setToolTip(QStringLiteral("Import messages from l2disasm's produced file"));
  btnUpdate = SpeedButton(Panel1, "btnUpdate", 120, 97, "Update", TGlyph::Update);
  btnUpdate->setToolTip(QStringLiteral("Update the dec-systemmsg-e.dat file"));
  btnReload = SpeedButton(Panel1, "btnReload", 252, 97, "Revert", TGlyph::Revert);
  btnReload->setToolTip(
      QStringLiteral("Discard changes and reload messages from dec-systemmsg-e.dat"));
  Label1 = PanelLabel(Panel1, "Label1", 360, "Search:");
  edtSearch = new QLineEdit(QStringLiteral(" "), Panel1);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setGeometry(400, 10, 165, 21);
  Label2 = PanelLabel(Panel1, "Label2", 572, "(Press ENTER to search/search next)");
  SpeedButton1 = SpeedButton(Panel1, "SpeedButton1", 764, 81, "Quit", TGlyph::Quit);
  // Hidden until the modified flag shows them.
  btnUpdate->hide();
  btnReload->hide();

  // The grid first, then the panel's controls from left to right.
  setTabOrder(qzDBGridEh1, btnImport);
  setTabOrder(btnImport, btnUpdate);
  setTabOrder(btnUpdate, btnReload);
  setTabOrder(btnReload, edtSearch);
  setTabOrder(edtSearch, SpeedButton1);
}

void TMainWindow::CreateStatusBar() {
  QStatusBar* Bar = statusBar();
  Bar->setObjectName(QStringLiteral("StatusBar1"));
  Bar->setFixedHeight(StatusBarHeight);
  FStatusPort = std::make_unique<TStatusBarSections>(*Bar, StatusSections);
}

QLabel* TMainWindow::StatusSection(TStatusSection Section) const {
  return FStatusPort->Label(Section);
}

void TMainWindow::CreateGridColumns() {
  TForm1& F = *FForm;
  auto Column = [](const TField* Field, int Width, bool ReadOnly) {
    TColumnEh C;
    C.FieldName = Field->FieldName();
    C.Width = Width;
    C.ReadOnly = ReadOnly;
    C.Font = ShellFont(clSilver);
    return C;
  };
  std::vector<TColumnEh> Columns{Column(F.mtMsgID, 52, true), Column(F.mtMsgGroup, 36, false),
                                 Column(F.mtMsgMessage, MessageColumnWidth, false),
                                 Column(F.mtMsgColor, 69, true)};
  TColumnEh& Color = Columns.back();
  Color.ButtonStyle = TColumnButtonStyle::cbsEllipsis;
  Color.AlwaysShowEditButton = true;
  Color.OnEditButtonClick = [&F](TColumnEh&, bool& Handled) {
    F.qzDBGridEh1Columns1EditButtonClick(Handled);
  };
  qzDBGridEh1->SetColumns(std::move(Columns));
  // The messages take the width the window gains over its design.
  qzDBGridEh1->SetStretchColumn(2, ClientWidth);
}

void TMainWindow::ShowReferenceColumn() {
  // Another reference, or none: the kept texts are another file's.
  FReferenceTexts.Clear();
  std::vector<TColumnEh> Columns = qzDBGridEh1->Model().Columns();
  const std::vector<int> Widths = qzDBGridEh1->ColumnWidths();
  for (size_t I = 0; I < Columns.size(); ++I) Columns[I].Width = Widths[I];
  const bool Shown =
      Columns.size() > ReferenceColumn && Columns[ReferenceColumn].FieldName == ReferenceColumnName;
  if (Shown == FForm->HasReference()) return;
  TColumnEh& Message = Columns[MessageColumn];
  if (Shown) {
    Message.Width += Columns[ReferenceColumn].Width;
    Columns.erase(Columns.begin() + ReferenceColumn);
  } else {
    TColumnEh Reference;
    Reference.FieldName = ReferenceColumnName;
    Reference.ReadOnly = true;
    // The window's own font, which the field columns name too: the cells need not make it.
    Reference.Font.Color = Message.Font.Color;
    Reference.Width = Message.Width / 2;
    Message.Width -= Reference.Width;
    TForm1& F = *FForm;
    Reference.OnGetText = [&F](int RecNo) { return F.ReferenceText(RecNo); };
    // Painted again and again while the reference never changes: converted once.
    Reference.OnGetDisplayText = [&F, this](int RecNo) {
      const size_t At = F.ReferenceRecordOf(RecNo);
      if (At == TRecordIndex::NotFound) return QString();
      return FReferenceTexts.Get(At,
                                 [&] { return OnOneLine(AnsiToQString(F.ReferenceText(RecNo))); });
    };
    Columns.insert(Columns.begin() + ReferenceColumn, std::move(Reference));
  }
  qzDBGridEh1->SetColumns(std::move(Columns));
}

std::vector<int> TMainWindow::FieldColumnWidths() const {
  std::vector<int> Widths = qzDBGridEh1->ColumnWidths();
  const std::vector<TColumnEh>& Columns = qzDBGridEh1->Model().Columns();
  if (Columns.size() > ReferenceColumn &&
      Columns[ReferenceColumn].FieldName == ReferenceColumnName) {
    Widths[MessageColumn] += Widths[ReferenceColumn];
    Widths.erase(Widths.begin() + ReferenceColumn);
  }
  return Widths;
}

void TMainWindow::CompareWith() {
  FForm->actCompareWithExecute();
  ShowReferenceColumn();
}

void TMainWindow::CompareWith(const std::string& FileName) {
  FForm->CompareWith(FileName);
  ShowReferenceColumn();
}

void TMainWindow::CloseReference() {
  FForm->CloseReference();
  ShowReferenceColumn();
}

void TMainWindow::MergeNewEdition() {
  FForm->actMergeExecute();
  ShowReferenceColumn();
  if (FForm->ConflictCount() > 0) {
    FForm->GoToConflict(0);
    ShowMergeConflicts();
  }
}

void TMainWindow::ShowMergeConflicts() {
  if (!FConflictsDialog)
    FConflictsDialog = new TMergeConflictsDialog(*FForm, this, [this] { UpdateCommands(); });
  FConflictsDialog->Refresh();
  FConflictsDialog->show();
  FConflictsDialog->raise();
}

void TMainWindow::RouteEvents() {
  TForm1& F = *FForm;
  qzDBGridEh1->Model().OnGetCellParams = [&F](const TColumnEh& Column, const TGridRow& Row,
                                              TColor& FontColor, TColor& Background) {
    // Only a Message cell takes its row's colour: the other cells read nothing more of the row,
    // and a column no field holds (the Reference column) nothing of the form's colours.
    if (const TField* Field = Column.OnGetText ? nullptr : F.mtMsg.FindField(Column.FieldName))
      F.qzDBGridEh1GetCellParams(
          Field, Field == F.mtMsgMessage ? Row.FieldValue(F.mtMsgColor->FieldName()) : Variant(),
          FontColor, Background);
    // The row in edit is the cursor's.
    F.CompareCellParams(Column.FieldName, Row.RecNo() ? Row.RecNo() : F.mtMsg.RecNo(), Background);
  };
  qzDBGridEh1->Model().OnGetCellNote = [&F](const TColumnEh& Column, int RecNo) {
    std::string Note = F.CellNote(RecNo, F.mtMsg.FindField(Column.FieldName));
    const std::string Compared = F.CompareCellNote(Column.FieldName, RecNo);
    if (!Compared.empty()) Note += (Note.empty() ? "" : "\n") + Compared;
    return Note;
  };
  qzDBGridEh1->Model().OnGetRowMark = [&F](int RecNo) { return MarkOf(F.RowSeverity(RecNo)); };
  qzDBGridEh1->Model().OnGetRowNote = [&F](int RecNo) { return F.RowFindingsNote(RecNo); };
  qzDBGridEh1->Model().OnGetShownRows = [&F] { return F.ShownRecNos(); };
  // Ctrl+C that reaches the grid itself copies as Edit -> Copy does.
  qzDBGridEh1->OnCopy = [&F] { F.actCopyExecute(); };
  connect(btnImport, &QToolButton::clicked, this, Guarded([&F](bool) { F.btnImportClick(); }));
  connect(btnUpdate, &QToolButton::clicked, this, Guarded([&F](bool) { F.btnUpdateClick(); }));
  connect(btnReload, &QToolButton::clicked, this, Guarded([&F](bool) { F.BtnReloadClick(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });
  QHeaderView* Header = qzDBGridEh1->horizontalHeader();
  Header->setSectionsClickable(true);
  connect(Header, &QHeaderView::sectionClicked, this,
          Guarded([this](int Column) { SortByColumn(Column); }));
  edtSearch->installEventFilter(this);
  connect(edtFilter, &QLineEdit::textChanged, this, [this] { ApplyFilterText(); });
  edtFilter->installEventFilter(this);
}

void TMainWindow::CreateMenus() {
  QMenuBar* Bar = menuBar();
  Bar->setObjectName(QStringLiteral("MainMenu"));
  // In the window on every desktop: a global menu would leave the window without one.
  Bar->setNativeMenuBar(false);
  std::vector<QMenu*> Menus;
  for (const char* Title : MenuTitles) {
    QMenu* Menu = Bar->addMenu(ToQString(Title));
    Menu->setObjectName(QStringLiteral("mn") + ToQString(PlainMenuText(Title)));
    Menu->setToolTipsVisible(true);
    connect(Menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    Menus.push_back(Menu);
  }
  for (const TCommand& Command : Commands) {
    QMenu* Menu = Menus[static_cast<size_t>(Command.Menu)];
    if (Command.SeparatorBefore) Menu->addSeparator();
    auto* Action = new QAction(ToQString(Command.Text), this);
    Action->setObjectName(QString::fromLatin1(Command.Name));
    QList<QKeySequence> Keys;
    for (const char* Key : Command.Keys)
      if (Key) Keys << QKeySequence::fromString(QString::fromLatin1(Key));
    Action->setShortcuts(Keys);
    Action->setShortcutContext(Qt::WindowShortcut);
    Action->setToolTip(ToQString(Command.Help));
    Action->setCheckable(Command.Checked != nullptr);
    // A line editor with the focus (the search box, a cell's editor) takes the keys of its own
    // commands (undo, redo, copy) for its text first.
    const TCommand* C = &Command;
    connect(Action, &QAction::triggered, this, Guarded([this, C](bool) {
              TFinally Done([this] { UpdateCommands(); });
              C->Execute(*this);
            }));
    Menu->addAction(Action);
    // The window's keys work wherever the focus is in it.
    addAction(Action);
  }
  // Open Recent is a menu of its own, made from the recent files as it opens.
  FRecentMenu = new QMenu(this);
  FRecentMenu->setObjectName(QStringLiteral("mnOpenRecent"));
  FRecentMenu->setToolTipsVisible(true);
  connect(FRecentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  Action("actOpenRecent")->setMenu(FRecentMenu);
  UpdateCommands();

  // The buttons' tooltips name their keys.
  auto Keys = [this](const char* Name) {
    QStringList Names;
    for (const QKeySequence& Key : Action(Name)->shortcuts())
      Names << Key.toString(QKeySequence::NativeText);
    return Names.join(QStringLiteral(", "));
  };
  SpeedButton1->setToolTip(Keys("actQuit"));
  edtSearch->setToolTip(Keys("actFind") + QStringLiteral("; ") + Keys("actFindNext") + ", " +
                        Keys("actFindPrevious"));
  NameFileInToolTips(FForm->FileName());
}

QAction* TMainWindow::Action(const char* Name) const {
  return findChild<QAction*>(QString::fromLatin1(Name), Qt::FindDirectChildrenOnly);
}

void TMainWindow::UpdateCommands() {
  if (!FForm) return;
  for (const TCommand& Command : Commands) {
    QAction* A = Action(Command.Name);
    if (!A) continue;
    A->setEnabled(!Command.Enabled || Command.Enabled(*this));
    A->setText(ToQString(Command.Caption ? MenuCaption(Command, Command.Caption(*this))
                                         : std::string(Command.Text)));
    if (Command.Checked) A->setChecked(Command.Checked(*this));
  }
  // Another load ends the merge whose conflicts the dialog lists.
  if (FConflictsDialog && FForm->ConflictCount() == 0) FConflictsDialog->hide();
}

void TMainWindow::NameFileInToolTips(const std::string& FileName) {
  // The name as the title shows it: the file system's bytes, without the folder.
  const QString Name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(FileName))).fileName();
  QString Update = QStringLiteral("Update the ") + Name + QStringLiteral(" file");
  if (QAction* A = Action("actSaveAs"); A && !A->shortcuts().isEmpty())
    Update +=
        QStringLiteral(" (") + A->shortcuts().front().toString(QKeySequence::NativeText) + ')';
  btnUpdate->setToolTip(Update);
  btnReload->setToolTip(QStringLiteral("Discard changes and reload messages from ") + Name);
}

void TMainWindow::FocusSearch() {
  edtSearch->setFocus(Qt::ShortcutFocusReason);
  edtSearch->selectAll();
}

void TMainWindow::ShowFilterBar() {
  FilterBar->show();
  edtFilter->setFocus(Qt::ShortcutFocusReason);
  edtFilter->selectAll();
}

void TMainWindow::ApplyFilterText() {
  QString Error;
  Guarded([&] {
    try {
      FForm->SetFilterBarText(QStringToAnsi(edtFilter->text()));
    } catch (const EFilterError& E) {
      Error = ToQString(FilterErrorText(E));
    } catch (const EConvertError& E) {
      // A character the code page lacks is in no message: the bar says so in place.
      Error = ToQString(E.Message());
    }
  })();
  lblFilter->setText(Error.isEmpty()
                         ? ToQString(FForm->ViewFilter().Active() ? FForm->ViewFilter().StatusText()
                                                                  : std::string())
                         : Error);
  lblFilter->setStyleSheet(Error.isEmpty() ? QString() : QStringLiteral("color: red"));
}

void TMainWindow::CloseFilterBar() {
  edtFilter->clear();
  FilterBar->hide();
  qzDBGridEh1->setFocus(Qt::ShortcutFocusReason);
}

void TMainWindow::CopyCell() {
  qzDBGridEh1->CopyCurrentCell();
}

void TMainWindow::ShowReplaceDialog() {
  TReplaceDialog Dialog(*FForm, this);
  Dialog.exec();
}

void TMainWindow::ShowKeys() {
  ShowKeysDialog(this);
}

void TMainWindow::ShowAbout() {
  ShowAboutBox(this);
}

void TMainWindow::SetRowsWithFindings(bool Value) {
  FForm->SetRowsWithFindings(Value);
  UpdateCommands();
}

void TMainWindow::SetDifferencesOnly(bool Value) {
  FForm->SetDifferencesOnly(Value);
  UpdateCommands();
}

void TMainWindow::SortByColumn(int Column) {
  const TField* Field = nullptr;
  if (Column >= 0 && Column < static_cast<int>(qzDBGridEh1->Model().Columns().size()))
    Field = FForm->mtMsg.FindField(
        qzDBGridEh1->Model().Columns()[static_cast<size_t>(Column)].FieldName);
  // Other columns (the reference's) leave the order as it is.
  if (Field != FForm->mtMsgID && Field != FForm->mtMsgGroup && Field != FForm->mtMsgMessage &&
      Field != FForm->mtMsgColor)
    return;
  // A refused post of the row in edit stops the sort; the arrow stays where the order is.
  TFinally Show([this] { ShowSortOrder(); });
  FForm->SortBy(Field, Field == FForm->SortField() && !FForm->SortDescending());
}

void TMainWindow::SortByFileOrder() {
  TFinally Show([this] { ShowSortOrder(); });
  FForm->SortByFileOrder();
}

void TMainWindow::ShowSortOrder() {
  QHeaderView* Header = qzDBGridEh1->horizontalHeader();
  int Shown = -1;
  const std::vector<TColumnEh>& Columns = qzDBGridEh1->Model().Columns();
  for (size_t I = 0; I < Columns.size(); ++I)
    if (FForm->SortField() && Columns[I].FieldName == FForm->SortField()->FieldName())
      Shown = static_cast<int>(I);
  Header->setSortIndicatorShown(Shown >= 0);
  Header->setSortIndicator(Shown,
                           FForm->SortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
  const QModelIndex Current = qzDBGridEh1->currentIndex();
  if (Current.isValid()) qzDBGridEh1->scrollTo(Current);
  UpdateCommands();
}

void TMainWindow::SetReadableDarkColours(bool Value) {
  FForm->SetReadableDarkColours(Value);
  qzDBGridEh1->Model().CellParamsChanged();
  UpdateCommands();
}

void TMainWindow::ApplySettings() {
  if (!FSettings) return;
  const TWindowSettings& S = *FSettings;
  // A geometry Qt cannot read (another version's, or garbage) leaves the window centred.
  if (!S.Geometry.isEmpty()) restoreGeometry(S.Geometry);
  if (!S.State.isEmpty()) restoreState(S.State);
  const std::vector<int> Widths = S.ColumnWidths;
  if (Widths.size() == qzDBGridEh1->Model().Columns().size()) {
    std::vector<TColumnEh> Columns = qzDBGridEh1->Model().Columns();
    for (size_t I = 0; I < Columns.size(); ++I) Columns[I].Width = Widths[I];
    qzDBGridEh1->SetColumns(std::move(Columns));
  }
  if (!S.SearchText.isEmpty()) edtSearch->setText(S.SearchText);
  FForm->SetReadableDarkColours(S.ReadableDarkColours);
  UpdateCommands();
}

void TMainWindow::TakeSettings() {
  if (!FSettings) return;
  TWindowSettings& S = *FSettings;
  S.Geometry = saveGeometry();
  S.State = saveState();
  S.ColumnWidths = FieldColumnWidths();
  S.SearchText = edtSearch->text();
  S.RecentFiles = FRecent.Names();
  S.ReadableDarkColours = FForm->ReadableDarkColours();
}

void TMainWindow::SaveSettings() {
  if (!FSettings) return;
  TakeSettings();
  FSettings->Write();
}

namespace {

// The Open dialog in the folder of the last Open (else Folder), the recent files Recent listed
// in it; the chosen file's folder is the last Open's from then on.
bool RunOpenDialog(TWindowSettings* Settings, const std::vector<std::string>& Recent,
                   const std::string& Folder, std::string& FileName) {
  TOpenDialog Dialog;
  Dialog.Title = "Open message file";
  Dialog.RecentFiles = Recent;
  Dialog.InitialDir = Settings && IsFolder(Settings->OpenFolder) ? Settings->OpenFolder : Folder;
  if (!Dialog.Execute()) return false;
  FileName = Dialog.FileName;
  if (Settings) Settings->OpenFolder = FolderOf(FileName);
  return true;
}

}  // namespace

bool ChooseStartFile(TWindowSettings* Settings, std::string& FileName) {
  TRecentFiles Recent;
  if (Settings) Recent.Assign(Settings->RecentFiles);
  if (!RunOpenDialog(Settings, Recent.Names(), {}, FileName)) return false;
  if (Settings) Settings->Write();
  return true;
}

void TMainWindow::ChooseFileToOpen() {
  std::string Name;
  if (!RunOpenDialog(FSettings, FRecent.Names(), FolderOf(FForm->FileName()), Name)) return;
  if (!OpenFile(Name)) SaveSettings();
}

bool TMainWindow::OpenFile(const std::string& FileName) {
  if (!FForm->OpenFile(FileName)) return false;
  FRecent.Add(FileName);
  SaveSettings();
  UpdateCommands();
  return true;
}

void TMainWindow::FillRecentMenu() {
  FRecentMenu->clear();
  for (const std::string& Name : FRecent.Names()) {
    const QString Path = QFile::decodeName(QByteArray::fromStdString(Name));
    QAction* Item = FRecentMenu->addAction(QFileInfo(Path).fileName());
    Item->setToolTip(Path);
    Item->setEnabled(TRecentFiles::Available(Name));
    connect(Item, &QAction::triggered, this, Guarded([this, Name](bool) { OpenFile(Name); }));
  }
}

void TMainWindow::ShowRecentFiles() {
  FillRecentMenu();
  FRecentMenu->popup(QCursor::pos());
}

std::string TMainWindow::DroppedFile(const QDropEvent& Event) {
  const QMimeData* Data = Event.mimeData();
  if (!Data || !Data->hasUrls() || Data->urls().size() != 1) return {};
  const QUrl Url = Data->urls().front();
  if (!Url.isLocalFile()) return {};
  return QFile::encodeName(Url.toLocalFile()).toStdString();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* Event) {
  if (!DroppedFile(*Event).empty()) Event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* Event) {
  const std::string Name = DroppedFile(*Event);
  if (Name.empty()) return;
  Event->acceptProposedAction();
  // The question and the load run once the drop is over: the file manager waits for its end.
  QTimer::singleShot(0, this, Guarded([this, Name] { OpenFile(Name); }));
}

void TMainWindow::CentreOnScreen() {
  QScreen* Screen = screen();
  if (!Screen) return;
  // For a window, move() places the outer frame.
  const QRect Area = Screen->geometry();
  const int Frame = menuBar()->sizeHint().height() + StatusBarHeight;
  move(Area.center() - QPoint(DesignWidth / 2, (DesignHeight + Frame) / 2));
}

void TMainWindow::closeEvent(QCloseEvent* Event) {
  bool CanClose = false;
  Guarded([&] { FForm->FormCloseQuery(CanClose); })();
  if (CanClose) {
    SaveSettings();
    Event->accept();
  } else {
    Event->ignore();
  }
}

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtSearch && Event->type() == QEvent::KeyPress) {
    int Key = KeyCode(*static_cast<QKeyEvent*>(Event));
    Guarded([&] { FForm->edtSearchKeyDown(Key); })();
    // The handler takes a key by setting it to 0; the others go on to the box.
    if (Key == 0) return true;
  }
  if (Watched == edtFilter && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    CloseFilterBar();
    return true;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace vellum
