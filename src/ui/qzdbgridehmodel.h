// TqzDBGridEhModel: the data-aware grid's model. It shows a TMemTable reached through a
// TDataSource as a Qt table: one row per table row in table order, one column per grid column.
//
// Reading. A cell is read by record number with GetRecordValue, so painting never moves the
// table's cursor, and only the cells Qt asks for are read: the model does no work per row when
// the table opens or changes. The row under the cursor shows the active buffer instead, so that
// a row being edited shows the values typed into it before they are posted.
//
// Rows are the table's rows by record number, which a filter does not hide: a filtered table
// shows all its rows, unless the owner names the rows to show (OnGetShownRows), as the editor
// does for the rows its filter keeps.
//
// Writing. Typing goes into the field of the row under the cursor (the table is put in edit
// state first); the view moves the cursor before it lets the user edit another row. The model
// hears of every change of the table through its data link and tells Qt.
//
// Neither the data source nor the table is owned; both must outlive the model or be detached
// from it first (SetDataSource(nullptr)). GUI thread only.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/dialogport.h"

namespace vellum {

class TDataSource;
class TField;
class TMemTable;
class Variant;
struct TColumnEh;

// How a column's edit button looks: none, or an ellipsis ("...") that raises the column's
// edit-button event.
enum class TColumnButtonStyle { cbsNone, cbsEllipsis };

// A row's mark in the row indicator: what the owner found in the row, the worst first.
enum class TRowMark { rmNone, rmInformation, rmWarning, rmError };

// Raised when a column's edit button is clicked; the handler sets Handled when it did the work.
using TColumnEditButtonClickEvent = std::function<void(TColumnEh& Column, bool& Handled)>;

// A text as a cell of one line shows it: each line break (CR LF, LF or CR) as "\u21B5".
QString OnOneLine(QString Text);

// One grid column, bound to a field by name. The title is the field's display name.
struct TColumnEh {
  std::string FieldName;
  // A column no field holds (FieldName is then its title; no field may have that name) shows
  // this text for the row with a record number, read-only.
  std::function<std::string(int RecNo)> OnGetText;
  // For such a column, when set: the text a cell shows, already converted and on one line
  // (OnOneLine), which the cells take instead of converting OnGetText's each time they paint.
  std::function<QString(int RecNo)> OnGetDisplayText;
  int Width = 64;  // pixels
  // Typing refused (the field's own read-only flag refuses it too).
  bool ReadOnly = false;
  // Name, size in points and colour of the cells' text.
  TDialogFont Font;
  TColumnButtonStyle ButtonStyle = TColumnButtonStyle::cbsNone;
  // The edit button shows in every row, not only in the cell being edited.
  bool AlwaysShowEditButton = false;
  TColumnEditButtonClickEvent OnEditButtonClick;
};

// The values of the row a cell belongs to, for a cell-parameters handler.
class TGridRow {
 public:
  TGridRow(TMemTable& Table, int RecNo) : FTable(Table), FRecNo(RecNo) {}
  // FieldName's value in the row (the active buffer's for the row under the cursor).
  Variant FieldValue(const std::string& FieldName) const;
  int RecNo() const noexcept { return FRecNo; }

 private:
  TMemTable& FTable;
  int FRecNo;  // 0 for the active buffer
};

// Raised before a cell is drawn: the handler may change the font colour of the cell and its
// background, which comes in as the grid's colour.
using TGetCellParamsEvent = std::function<void(const TColumnEh& Column, const TGridRow& Row,
                                               TColor& FontColor, TColor& Background)>;

class TqzDBGridEhModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TqzDBGridEhModel(QObject* Parent = nullptr);
  ~TqzDBGridEhModel() override;

  TDataSource* DataSource() const noexcept;
  void SetDataSource(TDataSource* Source);
  const std::vector<TColumnEh>& Columns() const noexcept { return FColumns; }
  void SetColumns(std::vector<TColumnEh> Columns);
  // The field of Column in the data source's dataset, nullptr when there is none.
  TField* ColumnField(int Column) const;
  // The table shown, nullptr when the source has none or it is not open.
  TMemTable* Table() const;
  // The cells' background, as the grid paints it; a cell whose parameters give another
  // background has that one (Qt::BackgroundRole).
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  // The cell-parameters handler now answers otherwise (an option it reads changed): every
  // cell's colours are read again.
  void CellParamsChanged();

  TGetCellParamsEvent OnGetCellParams;
  // Asked for a note that a cell's tooltip shows above its text (RecNo: the row's record
  // number); empty for none.
  std::function<std::string(const TColumnEh& Column, int RecNo)> OnGetCellNote;
  // Asked for the mark of the row at RecNo, and for the tooltip of its row indicator (empty:
  // none).
  std::function<TRowMark(int RecNo)> OnGetRowMark;
  std::function<std::string(int RecNo)> OnGetRowNote;
  // Asked for the record numbers of the rows to show, ascending; null: every row of the table.
  // The list must stay valid until the next call.
  std::function<const std::vector<int>*()> OnGetShownRows;
  // The rows OnGetShownRows names, or the rows' marks, changed: the rows are counted and the
  // row indicator read again.
  void RowMarksChanged();
  // Asked to write a pending cell editor into its field (before a post, or a check of the
  // browse mode): the view commits its open editor.
  std::function<void()> OnUpdateData;

  // ---------------------------------------------------------------- the cursor
  // The row under the table's cursor, -1 when there is none.
  int CurrentRow() const;
  // Leaves the current row as the user does: posts its pending edit (or cancels an unchanged
  // one), then moves the cursor to Row. A refused post (the silent abort among others) is
  // thrown, leaving the cursor where it was.
  void MoveToRow(int Row);
  // Puts the table in edit state for typing into Column of the current row; false when the
  // column or table cannot be edited. The table's own refusals are thrown.
  bool BeginEdit(int Column);
  // Cancels the pending edit of the current row, a refused text included.
  void CancelEdit();
  // The cell and the text of the last edit setData refused because the code page cannot hold
  // it or its field refused the text (EConvertError), while the user has not yet mended or
  // abandoned it; false when there is none. While one
  // is pending, the table's requests for the editors' data (a post, a check of the browse
  // mode) end with the silent abort: the text is not in its field, so the row must not go.
  bool RefusedEdit(QModelIndex& Index, QString& Text) const;
  void ForgetRefusedEdit() { FRefused.reset(); }
  // What the refusal of a cell's text adds to its message.
  static constexpr const char* RefusedEditHint =
      "Correct the text, or press Escape to give the cell back its value.";
  // Whether the table is in edit or insert state.
  bool Editing() const;
  // Attempts to add a row (at the end or before the current one) or delete the current one; the
  // table's rights refuse them by the silent abort, which is thrown.
  void AddRow(bool AtEnd);
  void DeleteRow();

  // ---------------------------------------------------------------- the selection of rows
  // The rows the user selected as whole rows, held by their records' IDs (the bookmarks), so
  // that a row keeps its place in the selection whatever the table's order or the rows shown.
  // Row arguments are the grid's rows; rows outside them are passed over. Each change is
  // signalled by SelectedRowsChanged.
  bool RowSelected(int Row) const;
  bool HasSelectedRows() const noexcept { return !FSelected.empty(); }
  std::vector<int32_t> SelectedRecords() const;
  void SelectRow(int Row, bool Selected);
  // Adds the rows from From to To (either may be the greater).
  void SelectRowRange(int From, int To);
  void SelectAllRows();
  void ClearSelectedRows();
  // The record ID of the row at Row (nullopt when there is none), and the row showing the
  // record RecordId (-1 when none does).
  std::optional<int32_t> RecordIdAtRow(int Row) const;
  int RowOfRecordId(int32_t RecordId) const;

  // ---------------------------------------------------------------- QAbstractItemModel
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  // Writes an edit text into the cell's field; an error goes to the error display and answers
  // false. A text with characters the code page lacks is refused before it reaches the field,
  // and one the field refuses with EConvertError after; either is kept as the refused edit.
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation,
                      int Role = Qt::DisplayRole) const override;

  // The row indicator's marks: the current row while browsing, while editing, while inserting.
  static constexpr const char16_t* BrowseMark = u"\u25B6";
  static constexpr const char16_t* EditMark = u"I";
  static constexpr const char16_t* InsertMark = u"*";
  // The marks of the other rows, by TRowMark (the current row's mark takes its colour): a
  // shape and a colour each, so that neither alone tells them apart.
  static constexpr const char16_t* RowMarkTexts[] = {u"", u"\u2022", u"\u25B2", u"\u25CF"};
  static constexpr TColor RowMarkColors[] = {clNone, 0xC06000, 0x0090D0, 0x0000D0};

 signals:
  // The table's cursor is now on Row (-1: no row).
  void CurrentRowChanged(int Row);
  void SelectedRowsChanged();

 private:
  class TLink;
  friend class TLink;

  // Notifications of the data link.
  void LinkActiveChanged();
  void LinkDataSetChanged();
  void LinkRecordChanged();
  void LinkEditingChanged();
  void LinkUpdateData();

  // The rows shown: the owner's list, or null for every row of the table.
  const std::vector<int>* ShownRows() const;
  // How many rows the grid shows, the record number of the row at Row, and the row of the
  // record number RecNo (-1 when it is not shown).
  int ShownRowCount() const;
  int RecNoAtRow(int Row) const;
  int RowOfRecNo(int RecNo) const;

  // Role helpers; Row and Column are valid. They may throw; data() catches.
  int RecNoOf(int Row) const;
  std::string CellText(int Row, int Column, bool DisplayText) const;
  struct TCellColors {
    TColor Font, Background;
  };
  TCellColors CellColors(int Row, int Column) const;
  QVariant CellFont(int Column) const;
  QString IndicatorMark(int Row) const;
  TRowMark RowMark(int Row) const;
  // Whether a row is counted that the table no longer has (between a change and its notice).
  bool RowReadable(int Row) const;

  // The rows Qt knows of; changed only inside a reset so that Qt's view of them stays whole.
  void Reset();
  void RowsChanged(int First, int Last);
  void IndicatorChanged(int Row);
  void MoveIndicator();

  std::unique_ptr<TLink> FLink;
  std::vector<TColumnEh> FColumns;
  int FRowCount = 0;
  int FIndicatorRow = -1;
  TColor FColor = clNone;
  struct TRefused {
    QPersistentModelIndex Index;
    QString Text;
  };
  std::optional<TRefused> FRefused;
  std::unordered_set<int32_t> FSelected;
};

}  // namespace vellum
