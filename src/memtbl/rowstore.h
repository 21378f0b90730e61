// The row store of a TMemTable, which only the table's own sources (and its tests, through
// memtbl_internal.h) see: TMemoryRecord, one stored row; the row list that orders the rows and
// finds them by record ID (rowlist.h); the block pools their bytes come from (blockpool.h). What
// code outside the library sees of a row is the dataset API and the reads by record number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memtbl/blockpool.h"
#include "memtbl/rowlist.h"

namespace vellum {

class TMemTable;

// One row. A row attached to a table has a data area of the table's DataAreaSize (all zero,
// every value null, until written) and one blob value per blob field; a row leaving its table
// loses both. Rows in a table's RowList are owned by the table; a detached row (no table, or
// attached without being listed) belongs to whoever created it, and deleting it is always safe.
// Rows are small on purpose (no virtual table): a table holds a million of them.
class TMemoryRecord final {
 public:
  static constexpr uint32_t NotListed = UINT32_MAX;

  // Create(Table): CreateFor(Table, true).
  explicit TMemoryRecord(TMemTable* Table) : TMemoryRecord(Table, true) {}
  // CreateFor(Table, Attach): AttachTo(Table, Attach).
  TMemoryRecord(TMemTable* Table, bool Attach);
  ~TMemoryRecord();
  TMemoryRecord(const TMemoryRecord&) = delete;
  TMemoryRecord& operator=(const TMemoryRecord&) = delete;
  // Rows come from a pool shared by every table: a heap block each would add a header to every
  // row of a million.
  static void* operator new(size_t Size);
  static void operator delete(void* Row) noexcept;

  TMemTable* Table() const noexcept { return FTable; }
  int32_t RecordId() const noexcept { return FRecordId; }
  // The row's bytes, nullptr without a table: compact or whole (see TRowLayout), which only the
  // table reads.
  const uint8_t* Data() const noexcept { return FData; }
  // The blob values by blob index (empty without a table or blob fields).
  std::vector<std::string>& BlobValues();
  // The row's index in its table's RowList, -1 when it is not listed.
  int Position() const noexcept;
  // Moves a listed row to Index within RowList when that differs from its Position.
  void MoveTo(int Index);
  // Leaves the current table (if any) and joins NewTable: with Attach placed at the end of its
  // RowList with a new record ID, else attached without a place. Nothing when NewTable is the
  // current table.
  void AttachTo(TMemTable* NewTable, bool Attach = true);

 private:
  friend class TMemTable;
  friend class TRowList;
  friend class TRowOrder;
  friend class TMemTableRows;  // the tests' way in (memtbl_internal.h)

  // The row's bytes to write: the row keeps its whole data area from then on, laid out as a
  // record buffer's, and its table learns that its rows may change behind its back: from then
  // until it is emptied, it neither trusts its order for a search nor its key copies.
  uint8_t* WritableData() noexcept;

  TMemTable* FTable = nullptr;
  uint8_t* FData = nullptr;
  int32_t FRecordId = 0;
  uint32_t FListSlot = NotListed;  // the TRowList chunk holding the row
};

}  // namespace vellum
