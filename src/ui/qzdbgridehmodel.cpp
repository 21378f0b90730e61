/*
 * Shows a memory table, reached through a data link, as a flat Qt table and turns the table's
 * notices into Qt's model signals. TLink forwards each dataset event to a Link method. That method
 * either calls Reset, when the number of rows shown changed, or emits dataChanged and
 * headerDataChanged for the rows concerned. Reads go from data() and headerData() through the role
 * helpers, which map a view row to a record number via RecNoAtRow. That is the owner's shown list,
 * or row plus one. Writes go from setData through BeginEdit into the field, and a refused text
 * stays in FRefused until LinkUpdateData aborts on it. FRowCount is the count Qt knows, and
 * selection is kept as record IDs in FSelected.
 */
#include "ui/qzdbgridehmodel.h"

#include <QBrush>

#include <algorithm>
#include <exception>

#include "db/datasource.h"
#include "memtbl/memtbl.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "ui/qtconvert.h"

namespace vellum {

// No code page the editor runs under holds the sign, so it never stands for itself in a cell.
QString OnOneLine(QString Text) {
  static const QString Mark = QStringLiteral("\u21B5");
  // CR LF is replaced first, so "a\r\nb" gets one mark; replacing LF first would leave the CR
  // behind to give a second mark.
  Text.replace(QStringLiteral("\r\n"), Mark);
  Text.replace(QLatin1Char('\n'), Mark);
  Text.replace(QLatin1Char('\r'), Mark);
  return Text;
}

// ------------------------------------------------------------------------------ TGridRow

Variant TGridRow::FieldValue(const std::string& FieldName) const {
  Variant Value;
  // Read by the stored record number, so the table's cursor stays where it is.
  FTable.GetRecordValue(FRecNo, FieldName, Value);
  return Value;
}

// ------------------------------------------------------------------------------ TLink

class TqzDBGridEhModel::TLink : public TDataLink {
 public:
  // The model owns its link through FLink, so the reference held here never outlives the model.
  explicit TLink(TqzDBGridEhModel& Model) : FModel(Model) {}

 protected:
  void ActiveChanged() override { FModel.LinkActiveChanged(); }
  void DataSetChanged() override { FModel.LinkDataSetChanged(); }
  void DataSetScrolled(int) override { FModel.MoveIndicator(); }
  // A layout change goes the same way as a data change: the rows are counted again, and a reset
  // follows when the count differs.
  void LayoutChanged() override { FModel.LinkDataSetChanged(); }
  void RecordChanged(TField*) override { FModel.LinkRecordChanged(); }
  void EditingChanged() override { FModel.LinkEditingChanged(); }
  // Both requests ask the open editor for its text, so a pending refused edit can abort either of
  // them.
  void CheckBrowseMode() override { FModel.LinkUpdateData(); }
  void UpdateData() override { FModel.LinkUpdateData(); }

 private:
  TqzDBGridEhModel& FModel;
};

// ------------------------------------------------------------------------------ TqzDBGridEhModel

TqzDBGridEhModel::TqzDBGridEhModel(QObject* Parent)
    : QAbstractTableModel(Parent), FLink(std::make_unique<TLink>(*this)) {}

TqzDBGridEhModel::~TqzDBGridEhModel() {
  // The link stops hearing of the table before the model it reports to goes.
  FLink->SetDataSource(nullptr);
}

TDataSource* TqzDBGridEhModel::DataSource() const noexcept {
  return FLink->DataSource();
}

void TqzDBGridEhModel::SetDataSource(TDataSource* Source) {
  // The new source's table decides the row count and indicator, so the model is reset right after
  // the switch.
  FLink->SetDataSource(Source);
  Reset();
}

void TqzDBGridEhModel::SetColumns(std::vector<TColumnEh> Columns) {
  // The column count changes, so Qt must drop every index into the old columns.
  beginResetModel();
  FColumns = std::move(Columns);
  endResetModel();
}

TField* TqzDBGridEhModel::ColumnField(int Column) const {
  TDataSet* DataSet = FLink->DataSet();
  // FindField finds nothing for a column named after no field (an OnGetText column), which then
  // has no field.
  if (!DataSet || Column < 0 || Column >= static_cast<int>(FColumns.size())) return nullptr;
  return DataSet->FindField(FColumns[static_cast<size_t>(Column)].FieldName);
}

TMemTable* TqzDBGridEhModel::Table() const {
  if (!FLink->Active()) return nullptr;
  // A dataset that is not a TMemTable gives nullptr, so the model shows it with no rows.
  return dynamic_cast<TMemTable*>(FLink->DataSet());
}

// ---------------------------------------------------------------- the cursor

int TqzDBGridEhModel::CurrentRow() const {
  TMemTable* T = Table();
  // An inserted record is not yet among the shown rows, so insert state has no current row.
  if (!T || T->RowCount() == 0 || T->State() == dsInsert) return -1;
  return RowOfRecNo(T->RecNo());
}

void TqzDBGridEhModel::MoveToRow(int Row) {
  TMemTable* T = Table();
  if (!T || Row < 0 || Row >= ShownRowCount()) return;
  // Posting happens while the cursor is still on the old row, and a throw leaves it there.
  // CurrentRow is read only after the post, since a post may re-sort.
  T->CheckBrowseMode();
  if (Row != CurrentRow()) T->SetRecNo(RecNoAtRow(Row));
}

bool TqzDBGridEhModel::BeginEdit(int Column) {
  TMemTable* T = Table();
  TField* Field = ColumnField(Column);
  if (!T || !Field || T->RowCount() == 0) return false;
  // The column's flag and the field's flag are checked first, then the table's rights, and only
  // then is the table put in edit state.
  if (FColumns[static_cast<size_t>(Column)].ReadOnly || Field->ReadOnly()) return false;
  if (!T->CanModify()) return false;
  return FLink->Edit();
}

void TqzDBGridEhModel::CancelEdit() {
  // The refusal goes first, so the cell shows its field's value again after the cancel.
  FRefused.reset();
  if (TMemTable* T = Table()) T->Cancel();
}

bool TqzDBGridEhModel::RefusedEdit(QModelIndex& Index, QString& Text) const {
  // The index is persistent: when its row is removed it becomes invalid, which counts as no
  // refusal.
  if (!FRefused || !FRefused->Index.isValid()) return false;
  Index = FRefused->Index;
  Text = FRefused->Text;
  return true;
}

bool TqzDBGridEhModel::Editing() const {
  TMemTable* T = Table();
  return T && (T->State() == dsEdit || T->State() == dsInsert);
}

void TqzDBGridEhModel::AddRow(bool AtEnd) {
  TMemTable* T = Table();
  if (!T) return;
  if (AtEnd)
    T->Append();
  else
    T->Insert();
}

void TqzDBGridEhModel::DeleteRow() {
  TMemTable* T = Table();
  if (T && T->RowCount() > 0) T->Delete();
}

// ---------------------------------------------------------------- shown rows

const std::vector<int>* TqzDBGridEhModel::ShownRows() const {
  // Asked on every lookup and never cached, so the owner may change the list between calls.
  return OnGetShownRows ? OnGetShownRows() : nullptr;
}

int TqzDBGridEhModel::ShownRowCount() const {
  TMemTable* T = Table();
  if (!T) return 0;
  const std::vector<int>* Shown = ShownRows();
  return Shown ? static_cast<int>(Shown->size()) : T->RowCount();
}

int TqzDBGridEhModel::RecNoAtRow(int Row) const {
  const std::vector<int>* Shown = ShownRows();
  // Without a list, row 0 is record 1. A row outside the list gives 0, which no record has.
  if (!Shown) return Row + 1;
  return Row >= 0 && static_cast<size_t>(Row) < Shown->size() ? (*Shown)[static_cast<size_t>(Row)]
                                                              : 0;
}

int TqzDBGridEhModel::RowOfRecNo(int RecNo) const {
  const std::vector<int>* Shown = ShownRows();
  if (!Shown) return RecNo - 1;
  // Needs the list ascending. With {2, 5, 9}, RecNo 5 gives row 1, while RecNo 6 stops at 9, which
  // differs, so it gives -1.
  const auto At = std::lower_bound(Shown->begin(), Shown->end(), RecNo);
  return At != Shown->end() && *At == RecNo ? static_cast<int>(At - Shown->begin()) : -1;
}

// ---------------------------------------------------------------- the selection of rows

std::optional<int32_t> TqzDBGridEhModel::RecordIdAtRow(int Row) const {
  TMemTable* T = Table();
  // Row is checked against the count Qt knows, and the record number against the table's own
  // count, which may differ between a change and its notice.
  if (!T || Row < 0 || Row >= FRowCount) return std::nullopt;
  const int RecNo = RecNoAtRow(Row);
  if (RecNo < 1 || RecNo > T->RowCount()) return std::nullopt;
  return T->GetRecordId(RecNo);
}

int TqzDBGridEhModel::RowOfRecordId(int32_t RecordId) const {
  TMemTable* T = Table();
  if (!T) return -1;
  const int RecNo = T->RecNoOfRecordId(RecordId);
  // A record number of 0 means the ID was not found.
  return RecNo == 0 ? -1 : RowOfRecNo(RecNo);
}

bool TqzDBGridEhModel::RowSelected(int Row) const {
  // With nothing selected, no record ID is looked up.
  if (FSelected.empty()) return false;
  const std::optional<int32_t> Id = RecordIdAtRow(Row);
  return Id && FSelected.count(*Id) != 0;
}

std::vector<int32_t> TqzDBGridEhModel::SelectedRecords() const {
  // An unordered set: the IDs come in no particular order.
  return std::vector<int32_t>(FSelected.begin(), FSelected.end());
}

void TqzDBGridEhModel::SelectRow(int Row, bool Selected) {
  const std::optional<int32_t> Id = RecordIdAtRow(Row);
  if (!Id) return;
  if (Selected)
    FSelected.insert(*Id);
  else
    FSelected.erase(*Id);
  emit SelectedRowsChanged();
}

void TqzDBGridEhModel::SelectRowRange(int From, int To) {
  // Put in order, then clamped to the rows Qt knows. With 5 rows, (8, -3) becomes 0 to 4; with no
  // rows, the loop does not run.
  if (From > To) std::swap(From, To);
  From = std::max(From, 0);
  To = std::min(To, FRowCount - 1);
  for (int Row = From; Row <= To; ++Row)
    if (const std::optional<int32_t> Id = RecordIdAtRow(Row)) FSelected.insert(*Id);
  emit SelectedRowsChanged();
}

void TqzDBGridEhModel::SelectAllRows() {
  // Room for every row's ID before the range adds them one by one.
  FSelected.reserve(static_cast<size_t>(FRowCount));
  SelectRowRange(0, FRowCount - 1);
}

void TqzDBGridEhModel::ClearSelectedRows() {
  // Nothing selected: no signal.
  if (FSelected.empty()) return;
  FSelected.clear();
  emit SelectedRowsChanged();
}

// ---------------------------------------------------------------- role helpers

int TqzDBGridEhModel::RecNoOf(int Row) const {
  // The row under the cursor shows the active buffer: its pending edit, if any.
  return Row == FIndicatorRow && Editing() ? 0 : RecNoAtRow(Row);
}

bool TqzDBGridEhModel::RowReadable(int Row) const {
  TMemTable* T = Table();
  // A row past the shown count, or whose record number the table no longer has, is not read.
  if (!T || Row >= ShownRowCount()) return false;
  const int RecNo = RecNoAtRow(Row);
  return RecNo >= 1 && RecNo <= T->RowCount();
}

std::string TqzDBGridEhModel::CellText(int Row, int Column, bool DisplayText) const {
  // An OnGetText column returns before any field lookup. It uses RecNoAtRow, so it never shows the
  // active buffer.
  TMemTable& T = *Table();
  // A column that names its text is no field's: no field is looked for.
  if (const TColumnEh& C = FColumns[static_cast<size_t>(Column)]; C.OnGetText)
    return C.OnGetText(RecNoAtRow(Row));
  TField* Field = ColumnField(Column);
  if (!Field) return std::string();
  const int RecNo = RecNoOf(Row);
  // Record number 0 means the current row while editing: the field's own text comes from the
  // active buffer.
  if (RecNo == 0) return DisplayText ? Field->DisplayText() : Field->Text();
  // A field with a text handler is read through the table, so the handler gets that record's
  // values.
  if (Field->OnGetText) return T.GetRecordText(RecNo, Field, DisplayText);
  Variant Value;
  T.GetRecordValue(RecNo, Field, Value);
  // An unassigned value shows as an empty cell.
  return VarIsClear(Value) ? std::string() : VarToStr(Value);
}

TqzDBGridEhModel::TCellColors TqzDBGridEhModel::CellColors(int Row, int Column) const {
  const TColumnEh& C = FColumns[static_cast<size_t>(Column)];
  // The defaults are the column's font colour and the grid's colour. The handler sees the row
  // through RecNoOf, so the current row's pending values count.
  TCellColors Colors{C.Font.Color, FColor};
  if (OnGetCellParams)
    OnGetCellParams(C, TGridRow(*Table(), RecNoOf(Row)), Colors.Font, Colors.Background);
  return Colors;
}

void TqzDBGridEhModel::SetColor(TColor Value) {
  FColor = Value;
  // Backgrounds equal to the grid's colour are left out of data(), so changing it changes which
  // cells get a brush.
  CellParamsChanged();
}

void TqzDBGridEhModel::CellParamsChanged() {
  // Guarded because index(-1, …) is invalid. Only the colour roles are named, so views need not
  // reread text.
  if (FRowCount > 0 && !FColumns.empty())
    emit dataChanged(index(0, 0), index(FRowCount - 1, static_cast<int>(FColumns.size()) - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
}

QVariant TqzDBGridEhModel::CellFont(int Column) const {
  const TDialogFont& Font = FColumns[static_cast<size_t>(Column)].Font;
  // An empty name gives no font, and the view keeps its own.
  if (Font.Name.empty()) return QVariant();
  return ToQFont(Font);
}

TRowMark TqzDBGridEhModel::RowMark(int Row) const {
  // Without a handler, or for a row the table no longer has, there is no mark.
  if (!OnGetRowMark || !RowReadable(Row)) return TRowMark::rmNone;
  return OnGetRowMark(RecNoAtRow(Row));
}

QString TqzDBGridEhModel::IndicatorMark(int Row) const {
  if (Row != FIndicatorRow)
    return QString::fromUtf16(RowMarkTexts[static_cast<size_t>(RowMark(Row))]);
  // The current row's mark depends only on the table's state.
  switch (Table()->State()) {
    case dsEdit:
      return QString::fromUtf16(EditMark);
    case dsInsert:
      return QString::fromUtf16(InsertMark);
    default:
      return QString::fromUtf16(BrowseMark);
  }
}

// ---------------------------------------------------------------- QAbstractItemModel

int TqzDBGridEhModel::rowCount(const QModelIndex& Parent) const {
  // A flat table: a valid parent has no rows.
  return Parent.isValid() ? 0 : FRowCount;
}

int TqzDBGridEhModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TqzDBGridEhModel::data(const QModelIndex& Index, int Role) const {
  // Rejects indexes of another model, out-of-range cells and non-top-level indexes.
  if (!checkIndex(Index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant();
  const int Row = Index.row(), Column = Index.column();
  // Qt paints from its own event handlers, which no exception may leave.
  try {
    // A row counted but already gone from the table shows nothing until its notice arrives.
    if (!RowReadable(Row)) return QVariant();
    switch (Role) {
      case Qt::DisplayRole:
        // Such a column's ready text skips the conversion and the line-break marking.
        if (const TColumnEh& C = FColumns[static_cast<size_t>(Column)]; C.OnGetDisplayText)
          return C.OnGetDisplayText(RecNoAtRow(Row));
        return OnOneLine(AnsiToQString(CellText(Row, Column, true)));
      case Qt::EditRole:
        // The real text, line breaks included: the cell editor gives back what it was given.
        return AnsiToQString(CellText(Row, Column, false));
      case Qt::ToolTipRole: {
        // The whole text; the grid shows it only where the cell cannot. A note of the editor's
        // about the cell goes above it.
        QString Text = AnsiToQString(CellText(Row, Column, true));
        if (OnGetCellNote) {
          const std::string Note =
              OnGetCellNote(FColumns[static_cast<size_t>(Column)], RecNoAtRow(Row));
          // Note "N" and text "T" give "N\n\nT"; with an empty text the note stands alone.
          if (!Note.empty()) Text = AnsiToQString(Note) + (Text.isEmpty() ? "" : "\n\n") + Text;
        }
        return Text.isEmpty() ? QVariant() : QVariant(Text);
      }
      case Qt::FontRole:
        return CellFont(Column);
      case Qt::ForegroundRole: {
        const QColor Color = ToQColor(CellColors(Row, Column).Font);
        // An invalid colour gives no brush, so the view's own colour applies.
        return Color.isValid() ? QVariant(QBrush(Color)) : QVariant();
      }
      case Qt::BackgroundRole: {
        // The grid paints its own colour; only a cell of another background is filled.
        const TColor Background = CellColors(Row, Column).Background;
        // The grid's own colour returns no brush, so only cells of another background are filled.
        if (Background == FColor) return QVariant();
        const QColor Color = ToQColor(Background);
        return Color.isValid() ? QVariant(QBrush(Color)) : QVariant();
      }
      default:
        return QVariant();
    }
  } catch (const std::exception& E) {
    ShowException(E);
  }
  // Reached only after an exception was shown.
  return QVariant();
}

bool TqzDBGridEhModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  // Only typing is written; other roles are left to the view.
  if (Role != Qt::EditRole || !checkIndex(Index, CheckIndexOption::IndexIsValid)) return false;
  // flags() repeats the read-only checks of the column and its field.
  if (!(flags(Index) & Qt::ItemIsEditable)) return false;
  // A new attempt drops the earlier refusal; it is set again only if this text is refused too.
  FRefused.reset();
  try {
    // Only the current row takes typing; the view moves the cursor before it edits.
    if (Index.row() != CurrentRow() || !BeginEdit(Index.column())) return false;
    // A refused text stays with its cell for the user to mend or abandon (Escape).
    try {
      const std::string Text = QStringToAnsi(Value.toString());
      TField* Field = ColumnField(Index.column());
      // An unchanged cell leaves the row unmodified, so leaving it posts nothing.
      if (Field->Text() == Text) return true;
      // EConvertError from either the conversion or SetText lands in the handler below.
      Field->SetText(Text);
    } catch (const EConvertError& E) {
      // The QString is kept, not the converted text, so characters the code page lacks survive for
      // RefusedEdit.
      FRefused = TRefused{Index, Value.toString()};
      // The text stays in its cell, and everything that needs the row asks for it again: the
      // user must know the way out.
      throw EConvertError(E.Message() + "\n\n" + RefusedEditHint);
    }
    return true;
  } catch (const std::exception& E) {
    // The table's refusals from BeginEdit land here as well: shown, and false returned.
    ShowException(E);
  }
  return false;
}

Qt::ItemFlags TqzDBGridEhModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const TField* Field = ColumnField(Index.column());
  // An OnGetText column has no field, so it is never editable.
  if (Field && !Field->ReadOnly() && !FColumns[static_cast<size_t>(Index.column())].ReadOnly)
    Flags |= Qt::ItemIsEditable;
  return Flags;
}

QVariant TqzDBGridEhModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation == Qt::Horizontal) {
    if (Section < 0 || Section >= static_cast<int>(FColumns.size())) return QVariant();
    if (Role != Qt::DisplayRole) return QVariant();
    const TField* Field = ColumnField(Section);
    // A column without a field is titled by its FieldName.
    return AnsiToQString(Field ? Field->DisplayName()
                               : FColumns[static_cast<size_t>(Section)].FieldName);
  }
  // The vertical header is the row indicator, one section per row Qt knows.
  if (Section < 0 || Section >= FRowCount) return QVariant();
  // Qt asks from its own event handlers, which no exception may leave.
  try {
    switch (Role) {
      case Qt::DisplayRole:
        return Table() ? IndicatorMark(Section) : QString();
      case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
      case Qt::ForegroundRole: {
        const TRowMark Mark = RowMark(Section);
        if (Mark == TRowMark::rmNone) return QVariant();
        // Colours are indexed by the mark, like the texts.
        return QBrush(ToQColor(RowMarkColors[static_cast<size_t>(Mark)]));
      }
      case Qt::ToolTipRole: {
        // No tooltip without a handler or for a row the table no longer has.
        if (!OnGetRowNote || !RowReadable(Section)) return QVariant();
        const std::string Note = OnGetRowNote(RecNoAtRow(Section));
        return Note.empty() ? QVariant() : QVariant(AnsiToQString(Note));
      }
      default:
        return QVariant();
    }
  } catch (const std::exception& E) {
    ShowException(E);
  }
  return QVariant();
}

// ---------------------------------------------------------------- notifications

void TqzDBGridEhModel::Reset() {
  // The refusal is dropped because its cell may not survive the reset.
  FRefused.reset();
  beginResetModel();
  TMemTable* T = Table();
  // The count and indicator change only between begin and end, and the signal comes after, so
  // listeners see the new rows.
  FRowCount = T ? ShownRowCount() : 0;
  FIndicatorRow = CurrentRow();
  endResetModel();
  emit CurrentRowChanged(FIndicatorRow);
}

void TqzDBGridEhModel::RowsChanged(int First, int Last) {
  // Quietly ignores ranges Qt does not know, such as -1 for "no current row".
  if (First < 0 || First > Last || Last >= FRowCount || FColumns.empty()) return;
  emit dataChanged(index(First, 0), index(Last, static_cast<int>(FColumns.size()) - 1));
}

void TqzDBGridEhModel::IndicatorChanged(int Row) {
  // -1 and stale rows are ignored.
  if (Row < 0 || Row >= FRowCount) return;
  emit headerDataChanged(Qt::Vertical, Row, Row);
}

void TqzDBGridEhModel::RowMarksChanged() {
  // Other rows may show now even when as many do: every cell is read again.
  LinkDataSetChanged();
  if (FRowCount > 0) emit headerDataChanged(Qt::Vertical, 0, FRowCount - 1);
}

void TqzDBGridEhModel::MoveIndicator() {
  const int Old = FIndicatorRow;
  FIndicatorRow = CurrentRow();
  // The old row stops showing the active buffer and its mark, so it is repainted even when the
  // cursor stays.
  RowsChanged(Old, Old);
  IndicatorChanged(Old);
  if (FIndicatorRow != Old) {
    RowsChanged(FIndicatorRow, FIndicatorRow);
    IndicatorChanged(FIndicatorRow);
  }
  emit CurrentRowChanged(FIndicatorRow);
}

void TqzDBGridEhModel::LinkActiveChanged() {
  // A table opened or closed holds other records.
  FSelected.clear();
  Reset();
}

void TqzDBGridEhModel::LinkDataSetChanged() {
  TMemTable* T = Table();
  const int Count = T ? ShownRowCount() : 0;
  // With 10 rows, a post that re-sorts keeps 10 and only repaints them. A delete gives 9 and a
  // reset.
  if (Count != FRowCount) {
    Reset();
    return;
  }
  // Same rows, maybe new values or order (a post re-sorts): the view repaints what it shows.
  RowsChanged(0, FRowCount - 1);
  MoveIndicator();
}

void TqzDBGridEhModel::LinkRecordChanged() {
  // Only the current row's values changed.
  RowsChanged(FIndicatorRow, FIndicatorRow);
}

void TqzDBGridEhModel::LinkEditingChanged() {
  RowsChanged(FIndicatorRow, FIndicatorRow);
  // Edit or insert state changes both the row's source and its mark.
  IndicatorChanged(FIndicatorRow);
}

void TqzDBGridEhModel::LinkUpdateData() {
  // The editor's commit runs setData, which may set FRefused. The silent abort then stops the post
  // or check.
  if (OnUpdateData) OnUpdateData();
  // The refusal has been shown; what asked for the data stops without a second message.
  if (FRefused && FRefused->Index.isValid()) Abort();
}

}  // namespace vellum
