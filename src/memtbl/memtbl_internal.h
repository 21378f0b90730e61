// What the table's own sources and its tests reach inside a TMemTable, and nothing else may:
// the layout of its rows and record buffers, and the scope of a read by record number.
#pragma once

#include <cstdint>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/rowlayout.h"
#include "rtl/finally.h"

namespace vellum {

// A table's row layout and the places of the rest of a record buffer: the calculated area
// after the data area, the bookmark info (record ID int32 and a TBookmarkFlag byte) at
// BookmarkInfoOffset, the blob slots (one byte string per blob field) at BlobSlotsOffset;
// BufferSize covers all of it.
class TMemTableLayout {
 public:
  explicit TMemTableLayout(const TMemTable& Table) noexcept : FTable(Table) {}

  const TRowLayout& Rows() const noexcept { return FTable.FLayout; }
  int BookmarkInfoOffset() const noexcept { return FTable.FBookmarkInfoOffset; }
  int BlobSlotsOffset() const noexcept { return FTable.FBlobSlotsOffset; }
  int BufferSize() const noexcept { return FTable.FBufferSize; }
  const std::vector<uint16_t>& FieldSlotOffsets() const noexcept {
    return FTable.FLayout.FieldSlotOffsets();
  }

 private:
  const TMemTable& FTable;
};

// The caller sets FDirectRecNo freely while the returned clean-up lives. A read by record
// number inside an edit in place must leave the edited row's number in force, so the one found
// is put back; it is read under the lock, as another thread's read may be changing it.
inline auto TMemTable::EnterDirectRecNo() {
  LockAccess();
  return TFinally([this, Saved = FDirectRecNo] {
    FDirectRecNo = Saved;
    UnlockAccess();
  });
}

}  // namespace vellum
