// TKeyOccurrences: for one integer field of a TMemTable, the record IDs of the rows holding each
// value, in the order the rows entered the table (their record IDs): "the k-th row holding Key"
// answered without reading every row, whatever order the rows are in now. The table builds it
// on the first such question while its rows are not in order of that field (sorted by a text,
// say), and keeps it until a row is listed or leaves the list, or a row's value of the field
// changes: the table tells it so (Forget, Storing). Edits of other fields keep it, so that an
// import asking for thousands of keys while it writes texts reads the rows once.
//
// It belongs to the table that owns it and is single-threaded as the table is.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "memtbl/rowlayout.h"

namespace vellum {

class TKeyOccurrences {
 public:
  // Whether it holds the rows' values of the field of Slot.
  bool Knows(const TFieldSlot* Slot) const noexcept { return FSlot && FSlot == Slot; }
  // Starts afresh with room for Rows rows; Add each row holding a value of the field, then
  // Finish with its slot. Until Finish it knows nothing.
  void Start(size_t Rows);
  void Add(int64_t Key, int32_t RecordId) { FEntries.push_back({Key, RecordId}); }
  void Finish(const TFieldSlot* Slot);
  // The record ID of the Occurrence-th row (from 1) holding Key, by record ID; nullopt when
  // fewer rows hold it.
  std::optional<int32_t> Nth(int64_t Key, int Occurrence) const;
  // Forgets everything: rows came or went.
  void Forget() noexcept;
  // The row whose bytes are Row (compact or whole, as the layout keeps them) is about to take
  // the values of Area (a whole data area): forgets when the field's value changes.
  void Storing(const TRowLayout& Layout, const uint8_t* Row, const uint8_t* Area) noexcept;

 private:
  struct TEntry {
    int64_t Key;
    int32_t RecordId;
  };
  std::vector<TEntry> FEntries;  // by key, then record ID
  const TFieldSlot* FSlot = nullptr;
};

}  // namespace vellum
