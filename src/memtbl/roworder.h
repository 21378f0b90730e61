// TRowOrder: the order of a TMemTable's rows by its index fields, kept in one place: how two
// rows compare, the integer keys the row list keeps beside its rows, the searches for the place
// of a row and for the first row holding an integer key, and moving a row to where it belongs.
//
// The null rule is the row layout's (rowlayout.h), the one every reader of a value follows: a
// value is null when its flag says so or, for a text, when the text is empty. A text set to ""
// reads as null through its field, in a filter and by record number, so it sorts as one: among
// the nulls, in the order of arrival there. Nulls sort before every value, and after every value
// in descending order (which reverses the whole order).
//
// Equal rows: a row put in its place one at a time (a post, an append, an edit that breaks the
// order) goes before the rows equal to it, so that rows read in one after another with the same
// key end up in reverse order of arrival; a sort is stable, so that rows equal to each other
// keep the order they had. With arrival ties no two rows are equal: rows the index fields find
// equal follow the order they entered the table (their record IDs), reversed when descending, so
// that an order asked for twice is the same order whatever the rows did in between.
//
// The order belongs to the table that owns it and works on that table's row list and layout; it
// is single-threaded as the table is.
#pragma once

#include <cstdint>
#include <vector>

#include "memtbl/rowlayout.h"
#include "memtbl/rowlist.h"

namespace vellum {

class TMemoryRecord;

class TRowOrder {
 public:
  TRowOrder(const TRowLayout& Layout, TRowList& Rows) noexcept : FLayout(Layout), FRows(Rows) {}
  TRowOrder(const TRowOrder&) = delete;
  TRowOrder& operator=(const TRowOrder&) = delete;

  // ------------------------------------------------------------------ the index
  // Orders by Slots (the index fields' slots in the layout, leading first; they must stay valid
  // while set), then, with ArrivalTies, by record ID; reversed when Descending, texts compared
  // without case when CaseInsensitive. With no slots and ArrivalTies the rows follow their
  // record IDs alone. The row list gets keys when the leading field is an integer of 32 bits or
  // fewer. The rows are not sorted: the caller sorts them or says whether they are in order
  // (SetSorted).
  void SetIndex(std::vector<const TFieldSlot*> Slots, bool Descending, bool CaseInsensitive,
                bool ArrivalTies = false);
  // No index: every row compares equal, and the row list drops its keys.
  void ClearIndex() noexcept;
  bool HasIndex() const noexcept { return !FSlots.empty() || FArrivalTies; }
  bool Descending() const noexcept { return FDescending; }
  bool ArrivalTies() const noexcept { return FArrivalTies; }

  // ------------------------------------------------------------------ what is known
  // Whether the row list follows the order as far as the table knows. Rows placed by position,
  // or loaded as stored, leave it unknown until the next sort.
  void SetSorted(bool Value) noexcept { FSorted = Value; }
  bool Sorted() const noexcept { return FSorted; }
  // A row's bytes were handed out to write: from then until the rows are dropped (RowsDropped)
  // no key copy is trusted, nor the order for a search.
  void KeysMayBeStale() noexcept { FKeysExact = false; }
  void RowsDropped() noexcept { FKeysExact = true; }
  // While a row is filled in place its key copy is renewed only when the fill ends.
  void SetFillingRow(bool Value) noexcept { FFillingRow = Value; }
  // Whether a search may rely on the row list's order.
  bool KnownSorted() const noexcept { return FSorted && FKeysExact; }
  // Whether Slot leads the index and the rows are known to follow it: a search by its value may
  // bisect.
  bool LeadsKnownOrder(const TFieldSlot* Slot) const noexcept {
    return Slot && !FSlots.empty() && KnownSorted() && FSlots[0] == Slot;
  }

  // ------------------------------------------------------------------ comparison and keys
  // Negative, 0 or positive as the stored row Row1 sorts before, with or after Row2: by the
  // slots' values alone for the bytes, then by record ID with arrival ties for the rows.
  int Compare(const uint8_t* Row1, const uint8_t* Row2) const;
  int Compare(const TMemoryRecord* Row1, const TMemoryRecord* Row2) const;
  // The integer key of a value of the leading field: the value itself, its complement when
  // descending (which reverses the order without overflow).
  static int32_t ValueKey(int32_t Value, bool Descending) noexcept {
    return Descending ? ~Value : Value;
  }
  // The key of a null: the lowest key, the highest when descending. It is shared with the
  // extreme value that sorts next to the nulls; the rows tell the two apart.
  static int32_t NullKey(bool Descending) noexcept { return Descending ? INT32_MAX : INT32_MIN; }
  // The key of a stored row (the leading field is an integer: see SetIndex).
  int32_t RowKey(const uint8_t* Row) const noexcept;

  // ------------------------------------------------------------------ searches
  // The first index of the row list whose row does not sort before Row, a row not listed: where
  // it goes, before its equals. On a list not known to be sorted, a binary search all the same.
  int PlaceOf(const TMemoryRecord* Row) const;
  // The first index whose row does not sort before the rows holding Key in the integer field of
  // Slot, which leads the index of a list known to be sorted; Hint (-1: none) and the index
  // after it are tried first, for keys arriving mostly in order. The hint never changes the
  // answer.
  int FirstHolding(const TFieldSlot& Slot, int64_t Key, int Hint) const;
  // Whether the row at Index holds the integer Key in the field of Slot.
  bool Holds(int Index, const TFieldSlot& Slot, int64_t Key) const;

  // ------------------------------------------------------------------ placing rows
  // Sorts the rows at First..Last, stably. Cursor (an index into the row list, or outside it)
  // stays on the row it stood on.
  void Sort(int First, int Last, int& Cursor);
  // Whether the listed row at Index is not where it belongs: a row whose values changed when it
  // breaks the order with its neighbours, a new row (NewRow) when a row before it is equal or
  // greater (it goes before its equals).
  bool OutOfPlace(int Index, bool NewRow) const;
  // Moves the listed row at Index to where it belongs when it is out of place. Answers its
  // index; Cursor (an index into the row list, or outside it) stays on the row it stood on,
  // this one included.
  int Settle(int Index, bool NewRow, int& Cursor);

 private:
  // Whether the answer of a search by the keys alone can be trusted for Key: the keys are the
  // rows' own, no row is being filled, and the key is not the one nulls share.
  bool KeysDecide(int32_t Key) const noexcept {
    return FKeysExact && !FFillingRow && Key != NullKey(FDescending);
  }
  // Sorts First..Last by the collation keys of a leading text field, made once for each row;
  // false, with nothing done, when the leading field is not an 8-bit text.
  bool SortByCollationKeys(int First, int Last);
  // Whether Index is the lower bound of the rows that satisfy Before (those before it do).
  template <typename TBefore>
  bool IsLowerBound(int Index, TBefore&& Before) const;

  const TRowLayout& FLayout;
  TRowList& FRows;
  std::vector<const TFieldSlot*> FSlots;
  bool FDescending = false;
  bool FCaseInsensitive = false;
  bool FArrivalTies = false;  // record IDs break ties
  bool FKeyed = false;        // the leading field gives the row list keys
  bool FExactKinds = true;    // no float field, whose NaN orders nothing
  bool FSorted = true;        // the row list follows the order, as far as the table knows
  bool FKeysExact = true;     // see KeysMayBeStale
  bool FFillingRow = false;   // see SetFillingRow
};

}  // namespace vellum
