// What the table's own sources and its tests reach inside a TMemTable, and nothing else may:
// the layout of its rows and record buffers, and the scope of a read by record number.
#pragma once

#include <cstdint>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/rowlayout.h"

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

// Sets DirectRecNo for the scope, then puts back the one it found and gives the lock back. A
// read by record number inside an edit in place must leave the edited row's number in force.
class TMemTable::TDirectRecNoScope {
 public:
  explicit TDirectRecNoScope(TMemTable& Table) : FTable(Table) {
    FTable.LockAccess();
    FSaved = FTable.FDirectRecNo;
  }
  ~TDirectRecNoScope() {
    FTable.FDirectRecNo = FSaved;
    FTable.UnlockAccess();
  }
  void Set(int RecNo) noexcept { FTable.FDirectRecNo = RecNo; }
  TDirectRecNoScope(const TDirectRecNoScope&) = delete;
  TDirectRecNoScope& operator=(const TDirectRecNoScope&) = delete;

 private:
  TMemTable& FTable;
  int FSaved = 0;
};

}  // namespace vellum
