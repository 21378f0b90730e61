#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

#include "rtl/errordisplay.h"
#include "ui/application.h"
#include "ui/glyphs.h"
#include "ui/qtconvert.h"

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

}  // namespace

TMainWindow::TMainWindow(TApplicationServices* Services, const std::string& FileName,
                         TJournal* Journal) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ToQString(MainWindowCaption));
  setWindowIcon(ApplicationIcon());
  setFont(ToQFont(ShellFont(clWindowText)));
  CreateComponents();

  FOpenDialog1.Title = "Import from l2disasm's produced file";
  FSaveDialog1.Title = "Update message file";
  FUpdatePort = std::make_unique<TWidgetVisibility>(*btnUpdate);
  FReloadPort = std::make_unique<TWidgetVisibility>(*btnReload);
  FSearchPort = std::make_unique<TLineEditText>(*edtSearch);
  FOpenPort = std::make_unique<TFileDialogPort<TOpenDialog>>(FOpenDialog1);
  FSavePort = std::make_unique<TFileDialogPort<TSaveDialog>>(FSaveDialog1);
  FColorPort = std::make_unique<TColorDialogPort>(FColorDialog1);
  FTitlePort = std::make_unique<TWindowTitle>(*this, ToQString(MainWindowCaption));
  TForm1Components Components;
  Components.btnUpdate = FUpdatePort.get();
  Components.btnReload = FReloadPort.get();
  Components.edtSearch = FSearchPort.get();
  Components.OpenDialog1 = FOpenPort.get();
  Components.SaveDialog1 = FSavePort.get();
  Components.ColorDialog1 = FColorPort.get();
  Components.Application = Services ? Services : &FDesktopServices;
  Components.Window = FTitlePort.get();
  FGridPort = std::make_unique<TGridSelection>(*qzDBGridEh1);
  Components.qzDBGridEh1 = FGridPort.get();
  FForm = std::make_unique<TForm1>(Components);
  FForm->SetJournal(Journal);

  CreateGridColumns();
  qzDBGridEh1->SetDataSource(&FForm->dsMsg);
  RouteEvents();
  CreateActions();
  CentreOnScreen();

  // As the form's creation handler: a load that fails part way has its error shown, and the
  // window opens with the rows read; a missing file never comes back from here.
  try {
    FForm->FormCreate(FileName);
  } catch (const std::exception& E) {
    ShowException(E);
  }
  qzDBGridEh1->setFocus();
}

TMainWindow::~TMainWindow() {
  // The grid stops watching the table before the form that owns it goes.
  qzDBGridEh1->SetDataSource(nullptr);
  FForm.reset();
}

void TMainWindow::CreateComponents() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);

  qzDBGridEh1 = new TqzDBGridEh(this);
  qzDBGridEh1->setObjectName(QStringLiteral("qzDBGridEh1"));
  qzDBGridEh1->setFrameShape(QFrame::NoFrame);
  qzDBGridEh1->SetColor(GridColor);
  qzDBGridEh1->SetTitleFont(ShellFont(clWindowText));
  qzDBGridEh1->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                          dgRowLines | dgAlwaysShowSelection | dgCancelOnExit);
  Layout->addWidget(qzDBGridEh1, 1);

  Panel1 = new QFrame(this);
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
  resize(ClientWidth, ClientHeight);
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
                                 Column(F.mtMsgMessage, 656, false),
                                 Column(F.mtMsgColor, 69, true)};
  TColumnEh& Color = Columns.back();
  Color.ButtonStyle = TColumnButtonStyle::cbsEllipsis;
  Color.AlwaysShowEditButton = true;
  Color.OnEditButtonClick = [&F](TColumnEh&, bool& Handled) {
    F.qzDBGridEh1Columns1EditButtonClick(Handled);
  };
  qzDBGridEh1->SetColumns(std::move(Columns));
}

void TMainWindow::RouteEvents() {
  TForm1& F = *FForm;
  qzDBGridEh1->Model().OnGetCellParams = [&F](const TColumnEh& Column, const TGridRow& Row,
                                              TColor& FontColor) {
    F.qzDBGridEh1GetCellParams(F.mtMsg.FindField(Column.FieldName),
                               Row.FieldValue(F.mtMsgColor->FieldName()), FontColor);
  };
  qzDBGridEh1->Model().OnGetCellNote = [&F](const TColumnEh& Column, int RecNo) {
    return F.CellNote(RecNo, F.mtMsg.FindField(Column.FieldName));
  };
  connect(btnImport, &QToolButton::clicked, this, Guarded([&F](bool) { F.btnImportClick(); }));
  connect(btnUpdate, &QToolButton::clicked, this, Guarded([&F](bool) { F.btnUpdateClick(); }));
  connect(btnReload, &QToolButton::clicked, this, Guarded([&F](bool) { F.BtnReloadClick(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { close(); });
  edtSearch->installEventFilter(this);
}

QAction* TMainWindow::AddAction(const char* Name, const QList<QKeySequence>& Keys) {
  auto* Action = new QAction(this);
  Action->setObjectName(QString::fromLatin1(Name));
  Action->setShortcuts(Keys);
  Action->setShortcutContext(Qt::WindowShortcut);
  addAction(Action);
  return Action;
}

void TMainWindow::CreateActions() {
  TForm1& F = *FForm;
  actUpdate = AddAction("actUpdate", {QKeySequence(Qt::CTRL | Qt::Key_S)});
  connect(actUpdate, &QAction::triggered, this, Guarded([&F](bool) { F.actUpdateExecute(); }));
  actFind = AddAction("actFind", {QKeySequence(Qt::CTRL | Qt::Key_F)});
  connect(actFind, &QAction::triggered, this, [this] {
    edtSearch->setFocus(Qt::ShortcutFocusReason);
    edtSearch->selectAll();
  });
  actFindNext = AddAction("actFindNext", {QKeySequence(Qt::Key_F3)});
  connect(actFindNext, &QAction::triggered, this, Guarded([&F](bool) { F.SearchNext(); }));
  actFindPrevious = AddAction("actFindPrevious", {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
  connect(actFindPrevious, &QAction::triggered, this, Guarded([&F](bool) { F.SearchPrevious(); }));
  actQuit = AddAction("actQuit",
                      {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)});
  connect(actQuit, &QAction::triggered, this, [this] { close(); });
  // A line editor with the focus (the search box, a cell's editor) takes these keys for its
  // own text first.
  actUndo = AddAction("actUndo", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
  connect(actUndo, &QAction::triggered, this, Guarded([&F](bool) { F.Undo(); }));
  actRedo = AddAction("actRedo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                  QKeySequence(Qt::CTRL | Qt::Key_Y)});
  connect(actRedo, &QAction::triggered, this, Guarded([&F](bool) { F.Redo(); }));

  // The buttons' tooltips name their keys.
  auto Keys = [](const QAction* Action) {
    QStringList Names;
    for (const QKeySequence& Key : Action->shortcuts())
      Names << Key.toString(QKeySequence::NativeText);
    return Names.join(QStringLiteral(", "));
  };
  btnUpdate->setToolTip(btnUpdate->toolTip() + QStringLiteral(" (") + Keys(actUpdate) + ')');
  SpeedButton1->setToolTip(Keys(actQuit));
  edtSearch->setToolTip(Keys(actFind) + QStringLiteral("; ") + Keys(actFindNext) + ", " +
                        Keys(actFindPrevious));
}

void TMainWindow::CentreOnScreen() {
  QScreen* Screen = screen();
  if (!Screen) return;
  // For a window, move() places the outer frame.
  const QRect Area = Screen->geometry();
  move(Area.center() - QPoint(DesignWidth / 2, DesignHeight / 2));
}

void TMainWindow::closeEvent(QCloseEvent* Event) {
  bool CanClose = false;
  Guarded([&] { FForm->FormCloseQuery(CanClose); })();
  if (CanClose)
    Event->accept();
  else
    Event->ignore();
}

bool TMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtSearch && Event->type() == QEvent::KeyPress) {
    int Key = KeyCode(*static_cast<QKeyEvent*>(Event));
    Guarded([&] { FForm->edtSearchKeyDown(Key); })();
    // The handler takes a key by setting it to 0; the others go on to the box.
    if (Key == 0) return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace vellum
