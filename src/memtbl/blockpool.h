// TBlockPool: equal-sized blocks carved from large slabs, for the data areas of a table's rows
// (one heap block per row would cost a header and rounding on every row). Every block handed
// out is all zero: slabs come zeroed from the system (fresh pages cost no clearing), a reused
// block is cleared. Freed blocks are reused; when the last live block is released the slabs go
// back, to the process's slab arena (see blockpool.cpp) or, for blocks too large to share a
// slab, to the heap. The pool owns its slabs: every block dies with the pool, so whoever holds
// one must give it back first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vellum {

class TBlockPool {
 public:
  explicit TBlockPool(size_t BlockSize = 0) { Reset(BlockSize); }
  ~TBlockPool();
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;

  size_t BlockSize() const noexcept { return FBlockSize; }
  size_t Live() const noexcept { return FLive; }
  // Changes the block size; only while no block is live.
  void Reset(size_t BlockSize);
  // A block of BlockSize bytes, all zero.
  uint8_t* Allocate();
  void Release(uint8_t* Block) noexcept;
  // Bytes of arena slabs that emptied pools gave back, waiting for the next pool.
  static size_t KeptBytes();
  // Bytes of arena slabs that pools hold now: memory tables take outside the heap.
  static size_t LentBytes();
  // How many bytes of ordinary-page slabs the arena keeps for the next pool (by default a
  // quarter of the machine's memory); what it keeps past a lowered limit goes back to the
  // system at once. Answers the previous limit.
  static size_t SetKeepLimit(size_t Bytes) noexcept;

  struct TSlab {
    enum TFrom : uint8_t {
      Heap,       // the pool's own, back to the heap
      Mapped,     // lent by the arena, mapped on its own
      HugePiece,  // lent by the arena, part of a piece of huge pages
    };
    uint8_t* Start = nullptr;
    size_t Bytes = 0;
    TFrom From = Heap;
  };

 private:
  size_t FBlockSize = 0;  // at least a pointer, for the free list
  size_t FRequested = 0;  // what the caller asked for
  size_t FSlabBlocks = 0;
  void AddSlab();
  void FreeSlabs() noexcept;

  std::vector<TSlab> FSlabs;
  uint8_t* FFree = nullptr;  // free list threaded through released blocks
  uint8_t* FNext = nullptr;  // unused room in the newest slab
  uint8_t* FEnd = nullptr;
  bool FUsedSlab = false;  // the newest slab served a pool before: not zero
  size_t FLive = 0;
};

// TSharedBlockPool: a TBlockPool that threads may share, each call under a lock; for small
// objects that any thread may make, made by the million (a table's row objects), where a heap
// block each would cost a header and rounding. Under AddressSanitizer
// each block is a heap block of its own, so that a use after release is still caught.
class TSharedBlockPool {
 public:
  explicit TSharedBlockPool(size_t BlockSize) : FPool(BlockSize), FBlockSize(BlockSize) {}
  TSharedBlockPool(const TSharedBlockPool&) = delete;
  TSharedBlockPool& operator=(const TSharedBlockPool&) = delete;
  // A block of the pool's size; std::bad_alloc when there is no memory.
  void* Allocate();
  void Release(void* Block) noexcept;

 private:
  std::mutex FLock;
  TBlockPool FPool;
  size_t FBlockSize;
};

}  // namespace vellum
