#include "memtbl/roworder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/localecompare.h"

namespace vellum {

// ------------------------------------------------------------------------------ the index

void TRowOrder::SetIndex(std::vector<const TFieldSlot*> Slots, bool Descending,
                         bool CaseInsensitive, bool ArrivalTies) {
  Slots.erase(std::remove(Slots.begin(), Slots.end(), nullptr), Slots.end());
  FSlots = std::move(Slots);
  FDescending = Descending;
  FCaseInsensitive = CaseInsensitive;
  FArrivalTies = ArrivalTies;
  FExactKinds = std::none_of(FSlots.begin(), FSlots.end(), [](const TFieldSlot* S) {
    return S->DataType == ftFloat || S->DataType == ftCurrency || S->DataType == ftDateTime;
  });
  FKeyed = !FSlots.empty() && FSlots[0]->DataType != ftLargeint &&
           TRowLayout::IsIntegerType(FSlots[0]->DataType);
  if (FKeyed)
    FRows.SetKeyOf([this](const TMemoryRecord* Row) { return RowKey(Row->FData); });
  else
    FRows.SetKeyOf(nullptr);
}

void TRowOrder::ClearIndex() noexcept {
  FSlots.clear();
  FArrivalTies = false;
  FKeyed = false;
  FExactKinds = true;
  FSorted = false;
  FRows.SetKeyOf(nullptr);
}

// ------------------------------------------------------------------------------ comparison

int TRowOrder::Compare(const uint8_t* Row1, const uint8_t* Row2) const {
  if (!Row1 || !Row2) return 0;
  for (const TFieldSlot* S : FSlots) {
    const bool Has1 = FLayout.RowHoldsValue(Row1, *S);
    const bool Has2 = FLayout.RowHoldsValue(Row2, *S);
    int R;
    if (Has1 && Has2)
      R = TRowLayout::CompareValues(FLayout.RowValue(Row1, *S), FLayout.RowValue(Row2, *S),
                                    S->DataType, S->Size, FCaseInsensitive);
    else
      R = Has1 ? 1 : (Has2 ? -1 : 0);
    if (R != 0) return FDescending ? -R : R;
  }
  return 0;
}

int TRowOrder::Compare(const TMemoryRecord* Row1, const TMemoryRecord* Row2) const {
  const int R = Compare(Row1->FData, Row2->FData);
  if (R != 0 || !FArrivalTies) return R;
  const int32_t Id1 = Row1->RecordId(), Id2 = Row2->RecordId();
  const int ByArrival = Id1 < Id2 ? -1 : (Id2 < Id1 ? 1 : 0);
  return FDescending ? -ByArrival : ByArrival;
}

int32_t TRowOrder::RowKey(const uint8_t* Row) const noexcept {
  const TFieldSlot& S = *FSlots[0];
  if (!FLayout.RowHoldsValue(Row, S)) return NullKey(FDescending);
  return ValueKey(static_cast<int32_t>(FLayout.RowInteger(Row, S)), FDescending);
}

// ------------------------------------------------------------------------------ searches

template <typename TBefore>
bool TRowOrder::IsLowerBound(int Index, TBefore&& Before) const {
  // The two rows are far apart in memory: start loading both before reading either.
  const TMemoryRecord* Prior = Index > 0 ? FRows.At(Index - 1) : nullptr;
  const TMemoryRecord* At = Index < FRows.Count() ? FRows.At(Index) : nullptr;
  if (Prior) __builtin_prefetch(Prior);
  if (At) __builtin_prefetch(At);
  if (Prior && Prior->FData) __builtin_prefetch(Prior->FData);
  if (At && At->FData) __builtin_prefetch(At->FData);
  return (!Prior || Before(Prior)) && (!At || !Before(At));
}

int TRowOrder::PlaceOf(const TMemoryRecord* Row) const {
  const int Count = FRows.Count();
  // On a list known to be sorted the search below ends at the one lower bound however it
  // probes: find that bound chunk by chunk, by the keys where there are keys.
  if (KnownSorted() && FExactKinds && Count > 0 && Row->FListSlot == TMemoryRecord::NotListed) {
    // Rows arriving in key order go to the end after one comparison.
    if (Compare(FRows.At(Count - 1), Row) < 0) return Count;
    auto Before = [&](const TMemoryRecord* R) { return Compare(R, Row) < 0; };
    if (FKeyed) {
      // The keys point at the run of rows with the same leading value; the rows decide within
      // it, and the answer is checked against the rows before it is trusted.
      const int32_t Key = RowKey(Row->FData);
      int Position = FRows.LowerBoundByKey(Key);
      if (FSlots.size() > 1 || FArrivalTies) {
        const int RunEnd = Key == INT32_MAX ? Count : FRows.LowerBoundByKey(Key + 1);
        Position = FRows.LowerBoundIn(Position, std::max(Position, RunEnd), Before);
      }
      if (KeysDecide(Key) || IsLowerBound(Position, Before)) return Position;
    }
    return FRows.LowerBound(Before);
  }
  // Rows placed by position need not follow the order: a plain bisection, which stops at the
  // row itself when it is listed.
  int Low = 0, High = Count - 1;
  while (Low <= High) {
    const int Mid =
        static_cast<int>((static_cast<unsigned>(Low) + static_cast<unsigned>(High)) / 2);
    const TMemoryRecord* R = FRows.At(Mid);
    if (R == Row) return Mid;
    if (Compare(R, Row) < 0)
      Low = Mid + 1;
    else
      High = Mid - 1;
  }
  return Low;
}

int TRowOrder::FirstHolding(const TFieldSlot& Slot, int64_t Key, int Hint) const {
  // Whether a row sorts before every row holding Key: a null sorts before every value (after
  // every value when descending).
  auto Before = [&](const TMemoryRecord* Row) {
    if (!FLayout.RowHoldsValue(Row->FData, Slot)) return !FDescending;
    const int64_t V = FLayout.RowInteger(Row->FData, Slot);
    return FDescending ? V > Key : V < Key;
  };
  if (Hint >= 0 && Hint <= FRows.Count()) {
    if (IsLowerBound(Hint, Before)) return Hint;
    if (Hint < FRows.Count() && IsLowerBound(Hint + 1, Before)) return Hint + 1;
  }
  if (FKeyed && FSlots[0] == &Slot && Key >= INT32_MIN && Key <= INT32_MAX) {
    const int32_t Sought = ValueKey(static_cast<int32_t>(Key), FDescending);
    const int Low = FRows.LowerBoundByKey(Sought);
    if (KeysDecide(Sought) || IsLowerBound(Low, Before)) return Low;
  }
  return FRows.LowerBound(Before);
}

bool TRowOrder::Holds(int Index, const TFieldSlot& Slot, int64_t Key) const {
  const uint8_t* Row = FRows.At(Index)->FData;
  return FLayout.RowHoldsValue(Row, Slot) && FLayout.RowInteger(Row, Slot) == Key;
}

// ------------------------------------------------------------------------------ placing rows

bool TRowOrder::SortByCollationKeys(int First, int Last) {
  if (FSlots.empty()) return false;
  const TFieldSlot& Lead = *FSlots[0];
  if (Lead.DataType != ftString && Lead.DataType != ftFixedChar) return false;
  // Comparing the rows themselves waits on memory for every pair: the rows lie all over the
  // pools. Each row's collation key is made once instead, into one array, and the sort reads
  // that; only rows whose leading texts are equal are compared as rows.
  struct TEntry {
    uint64_t Head;    // the key's first 8 bytes, most significant first, zero padded
    size_t Offset;    // of the key in Keys
    uint32_t Length;  // of the key; NullKeyLength for a null
    int32_t Id;
    TMemoryRecord* Row;
  };
  constexpr uint32_t NullKeyLength = UINT32_MAX;
  const size_t Count = static_cast<size_t>(Last - First + 1);
  std::vector<TEntry> Entries;
  Entries.reserve(Count);
  std::string Keys;
  for (int I = First; I <= Last; ++I) {
    TMemoryRecord* Row = FRows.At(I);
    // A row without bytes compares equal to every row: the rows' own comparison sorts it.
    if (!Row->FData) return false;
    TEntry E{0, Keys.size(), NullKeyLength, Row->RecordId(), Row};
    if (FLayout.RowHoldsValue(Row->FData, Lead)) {
      AnsiCollationKey(FLayout.RowText(Row->FData, Lead, Lead.Size), !FCaseInsensitive, Keys);
      E.Length = static_cast<uint32_t>(Keys.size() - E.Offset);
      for (size_t B = 0; B < 8; ++B)
        E.Head =
            (E.Head << 8) | (B < E.Length ? static_cast<unsigned char>(Keys[E.Offset + B]) : 0u);
    }
    Entries.push_back(E);
  }
  const bool LeadAlone = FSlots.size() == 1;
  auto Less = [&](const TEntry& A, const TEntry& B) {
    int R;
    if (A.Length == NullKeyLength || B.Length == NullKeyLength)
      R = (A.Length != NullKeyLength) - (B.Length != NullKeyLength);
    else if (A.Head != B.Head)
      R = A.Head < B.Head ? -1 : 1;
    else {
      const uint32_t Common = std::min(A.Length, B.Length);
      R = Common > 8
              ? std::memcmp(Keys.data() + A.Offset + 8, Keys.data() + B.Offset + 8, Common - 8)
              : 0;
      if (R == 0) R = (A.Length > B.Length) - (A.Length < B.Length);
    }
    if (R != 0) return FDescending ? R > 0 : R < 0;
    // Equal leading texts: the other fields, then arrival, as the rows' own comparison has it.
    if (!LeadAlone) return Compare(A.Row, B.Row) < 0;
    if (!FArrivalTies) return false;
    return FDescending ? A.Id > B.Id : A.Id < B.Id;
  };
  std::stable_sort(Entries.begin(), Entries.end(), Less);
  std::vector<TMemoryRecord*> Sorted;
  Sorted.reserve(Count);
  for (const TEntry& E : Entries) Sorted.push_back(E.Row);
  FRows.Rearrange(First, Sorted);
  return true;
}

void TRowOrder::Sort(int First, int Last, int& Cursor) {
  if (Last < First) return;
  const TMemoryRecord* CursorRow =
      Cursor >= 0 && Cursor < FRows.Count() ? FRows.At(Cursor) : nullptr;
  if (!SortByCollationKeys(First, Last))
    FRows.Sort(First, Last, [this](const TMemoryRecord* A, const TMemoryRecord* B) {
      return Compare(A, B) < 0;
    });
  if (First == 0 && Last == FRows.Count() - 1) FSorted = true;
  if (CursorRow) Cursor = FRows.IndexOf(CursorRow);
}

bool TRowOrder::OutOfPlace(int Index, bool NewRow) const {
  const TMemoryRecord* Row = FRows.At(Index);
  if (NewRow) return Index > 0 && Compare(FRows.At(Index - 1), Row) >= 0;
  return (Index > 0 && Compare(FRows.At(Index - 1), Row) > 0) ||
         (Index < FRows.Count() - 1 && Compare(Row, FRows.At(Index + 1)) > 0);
}

int TRowOrder::Settle(int Index, bool NewRow, int& Cursor) {
  if (!OutOfPlace(Index, NewRow)) return Index;
  TMemoryRecord* Taken = FRows.Remove(Index);
  int Place;
  try {
    Place = PlaceOf(Taken);
    FRows.Insert(Place, Taken);
  } catch (...) {
    // The list refused the row (no memory): it goes back where it was, whose room is free.
    FRows.Insert(Index, Taken);
    throw;
  }
  // The row leaving Index and arriving at Place shifts the rows between by one.
  if (Cursor == Index)
    Cursor = Place;
  else {
    if (Cursor > Index) --Cursor;
    if (Cursor >= Place) ++Cursor;
  }
  return Place;
}

}  // namespace vellum
