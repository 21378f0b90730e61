// TqzDBGridEh: the data-aware grid. A QTableView over a TqzDBGridEhModel that shows a table
// through a data source in columns bound to fields, and turns the user's keys and clicks into
// the table's operations: typing into the current row (edit state), leaving a row (posting
// it), Escape (cancelling), the keyboard's attempts to add or delete rows (which the table's
// rights may refuse silently), and the columns' edit buttons.
//
// Every row has the same height and nothing is sized to its contents, so the grid does work
// only for the rows it shows, however many the table holds.
//
// The grid owns its model and delegate; the data source is not owned (see the model). No
// exception leaves one of its Qt handlers: errors go to the error display, the silent abort
// is dropped.
#pragma once

#include <QLineEdit>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ui/qzdbgridehmodel.h"

namespace vellum {

// The grid's options.
enum TGridOption : uint32_t {
  dgEditing = 1u << 0,              // the user may type into cells
  dgTitles = 1u << 1,               // column titles
  dgIndicator = 1u << 2,            // the row indicator at the left
  dgColumnResize = 1u << 3,         // columns resized by dragging their titles
  dgColLines = 1u << 4,             // lines between columns
  dgRowLines = 1u << 5,             // lines between rows
  dgAlwaysShowSelection = 1u << 6,  // the selection shows without the focus too
  dgCancelOnExit = 1u << 7,         // leaving the grid cancels an unchanged inserted row
};
using TGridOptions = uint32_t;

// The style every grid shares.
struct TDBGridEhStyle {
  // A column filter's drop-down applies the filter as soon as it closes. The grid has no
  // filter row, so the option is kept for the program's start-up and has no visible effect.
  bool FilterEditCloseUpApplyFilter = false;
};
TDBGridEhStyle& DBGridEhDefaultStyle();

class TqzDBGridEhDelegate;

class TqzDBGridEh : public QTableView {
  Q_OBJECT

 public:
  explicit TqzDBGridEh(QWidget* Parent = nullptr);
  ~TqzDBGridEh() override;

  TqzDBGridEhModel& Model() noexcept { return *FModel; }
  TDataSource* DataSource() const noexcept { return FModel->DataSource(); }
  void SetDataSource(TDataSource* Source) { FModel->SetDataSource(Source); }
  // Replaces the columns; their widths apply at once.
  void SetColumns(std::vector<TColumnEh> Columns);
  TGridOptions Options() const noexcept { return FOptions; }
  void SetOptions(TGridOptions Value);
  // Font of the column titles.
  void SetTitleFont(const TDialogFont& Font);
  // Background of the area the cells do not cover, and of the cells.
  void SetColor(TColor Color);

  // The rectangle of the edit button in a cell's rectangle.
  static QRect EditButtonRect(const QRect& Cell);
  // Whether Column shows its edit button in every row.
  bool ShowsEditButton(int Column) const;
  // The user pressed the edit button of the cell at Index: the cursor goes to its row first,
  // then the column's edit-button event runs.
  void EditButtonClick(const QModelIndex& Index);

  // Makes the cell of the column bound to FieldName in the cursor's row current and scrolls it
  // into view; nothing when no column shows that field.
  void SetSelectedField(const std::string& FieldName);

  // Whether the cell at Index shows less than its whole text.
  bool CellTextCut(const QModelIndex& Index) const;
  // The tooltip of a cell that cannot show its whole text: that text, as typed (markup in it
  // is no markup), wrapped at the tooltip's own width rather than running off the screen.
  QString CellToolTip(const QModelIndex& Index) const;

  // Puts the current cell's real text on the clipboard: line breaks as they are, not the
  // marks the cell shows in their place (Ctrl+C does it too, unless OnCopy is assigned).
  void CopyCurrentCell();
  // Ctrl+C in the grid, when assigned: the owner decides what to copy.
  std::function<void()> OnCopy;

  // The selection of whole rows (the model's): Ctrl+click adds the row clicked or takes it out,
  // Shift+click selects the rows from the anchor (the row of the last plain or Ctrl click, else
  // the current row) to the row clicked, Shift with Up, Down, Page Up or Page Down stretches
  // it from the anchor to the row the cursor reaches, and Ctrl+A selects every row shown. A
  // plain click or a plain move of the cursor leaves no row selected: the current cell alone
  // is no selection of rows. The anchor is a record too.
  void SelectAllRows();
  void ClearSelectedRows();

  // Column takes the width the grid has beyond ForGridWidth on top of its own width (its
  // width while the grid is no wider); -1 for none. Applies at once and at every resize.
  void SetStretchColumn(int Column, int ForGridWidth);
  // The columns' widths as SetColumns takes them: as the user left them, the stretch column's
  // less what the grid has beyond ForGridWidth.
  std::vector<int> ColumnWidths() const;

  // The text editor open in a cell, nullptr when none is.
  QLineEdit* OpenLineEditor() const;

  // Whether a text the user typed was refused and waits in its cell to be corrected.
  bool HasRefusedEdit() const;
  // Abandons a refused text as Escape in its editor does: the cell shows its field's value,
  // and an edit that changed nothing else is left.
  void DiscardRefusedEdit();

  // Width of the row indicator and of an edit button.
  static constexpr int IndicatorWidth = 12;
  static constexpr int EditButtonWidth = 14;

 protected:
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override;
  void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // A cell's tooltip shows only when the cell cannot show its whole text: a text cut at the
  // cell's edge or one with a line break.
  bool viewportEvent(QEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  // No incremental search by typing: Qt's own would read every row to find a match.
  void keyboardSearch(const QString&) override {}

 private:
  // The view's current cell follows the table's cursor; Reselect selects it again even when
  // the current cell is on Row already.
  void FollowCursor(int Row, bool Reselect = false);
  // After a refused move: the current cell and the selection go back to the cursor's row.
  void KeepUserOnCursorRow();
  // Opens the editor of the model's refused edit again, with the text the user typed.
  void RestoreRefusedEdit();
  // Runs Operation; errors go to the error display. True when it ran to its end.
  template <class F>
  bool Attempt(F Operation);
  void CommitOpenEditor();
  void ApplyStretch();

  TqzDBGridEhModel* FModel;
  TqzDBGridEhDelegate* FDelegate;
  TGridOptions FOptions = 0;
  // Set while the view's current cell is moved to the cursor, which is no user's move.
  bool FFollowing = false;
  // The record the selection of rows stretches from; none before the first click or move.
  std::optional<int32_t> FAnchor;
  // The row of the anchor, else the current row.
  int AnchorRow() const;
  int FStretchColumn = -1;
  int FStretchFor = 0;
};

}  // namespace vellum
