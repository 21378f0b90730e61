// The view's order: the rows sorted by a column of the grid, or in the file's own order, through
// the table's own index (its IndexFieldNames and descending option). The row order decides only
// what the grid shows: every lookup of a record goes by its record ID or its ID and occurrence,
// and Update writes the records in file order, whatever the view's order.
#include "app/mainform.h"
#include "rtl/finally.h"

namespace vellum {

std::string TForm1::SortIndexText(const TField* Field, bool Descending) const {
  if (!Field) return std::string();
  // The ID, then the order of arrival (the table's ties), part every row with equal values.
  std::string Text = Field->FieldName();
  if (Field != mtMsgID) Text += ";" + mtMsgID->FieldName();
  return Descending ? Text + " DESC" : Text;
}

void TForm1::SortBy(const TField* Field, bool Descending) {
  if (Field != mtMsgID && Field != mtMsgGroup && Field != mtMsgMessage && Field != mtMsgColor)
    throw Exception("The rows can be sorted by ID, Group, Message or Color only");
  ApplySortOrder(Field, Descending);
}

void TForm1::SortByFileOrder() {
  ApplySortOrder(nullptr, false);
}

void TForm1::ApplySortOrder(const TField* Field, bool Descending) {
  // A row in edit is posted first; a post its rule refuses stops the sort here.
  mtMsg.CheckBrowseMode();
  // The grid hears of the new order once the filter knows the rows' new record numbers.
  mtMsg.DisableControls();
  TFinally Enable([this] { mtMsg.EnableControls(); });
  // The table keeps the cursor on its row while it sorts.
  mtMsg.SetIndexOrder(SortIndexText(Field, Descending), true);
  FSortField = Field;
  FSortDescending = Descending;
  // The filter shows the same rows, at their new record numbers.
  FViewFilter->Reordered();
}

}  // namespace vellum
