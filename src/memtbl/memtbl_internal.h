// What the table's own sources and its tests reach inside a TMemTable, and nothing else may:
// the layout of its rows and record buffers, its stored rows, and the scope of a read by record
// number.
#pragma once

#include <cstdint>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/rowlayout.h"
#include "memtbl/rowstore.h"
#include "rtl/finally.h"

namespace vellum {

// A table's row layout, the size of its data area and each field's slot in it, and the places
// of the rest of a record buffer: the calculated area after the data area, the bookmark info
// (record ID int32 and a TBookmarkFlag byte) at BookmarkInfoOffset, the blob slots (one byte string
// per blob field) at BlobSlotsOffset; BufferSize covers all of it.
class TMemTableLayout {
 public:
  explicit TMemTableLayout(const TMemTable& Table) noexcept : FTable(Table) {}

  const TRowLayout& RowLayout() const noexcept { return FTable.FLayout; }
  int DataAreaSize() const noexcept { return FTable.DataAreaSize(); }
  int BookmarkInfoOffset() const noexcept { return FTable.FBookmarkInfoOffset; }
  int BlobSlotsOffset() const noexcept { return FTable.FBlobSlotsOffset; }
  int BufferSize() const noexcept { return FTable.FBufferSize; }
  const std::vector<uint16_t>& FieldSlotOffsets() const noexcept {
    return FTable.FLayout.FieldSlotOffsets();
  }
  // The flag byte of Field's slot in a data area laid out in full (a record buffer's, or a
  // row's as TMemTableRows::WritableData gives it: a compact row's bytes are not), nullptr when
  // Buffer is null, the field's name is not a definition, or its type is not stored.
  uint8_t* FieldSlot(uint8_t* Buffer, const TField* Field) const noexcept {
    const TFieldSlot* S = Buffer && Field ? FTable.SlotInfo(Field) : nullptr;
    return S ? Buffer + S->Offset : nullptr;
  }
  const uint8_t* FieldSlot(const uint8_t* Buffer, const TField* Field) const noexcept {
    return FieldSlot(const_cast<uint8_t*>(Buffer), Field);  // finds the slot, writes nothing
  }

 private:
  const TMemTable& FTable;
};

// A table's stored rows, for its tests: the row at an index of its row list, and a row's bytes
// to write (see TMemoryRecord::WritableData), which no code outside the table may hold.
class TMemTableRows {
 public:
  explicit TMemTableRows(const TMemTable& Table) noexcept : FTable(Table) {}

  // The row at Index of the row list (EListError outside).
  TMemoryRecord* At(int Index) const { return FTable.FRows.At(Index); }
  static uint8_t* WritableData(TMemoryRecord* Row) noexcept { return Row->WritableData(); }

 private:
  const TMemTable& FTable;
};

// The caller sets FDirectRecNo freely while the returned clean-up lives. A read by record
// number inside an edit in place must leave the edited row's number in force, so the one found
// is put back; it is read under the lock, as another thread's read may be changing it.
inline auto TMemTable::EnterDirectRecNo() {
  LockAccess();
  return TFinally([this, Saved = FDirectRecNo]() noexcept {
    FDirectRecNo = Saved;
    UnlockAccess();
  });
}

}  // namespace vellum
