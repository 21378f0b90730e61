// TMemTable: the order of its rows (index fields, comparison, sorting), the row list's sort keys
// and the searches by them, record numbers and bookmarks.
#include <algorithm>
#include <cstring>

#include "memtbl/memtbl.h"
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
  FRowsSorted = false;
  FKeySlot = nullptr;
  FRows.SetKeyOf(nullptr);
}

int32_t TMemTable::RowKey(const TMemoryRecord* Row) const noexcept {
  // Nulls first, or last; they share their key with the extreme value, which the check of the
  // answer against the rows sorts out.
  if (!FLayout.RowHoldsValue(Row->FData, *FKeySlot)) return NullKey();
  return ValueKey(static_cast<int32_t>(FLayout.RowInteger(Row->FData, *FKeySlot)));
}

void TMemTable::UpdateRowKeys() {
  FKeySlot = nullptr;
  const TSlotInfo* S =
      FHasIndexFields && !FIndexFields.empty() ? SlotInfo(FIndexFields[0]) : nullptr;
  if (S && S->DataType != ftLargeint && TRowLayout::IsIntegerType(S->DataType)) {
    FKeySlot = S;
    FRows.SetKeyOf([this](const TMemoryRecord* Row) { return RowKey(Row); });
  } else {
    FRows.SetKeyOf(nullptr);
  }
}

void TMemTable::SetIndexFieldNames(const std::string& Value) {
  const std::string Text(Trim(Value));
  if (Text == FIndexFieldNames) return;
  // The rows are re-read in their new order below, which a pending edit would not survive: it
  // is posted or cancelled first, as for a change of the filter.
  if (Active() && !Text.empty()) CheckBrowseMode();
  DropIndexFields();
  FIndexFieldNames = Text;
  if (!Active()) return;
  if (!Text.empty()) ParseIndexFieldNames(Text);
  if (!FHasIndexFields) return;
  // The cursor follows the row the user sees (the active buffer's, whatever rows a grid read
  // since), so that Delete, Edit, Locate and stepping act on it and not on whichever row comes
  // to stand at its old index. The buffers are then re-read and a dataset change announced: the
  // controls show the new order.
  if (WindowRecordCount() > 0) UpdateCursorPos();
  TMemoryRecord* Current =
      FCursorIndex >= 0 && FCursorIndex < RowCount() ? FRows.At(FCursorIndex) : nullptr;
  SortRows(0, RowCount() - 1);
  if (Current) FCursorIndex = FRows.IndexOf(Current);
  CursorPosChanged();
  if (State() == dsBrowse) Resync(0);
}

void TMemTable::ParseIndexFieldNames(const std::string& Text) {
  FIndexFields.clear();
  FHasIndexFields = true;
  FRowsSorted = false;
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
    FRowsSorted = RowCount() <= 1;
    UpdateRowKeys();
    throw;
  }
  FRowsSorted = RowCount() <= 1;
  UpdateRowKeys();
}

bool TMemTable::GetIsIndexField(TField* Field) {
  return FHasIndexFields &&
         std::find(FIndexFields.begin(), FIndexFields.end(), Field) != FIndexFields.end();
}

int TMemTable::CompareRows(const TMemoryRecord* Row1, const TMemoryRecord* Row2) {
  const uint8_t* Data1 = Row1->FData;
  const uint8_t* Data2 = Row2->FData;
  if (!FHasIndexFields || !Data1 || !Data2) return 0;
  for (const TField* Field : FIndexFields) {
    const TSlotInfo* S = SlotInfo(Field);
    if (!S) continue;
    const bool Has1 = FLayout.RowFlag(Data1, *S)[0] != 0;
    const bool Has2 = FLayout.RowFlag(Data2, *S)[0] != 0;
    int R;
    // By the flags, not the null rule: an empty text that was set sorts after the nulls, where
    // it was posted.
    if (Has1 && Has2)
      R = TRowLayout::CompareValues(FLayout.RowValue(Data1, *S), FLayout.RowValue(Data2, *S),
                                    S->DataType, S->Size, FIndexCaseInsensitive);
    else
      R = Has1 ? 1 : (Has2 ? -1 : 0);
    if (FIndexDescending) R = -R;
    if (R != 0) return R;
  }
  return 0;
}

int TMemTable::SearchRowPosition(const TMemoryRecord* Row) {
  int Low = 0, High = RowCount() - 1;
  // On a list known to be sorted, the binary search below ends at the one lower bound, however
  // it probes: find that bound chunk by chunk. Float keys are left out (NaN orders nothing), and
  // a listed row may be found at its own place.
  if (RowsKnownSorted() && High >= 0 && Row->FListSlot == TMemoryRecord::NotListed) {
    bool Exact = true;
    for (const TField* F : FIndexFields)
      if (const TSlotInfo* S = SlotInfo(F);
          S && (S->DataType == ftFloat || S->DataType == ftCurrency || S->DataType == ftDateTime))
        Exact = false;
    if (Exact) {
      // Rows arriving in key order go to the end after one comparison.
      if (CompareRows(FRows.At(High), Row) < 0) return High + 1;
      auto Before = [&](const TMemoryRecord* R) { return CompareRows(R, Row) < 0; };
      if (FRows.Keyed()) {
        // The keys point at the run of rows with the same leading value; the rows decide
        // within it, and the answer is checked against the rows before it is trusted.
        const int32_t Key = RowKey(Row);
        int Position = FRows.LowerBoundByKey(Key);
        if (FIndexFields.size() > 1) {
          const int RunEnd = Key == INT32_MAX ? RowCount() : FRows.LowerBoundByKey(Key + 1);
          Position = FRows.LowerBoundIn(Position, std::max(Position, RunEnd), Before);
        }
        if (KeysDecide(Key) || IsLowerBound(Position, Before)) return Position;
      }
      return FRows.LowerBound(Before);
    }
  }
  while (Low <= High) {
    const int Mid =
        static_cast<int>((static_cast<unsigned>(Low) + static_cast<unsigned>(High)) / 2);
    const TMemoryRecord* R = FRows.At(Mid);
    if (R == Row) return Mid;
    if (CompareRows(R, Row) < 0)
      Low = Mid + 1;
    else
      High = Mid - 1;
  }
  return Low;
}

void TMemTable::SortRows(int L, int R) {
  if (R < L) return;
  // Stable: rows with equal keys keep the order they had, so that changing the order back and
  // forth, or sorting rows already in order, moves none of them.
  FRows.Sort(L, R, [this](const TMemoryRecord* A, const TMemoryRecord* B) {
    return CompareRows(A, B) < 0;
  });
  if (L == 0 && R == RowCount() - 1) FRowsSorted = true;
}

// ------------------------------------------------------------------------------ searches by key

int TMemTable::IntegerKeyLowerBound(const TSlotInfo& Slot, int64_t Key, int Hint) {
  // Whether a row sorts before every row holding Key.
  auto Before = [&](const TMemoryRecord* Row) {
    if (!FLayout.RowHoldsValue(Row->FData, Slot)) return !FIndexDescending;
    const int64_t V = FLayout.RowInteger(Row->FData, Slot);
    return FIndexDescending ? V > Key : V < Key;
  };
  // The hint, and the place after it: a row between the last answer and this one is common
  // when keys arrive mostly in order.
  if (Hint >= 0 && Hint <= RowCount()) {
    if (IsLowerBound(Hint, Before)) return Hint;
    if (Hint < RowCount() && IsLowerBound(Hint + 1, Before)) return Hint + 1;
  }
  if (FRows.Keyed() && FKeySlot == &Slot && Key >= INT32_MIN && Key <= INT32_MAX) {
    const int32_t Sought = ValueKey(static_cast<int32_t>(Key));
    const int Low = FRows.LowerBoundByKey(Sought);
    if (KeysDecide(Sought) || IsLowerBound(Low, Before)) return Low;
  }
  return FRows.LowerBound(Before);
}

bool TMemTable::RowHoldsInteger(int Index, const TSlotInfo& Slot, int64_t Key) const {
  const uint8_t* Row = FRows.At(Index)->FData;
  return FLayout.RowHoldsValue(Row, Slot) && FLayout.RowInteger(Row, Slot) == Key;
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
