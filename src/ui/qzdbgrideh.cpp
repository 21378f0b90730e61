#include "ui/qzdbgrideh.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <exception>

#include "db/fields.h"
#include "memtbl/memtbl.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "ui/qtconvert.h"

namespace vellum {

TDBGridEhStyle& DBGridEhDefaultStyle() {
  static TDBGridEhStyle Style;
  return Style;
}

// ------------------------------------------------------------------------------ delegate

// Draws the always-shown edit buttons, turns a click on one into the grid's edit-button click,
// and gives text editors the length of their field.
class TqzDBGridEhDelegate : public QStyledItemDelegate {
 public:
  explicit TqzDBGridEhDelegate(TqzDBGridEh& Grid) : QStyledItemDelegate(&Grid), FGrid(Grid) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Given,
             const QModelIndex& Index) const override {
    // A row of the selection of rows draws as selected, whatever cell is current.
    QStyleOptionViewItem Option = Given;
    if (FGrid.Model().RowSelected(Index.row())) Option.state |= QStyle::State_Selected;
    if (!FGrid.ShowsEditButton(Index.column())) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    const QRect Button = TqzDBGridEh::EditButtonRect(Option.rect);
    QStyleOptionViewItem Text = Option;
    Text.rect.setRight(Button.left() - 1);
    // A short text cut by the button reads better than one shortened to an ellipsis.
    Text.textElideMode = Qt::ElideNone;
    QStyledItemDelegate::paint(Painter, Text, Index);
    QStyleOptionButton B;
    B.rect = Button;
    B.text = QStringLiteral("...");
    B.state = QStyle::State_Enabled | QStyle::State_Raised;
    B.palette = QApplication::palette(&FGrid);
    B.fontMetrics = Option.fontMetrics;
    FGrid.style()->drawControl(QStyle::CE_PushButton, &B, Painter, &FGrid);
  }

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const override {
    QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* Line = qobject_cast<QLineEdit*>(Editor)) {
      const TField* Field = FGrid.Model().ColumnField(Index.column());
      if (Field && Field->DataType() == ftString) {
        const int Limit = Field->Size();
        Line->setMaxLength(Limit);
        // Typing or pasting past the field's size takes nothing more: the user is told so, right
        // under the cell, instead of finding the text cut later.
        QObject::connect(Line, &QLineEdit::inputRejected, Line, [Line, Limit] {
          if (Line->text().size() < Limit) return;
          QToolTip::showText(Line->mapToGlobal(QPoint(0, Line->height())),
                             QStringLiteral("This cell holds at most %1 characters; what went "
                                            "past them was not taken.")
                                 .arg(Limit),
                             Line);
        });
      }
      Line->setFrame(false);
    }
    // The editor takes the platform's editor colours: the grid's dark background with the
    // default dark text would hide what the user types.
    const QPalette Platform = QApplication::palette(Editor);
    QPalette P = Editor->palette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (QPalette::ColorRole Role :
           {QPalette::Base, QPalette::Text, QPalette::Window, QPalette::WindowText,
            QPalette::Highlight, QPalette::HighlightedText})
        P.setColor(Group, Role, Platform.color(Group, Role));
    Editor->setPalette(P);
    Editor->setAutoFillBackground(true);
    return Editor;
  }

  bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override {
    if (Event->type() == QEvent::MouseButtonRelease && FGrid.ShowsEditButton(Index.column())) {
      auto* Mouse = static_cast<QMouseEvent*>(Event);
      if (Mouse->button() == Qt::LeftButton &&
          TqzDBGridEh::EditButtonRect(Option.rect).contains(Mouse->position().toPoint())) {
        FGrid.EditButtonClick(Index);
        return true;
      }
    }
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
  }

 private:
  TqzDBGridEh& FGrid;
};

// ------------------------------------------------------------------------------ TqzDBGridEh

TqzDBGridEh::TqzDBGridEh(QWidget* Parent)
    : QTableView(Parent),
      FModel(new TqzDBGridEhModel(this)),
      FDelegate(new TqzDBGridEhDelegate(*this)) {
  setModel(FModel);
  setItemDelegate(FDelegate);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSortingEnabled(false);
  setWordWrap(false);
  // Without a tab option Tab leaves the grid for the next control, as in any other control.
  setTabKeyNavigation(false);
  // Uniform rows: the height comes from the font, never from the rows' contents.
  QHeaderView* Rows = verticalHeader();
  Rows->setSectionResizeMode(QHeaderView::Fixed);
  Rows->setDefaultSectionSize(fontMetrics().height() + 4);
  Rows->setMinimumSectionSize(1);
  Rows->setFixedWidth(IndicatorWidth);
  Rows->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);

  connect(FModel, &TqzDBGridEhModel::CurrentRowChanged, this,
          [this](int Row) { FollowCursor(Row); });
  connect(FModel, &TqzDBGridEhModel::SelectedRowsChanged, this, [this] { viewport()->update(); });
  connect(FModel, &QAbstractItemModel::modelReset, this,
          [this] { FollowCursor(FModel->CurrentRow()); });
  FModel->OnUpdateData = [this] { CommitOpenEditor(); };
  SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines);
}

TqzDBGridEh::~TqzDBGridEh() {
  // The model, a child, outlives this part of the grid and still tells of its data source as
  // it goes; nothing of it may reach the grid then.
  disconnect(FModel, nullptr, this, nullptr);
  FModel->OnUpdateData = nullptr;
}

void TqzDBGridEh::SetColumns(std::vector<TColumnEh> Columns) {
  FModel->SetColumns(std::move(Columns));
  const std::vector<TColumnEh>& C = FModel->Columns();
  for (int I = 0; I < static_cast<int>(C.size()); ++I)
    setColumnWidth(I, C[static_cast<size_t>(I)].Width);
  ApplyStretch();
  // The rows are as high as the tallest column font needs.
  int Height = fontMetrics().height();
  for (const TColumnEh& Column : C)
    if (!Column.Font.Name.empty())
      Height = std::max(Height, QFontMetrics(ToQFont(Column.Font)).height());
  verticalHeader()->setDefaultSectionSize(Height + 6);
}

void TqzDBGridEh::SetOptions(TGridOptions Value) {
  FOptions = Value;
  setEditTriggers(Value & dgEditing
                      ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed
                      : QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setVisible(Value & dgTitles);
  verticalHeader()->setVisible(Value & dgIndicator);
  horizontalHeader()->setSectionResizeMode(Value & dgColumnResize ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
  // Qt draws the lines between rows and between columns together.
  setShowGrid(Value & (dgColLines | dgRowLines));
  QPalette P = palette();
  for (QPalette::ColorRole Role : {QPalette::Highlight, QPalette::HighlightedText}) {
    const QColor Active = P.color(QPalette::Active, Role);
    P.setColor(QPalette::Inactive, Role,
               Value & dgAlwaysShowSelection ? Active : P.color(QPalette::Active, QPalette::Base));
  }
  setPalette(P);
}

void TqzDBGridEh::SetTitleFont(const TDialogFont& Font) {
  horizontalHeader()->setFont(ToQFont(Font));
}

void TqzDBGridEh::SetColor(TColor Color) {
  FModel->SetColor(Color);
  QPalette P = palette();
  P.setColor(QPalette::Base, ToQColor(Color));
  P.setColor(QPalette::Window, ToQColor(Color));
  setPalette(P);
  // Keeps the unselected inactive look in step with the new background.
  SetOptions(FOptions);
}

QRect TqzDBGridEh::EditButtonRect(const QRect& Cell) {
  const int Width = std::min(EditButtonWidth, Cell.width());
  return QRect(Cell.right() - Width + 1, Cell.top(), Width, Cell.height());
}

bool TqzDBGridEh::ShowsEditButton(int Column) const {
  const std::vector<TColumnEh>& C = FModel->Columns();
  if (Column < 0 || Column >= static_cast<int>(C.size())) return false;
  const TColumnEh& Col = C[static_cast<size_t>(Column)];
  return Col.ButtonStyle == TColumnButtonStyle::cbsEllipsis && Col.AlwaysShowEditButton;
}

template <class F>
bool TqzDBGridEh::Attempt(F Operation) {
  try {
    Operation();
    return true;
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception("Unknown exception in the grid"));
  }
  return false;
}

void TqzDBGridEh::EditButtonClick(const QModelIndex& Index) {
  if (!Index.isValid()) return;
  CommitOpenEditor();
  if (Index.row() != FModel->CurrentRow() && !Attempt([&] { FModel->MoveToRow(Index.row()); }))
    return;
  if (Index.row() != FModel->CurrentRow()) return;
  setCurrentIndex(Index);
  TColumnEh& Column =
      const_cast<TColumnEh&>(FModel->Columns()[static_cast<size_t>(Index.column())]);
  if (!Column.OnEditButtonClick) return;
  Attempt([&] {
    bool Handled = false;
    Column.OnEditButtonClick(Column, Handled);
  });
}

void TqzDBGridEh::FollowCursor(int Row, bool Reselect) {
  if (Row < 0) return;
  const QModelIndex Current = currentIndex();
  if (!Reselect && Current.isValid() && Current.row() == Row) return;
  const int Column = Current.isValid() ? Current.column() : 0;
  if (Column >= FModel->columnCount()) return;
  const bool Saved = FFollowing;
  FFollowing = true;
  selectionModel()->setCurrentIndex(FModel->index(Row, Column),
                                    QItemSelectionModel::ClearAndSelect);
  FFollowing = Saved;
}

void TqzDBGridEh::SetSelectedField(const std::string& FieldName) {
  const std::vector<TColumnEh>& Columns = FModel->Columns();
  for (size_t I = 0; I < Columns.size(); ++I) {
    if (Columns[I].FieldName != FieldName) continue;
    const int Row = FModel->CurrentRow();
    if (Row < 0) return;
    // The cursor is already on Row: this is no user's move to another row.
    const bool Saved = FFollowing;
    FFollowing = true;
    selectionModel()->setCurrentIndex(FModel->index(Row, static_cast<int>(I)),
                                      QItemSelectionModel::ClearAndSelect);
    FFollowing = Saved;
    scrollTo(currentIndex());
    return;
  }
}

bool TqzDBGridEh::CellTextCut(const QModelIndex& Index) const {
  const QString Whole = FModel->data(Index, Qt::ToolTipRole).toString();
  const QString Shown = FModel->data(Index, Qt::DisplayRole).toString();
  if (Whole.isEmpty()) return false;
  if (Whole != Shown) return true;
  const QVariant CellFont = FModel->data(Index, Qt::FontRole);
  const QFontMetrics Metrics(CellFont.isValid() ? CellFont.value<QFont>() : font());
  // The delegate keeps a margin at each side of the text.
  const int Margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int Room = visualRect(Index).width() - 2 * Margin;
  if (ShowsEditButton(Index.column())) Room -= EditButtonWidth;
  return Metrics.horizontalAdvance(Shown) > Room;
}

QString TqzDBGridEh::CellToolTip(const QModelIndex& Index) const {
  // Rich text, so that the tooltip wraps its lines at its own width (plain text it would show
  // on one line, a long message running off the screen); the spaces and line breaks stay as
  // they are.
  return QStringLiteral("<p style='white-space:pre-wrap'>") +
         FModel->data(Index, Qt::ToolTipRole).toString().toHtmlEscaped() + QStringLiteral("</p>");
}

bool TqzDBGridEh::viewportEvent(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return QTableView::viewportEvent(Event);
  auto* Help = static_cast<QHelpEvent*>(Event);
  const QModelIndex Index = indexAt(Help->pos());
  if (Index.isValid() && CellTextCut(Index))
    QToolTip::showText(Help->globalPos(), CellToolTip(Index), viewport(), visualRect(Index));
  else
    QToolTip::hideText();
  return true;
}

void TqzDBGridEh::CopyCurrentCell() {
  const QModelIndex Index = currentIndex();
  if (!Index.isValid()) return;
  // The edit text is the field's real text; the display text stands marks in for line breaks.
  QApplication::clipboard()->setText(FModel->data(Index, Qt::EditRole).toString());
}

void TqzDBGridEh::SelectAllRows() {
  FModel->SelectAllRows();
}

void TqzDBGridEh::ClearSelectedRows() {
  FModel->ClearSelectedRows();
  FAnchor.reset();
}

int TqzDBGridEh::AnchorRow() const {
  const int Row = FAnchor ? FModel->RowOfRecordId(*FAnchor) : -1;
  return Row >= 0 ? Row : FModel->CurrentRow();
}

void TqzDBGridEh::mousePressEvent(QMouseEvent* Event) {
  const QModelIndex Index = indexAt(Event->position().toPoint());
  const Qt::KeyboardModifiers Mods = Event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  if (Event->button() != Qt::LeftButton || !Index.isValid()) {
    QTableView::mousePressEvent(Event);
    return;
  }
  const int Row = Index.row();
  if (Mods & Qt::ShiftModifier) {
    const int From = AnchorRow();
    if (!(Mods & Qt::ControlModifier)) FModel->ClearSelectedRows();
    FModel->SelectRowRange(From < 0 ? Row : From, Row);
  } else if (Mods & Qt::ControlModifier) {
    // The current row counts as selected until the first Ctrl+click makes a selection of rows.
    if (!FModel->HasSelectedRows()) FModel->SelectRow(FModel->CurrentRow(), true);
    FModel->SelectRow(Row, !FModel->RowSelected(Row));
    FAnchor = FModel->RecordIdAtRow(Row);
  } else {
    FModel->ClearSelectedRows();
    FAnchor = FModel->RecordIdAtRow(Row);
  }
  // The cell clicked becomes current as a plain click makes it; the view's own selection is
  // the current cell's alone.
  QMouseEvent Plain(Event->type(), Event->position(), Event->scenePosition(),
                    Event->globalPosition(), Event->button(), Event->buttons(), Qt::NoModifier);
  QTableView::mousePressEvent(&Plain);
}

void TqzDBGridEh::SetStretchColumn(int Column, int ForGridWidth) {
  FStretchColumn = Column;
  FStretchFor = ForGridWidth;
  ApplyStretch();
}

std::vector<int> TqzDBGridEh::ColumnWidths() const {
  std::vector<int> Widths;
  const int Count = static_cast<int>(FModel->Columns().size());
  for (int I = 0; I < Count; ++I) {
    int Width = columnWidth(I);
    if (I == FStretchColumn) Width -= std::max(0, width() - FStretchFor);
    Widths.push_back(Width);
  }
  return Widths;
}

void TqzDBGridEh::ApplyStretch() {
  const std::vector<TColumnEh>& C = FModel->Columns();
  if (FStretchColumn < 0 || FStretchColumn >= static_cast<int>(C.size())) return;
  setColumnWidth(FStretchColumn,
                 C[static_cast<size_t>(FStretchColumn)].Width + std::max(0, width() - FStretchFor));
}

void TqzDBGridEh::resizeEvent(QResizeEvent* Event) {
  QTableView::resizeEvent(Event);
  ApplyStretch();
}

void TqzDBGridEh::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  // The base commits an open editor of the previous cell first.
  QTableView::currentChanged(Current, Previous);
  if (FFollowing || !Current.isValid()) return;
  QModelIndex Refused;
  QString Text;
  if (FModel->RefusedEdit(Refused, Text)) {
    // The typed text did not reach its field: the user stays in its cell (closeEditor gives
    // the text back).
    KeepUserOnCursorRow();
    return;
  }
  const int Cursor = FModel->CurrentRow();
  if (Current.row() == Cursor) return;
  if (!Attempt([&] { FModel->MoveToRow(Current.row()); })) KeepUserOnCursorRow();
}

void TqzDBGridEh::KeepUserOnCursorRow() {
  FollowCursor(FModel->CurrentRow());
  // A mouse press selects the cell it was on after it made that cell current; the selection
  // goes back to the cursor's row once the press is over.
  QTimer::singleShot(0, this, [this] { FollowCursor(FModel->CurrentRow(), true); });
}

void TqzDBGridEh::RestoreRefusedEdit() {
  QModelIndex Index;
  QString Text;
  if (!FModel->RefusedEdit(Index, Text) || state() == EditingState) return;
  const bool Saved = FFollowing;
  FFollowing = true;
  selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect);
  FFollowing = Saved;
  if (!edit(Index, AllEditTriggers, nullptr)) return;
  if (QLineEdit* Line = OpenLineEditor()) {
    Line->setText(Text);
    Line->setFocus();
  }
}

QLineEdit* TqzDBGridEh::OpenLineEditor() const {
  if (state() != EditingState) return nullptr;
  // Editors opened by the delegate are not index widgets: the one open is the viewport's
  // visible line edit.
  for (QLineEdit* Line : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
    if (Line->isVisible()) return Line;
  return nullptr;
}

bool TqzDBGridEh::HasRefusedEdit() const {
  QModelIndex Index;
  QString Text;
  return FModel->RefusedEdit(Index, Text);
}

void TqzDBGridEh::DiscardRefusedEdit() {
  FModel->ForgetRefusedEdit();
  if (QLineEdit* Line = OpenLineEditor())
    closeEditor(Line, QAbstractItemDelegate::RevertModelCache);
  else if (FModel->Editing())
    if (TMemTable* T = FModel->Table(); T && !T->Modified()) Attempt([&] { FModel->CancelEdit(); });
}

bool TqzDBGridEh::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) {
  const bool Opens = state() != EditingState && Index.isValid() &&
                     (Trigger == AllEditTriggers || (editTriggers() & Trigger)) &&
                     (FModel->flags(Index) & Qt::ItemIsEditable);
  if (Opens) {
    if (Index.row() != FModel->CurrentRow()) return false;
    bool Editable = false;
    if (!Attempt([&] { Editable = FModel->BeginEdit(Index.column()); }) || !Editable) return false;
  }
  return QTableView::edit(Index, Trigger, Event);
}

void TqzDBGridEh::closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) {
  // Escape abandons a refused text along with the edit.
  if (Hint == QAbstractItemDelegate::RevertModelCache) FModel->ForgetRefusedEdit();
  QTableView::closeEditor(Editor, Hint);
  QModelIndex Refused;
  QString Text;
  // A refused text goes back into a new editor of its cell for the user to correct, once the
  // closing editor is gone.
  if (FModel->RefusedEdit(Refused, Text))
    QTimer::singleShot(0, this, [this] { RestoreRefusedEdit(); });
  // Escape in the editor: an edit that changed nothing yet is left at once.
  if (Hint == QAbstractItemDelegate::RevertModelCache && FModel->Editing()) {
    if (TMemTable* T = FModel->Table(); T && !T->Modified()) Attempt([&] { FModel->CancelEdit(); });
  }
}

void TqzDBGridEh::CommitOpenEditor() {
  const QModelIndex Index = currentIndex();
  if (state() != EditingState || !Index.isValid()) return;
  if (QWidget* Editor = indexWidget(Index)) {
    commitData(Editor);
    return;
  }
  // Editors opened by the delegate are not index widgets; the focus holds the open one.
  if (QWidget* Focus = QApplication::focusWidget(); Focus && Focus->parentWidget() == viewport())
    commitData(Focus);
}

void TqzDBGridEh::keyPressEvent(QKeyEvent* Event) {
  const int Key = Event->key();
  const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
  const QModelIndex Current = currentIndex();
  if (Key == Qt::Key_Escape && Mods == Qt::NoModifier) {
    if (FModel->Editing()) Attempt([&] { FModel->CancelEdit(); });
    Event->accept();
    return;
  }
  if (FOptions & dgEditing) {
    const bool AtLastRow = Current.isValid() && Current.row() == FModel->rowCount() - 1;
    // Moving below the last row, Insert and Ctrl+Delete ask the table for a row; its rights
    // decide, and a refusal changes nothing and says nothing.
    if ((Key == Qt::Key_Down && Mods == Qt::NoModifier && AtLastRow) ||
        (Key == Qt::Key_Insert && Mods == Qt::NoModifier)) {
      Attempt([&] { FModel->AddRow(Key == Qt::Key_Down); });
      Event->accept();
      return;
    }
    if (Key == Qt::Key_Delete && Mods == Qt::ControlModifier) {
      Attempt([&] { FModel->DeleteRow(); });
      Event->accept();
      return;
    }
  }
  if (Event->matches(QKeySequence::Copy)) {
    if (OnCopy)
      Attempt([&] { OnCopy(); });
    else
      CopyCurrentCell();
    Event->accept();
    return;
  }
  if (Event->matches(QKeySequence::SelectAll)) {
    SelectAllRows();
    Event->accept();
    return;
  }
  const bool Vertical =
      Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp || Key == Qt::Key_PageDown;
  if (Vertical && Mods == Qt::ShiftModifier) {
    const int From = AnchorRow();
    if (!FAnchor && From >= 0) FAnchor = FModel->RecordIdAtRow(From);
    QKeyEvent Plain(Event->type(), Key, Qt::NoModifier, Event->text(), Event->isAutoRepeat(),
                    static_cast<ushort>(Event->count()));
    QTableView::keyPressEvent(&Plain);
    FModel->ClearSelectedRows();
    if (From >= 0) FModel->SelectRowRange(From, FModel->CurrentRow());
    Event->accept();
    return;
  }
  if ((Vertical || Key == Qt::Key_Home || Key == Qt::Key_End) && Mods == Qt::NoModifier) {
    QTableView::keyPressEvent(Event);
    ClearSelectedRows();
    return;
  }
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Mods == Qt::ControlModifier &&
      ShowsEditButton(Current.column())) {
    EditButtonClick(Current);
    Event->accept();
    return;
  }
  QTableView::keyPressEvent(Event);
}

void TqzDBGridEh::focusOutEvent(QFocusEvent* Event) {
  QTableView::focusOutEvent(Event);
  if (!(FOptions & dgCancelOnExit) || state() == EditingState) return;
  TMemTable* T = FModel->Table();
  if (T && T->State() == dsInsert && !T->Modified()) Attempt([&] { FModel->CancelEdit(); });
}

}  // namespace vellum
