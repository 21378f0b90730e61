// TMemTable: its index fields (the order itself is TRowOrder's, roworder.h), record numbers and
// bookmarks.
#include <algorithm>
#include <cstring>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/convert.h"
#include "rtl/localecompare.h"

namespace vellum {

namespace {

template <typename T>
int Order(T A, T B) noexcept {
  return A < B ? -1 : (B < A ? 1 : 0);
}

template <typename T>
T Load(const uint8_t* P) noexcept {
  return TRowLayout::Load<T>(P);
}

}  // namespace

// ------------------------------------------------------------------------------ index order

void TMemTable::DropIndexFields() noexcept {
  FIndexFields.clear();
  FHasIndexFields = false;
  FOrder.ClearIndex();
}

void TMemTable::ApplyIndexFields() {
  std::vector<const TFieldSlot*> Slots;
  for (const TField* Field : FIndexFields) Slots.push_back(SlotInfo(Field));
  FOrder.SetIndex(std::move(Slots), FIndexDescending, FIndexCaseInsensitive, FIndexArrivalTies);
  FOrder.SetSorted(RowCount() <= 1);
}

void TMemTable::SetIndexFieldNames(const std::string& Value) {
  SetIndexOrder(Value, FIndexArrivalTies);
}

void TMemTable::SetIndexArrivalTies(bool Value) {
  SetIndexOrder(FIndexFieldNames, Value);
}

void TMemTable::SetIndexOrder(const std::string& FieldNames, bool ArrivalTies) {
  const std::string Text(Trim(FieldNames));
  if (Text == FIndexFieldNames && ArrivalTies == FIndexArrivalTies) return;
  // The rows are re-read in their new order below, which a pending edit would not survive: it
  // is posted or cancelled first, as for a change of the filter.
  if (Active() && (!Text.empty() || ArrivalTies)) CheckBrowseMode();
  DropIndexFields();
  FIndexFieldNames = Text;
  FIndexArrivalTies = ArrivalTies;
  if (!Active()) return;
  ApplyIndexFieldNames();
  if (FHasIndexFields) SortAllRows();
}

void TMemTable::ApplyIndexFieldNames() {
  if (!FIndexFieldNames.empty()) {
    ParseIndexFieldNames(FIndexFieldNames);
  } else if (FIndexArrivalTies) {
    // No fields: the rows follow their record IDs alone.
    FHasIndexFields = true;
    FIndexDescending = false;
    ApplyIndexFields();
  }
}

void TMemTable::SortAllRows() {
  // The cursor follows the row the user sees (the active buffer's, whatever rows a grid read
  // since), so that Delete, Edit, Locate and stepping act on it and not on whichever row comes
  // to stand at its old index. The buffers are then re-read and a dataset change announced: the
  // controls show the new order.
  if (WindowRecordCount() > 0) UpdateCursorPos();
  SortRows(0, RowCount() - 1);
  CursorPosChanged();
  if (State() == dsBrowse) Resync(0);
}

void TMemTable::ParseIndexFieldNames(const std::string& Text) {
  FIndexFields.clear();
  FHasIndexFields = true;
  FOrder.SetSorted(false);
  std::string Part = Text;
  const std::string Upper = AnsiUpperCase(Text);
  const size_t Desc = Upper.find(" DESC");
  if (Desc != std::string::npos && Desc + 5 == Upper.size()) {
    Part = Trim(std::string_view(Text).substr(0, Text.size() - 5));
    FIndexDescending = true;
  } else {
    FIndexDescending = false;
  }
  size_t Pos = 0;
  try {
    while (Pos < Part.size()) {
      size_t End = Part.find(';', Pos);
      if (End == std::string::npos) End = Part.size();
      TField* Field = FieldByName(Trim(std::string_view(Part).substr(Pos, End - Pos)));
      if (Field->FieldKind() != fkData || !TRowLayout::IsStoredType(Field->DataType()))
        DatabaseErrorFmt(SMemIndexFieldCalculated, Field->DisplayName());
      FIndexFields.push_back(Field);
      Pos = End + 1;
    }
  } catch (...) {
    ApplyIndexFields();
    throw;
  }
  ApplyIndexFields();
}

bool TMemTable::GetIsIndexField(TField* Field) {
  return FHasIndexFields &&
         std::find(FIndexFields.begin(), FIndexFields.end(), Field) != FIndexFields.end();
}

// ------------------------------------------------------------------------------ record numbers

int TMemTable::GetRecordCount() {
  return IsFiltering() ? -1 : RowCount();
}

int TMemTable::GetRecNo() {
  CheckActive();
  if (FDirectRecNo != 0) return FDirectRecNo;
  UpdateCursorPos();
  if (FCursorIndex == -1 && RowCount() > 0) return 1;
  return FCursorIndex + 1;
}

void TMemTable::SetRecNo(int Value) {
  if (Value < 1 || Value > RowCount()) return;
  // A pending edit is posted or cancelled first; re-reading the buffers would drop it unseen.
  CheckBrowseMode();
  FCursorIndex = Value - 1;
  Resync(0);
}

bool TMemTable::IsSequenced() {
  return !IsFiltering();
}

// ------------------------------------------------------------------------------ bookmarks

bool TMemTable::BookmarkValid(const TBookmarkStr& Bookmark) {
  if (!FCursorIsOpen || Bookmark.size() < 4) return false;
  const int32_t Id = Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark.data()));
  return Id > INT32_MIN && Id <= FLastRecordId;
}

int TMemTable::CompareBookmarks(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) {
  const bool Has1 = Bookmark1.size() >= 4, Has2 = Bookmark2.size() >= 4;
  if (!Has1 || !Has2) return Has1 ? 1 : (Has2 ? -1 : 0);
  return Order(Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark1.data())),
               Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark2.data())));
}

void TMemTable::InternalGotoBookmark(const void* Bookmark) {
  const int32_t Id = Load<int32_t>(static_cast<const uint8_t*>(Bookmark));
  // The cursor usually stands on the row already.
  if (FCursorIndex >= 0 && FCursorIndex < RowCount() && FRows.At(FCursorIndex)->RecordId() == Id)
    return;
  TMemoryRecord* Row = FindRowById(Id);
  if (!Row) return;
  const int Saved = FCursorIndex;
  FCursorIndex = FRows.IndexOf(Row);
  if (IsFiltering() && !AcceptsCurrentRow()) FCursorIndex = Saved;
}

void TMemTable::InternalSetToRecord(TRecordBuffer Buffer) {
  InternalGotoBookmark(Buffer + FBookmarkInfoOffset);
}

}  // namespace vellum
