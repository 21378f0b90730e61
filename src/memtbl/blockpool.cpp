#include "memtbl/blockpool.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace vellum {

namespace {

// Small enough that the unused tail of the newest slab stays a small share of a small table.
constexpr size_t SlabBytes = size_t{1} << 18;
// Blocks up to this size fill slabs of nearly SlabBytes (all but less than a block), which any
// pool of such blocks can carve up: those slabs outlive their pool in the cache.
constexpr size_t StandardBlockLimit = SlabBytes / 16;
// A table is emptied mostly to be filled again (a file reloaded, a table reopened). Fresh
// pages cost the system a fault each, several times what clearing a used slab costs, so the
// standard slabs of a pool that empties are kept, up to this much, for the next pool.
constexpr size_t CacheLimit = size_t{64} << 20;

using TSlab = TBlockPool::TSlab;

class TSlabCache {
 public:
  // A standard slab, all zero; Start nullptr when none is kept.
  TSlab Take() {
    TSlab Slab;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      if (FSlabs.empty()) return Slab;
      Slab = FSlabs.back();
      FSlabs.pop_back();
      FBytes -= Slab.Bytes;
    }
    std::memset(Slab.Start, 0, Slab.Bytes);
    return Slab;
  }
  // Keeps a standard slab; false when the cache is full (the caller frees it).
  bool Keep(TSlab Slab) {
    std::lock_guard<std::mutex> Lock(FLock);
    if (FBytes + Slab.Bytes > CacheLimit) return false;
    FSlabs.push_back(Slab);
    FBytes += Slab.Bytes;
    return true;
  }
  size_t Bytes() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FBytes;
  }

 private:
  std::mutex FLock;
  std::vector<TSlab> FSlabs;
  size_t FBytes = 0;
};

// Never destroyed: pools of static tables may give their slabs back during exit.
TSlabCache& Cache() {
  static TSlabCache* Instance = new TSlabCache;
  return *Instance;
}

bool IsStandard(size_t BlockSize) noexcept {
  return BlockSize <= StandardBlockLimit;
}

}  // namespace

size_t TBlockPool::CachedBytes() {
  return Cache().Bytes();
}

void TBlockPool::FreeSlabs() noexcept {
  for (const TSlab& Slab : FSlabs) {
    bool Kept = false;
    if (IsStandard(FBlockSize)) {
      try {
        Kept = Cache().Keep(Slab);
      } catch (...) {  // no room to note it: the heap takes it back
      }
    }
    if (!Kept) std::free(Slab.Start);
  }
  FSlabs.clear();
}

void TBlockPool::Reset(size_t BlockSize) {
  assert(FLive == 0);
  FreeSlabs();
  FFree = FNext = FEnd = nullptr;
  FRequested = BlockSize;
  FBlockSize = std::max(BlockSize, sizeof(uint8_t*));
  FSlabBlocks = IsStandard(FBlockSize) ? SlabBytes / FBlockSize : 16;
}

TBlockPool::~TBlockPool() {
  FreeSlabs();
}

uint8_t* TBlockPool::Allocate() {
  uint8_t* Block;
  if (FFree) {
    Block = FFree;
    std::memcpy(&FFree, Block, sizeof FFree);
    std::memset(Block, 0, FBlockSize);
  } else {
    if (FNext == FEnd) AddSlab();
    Block = FNext;
    FNext += FBlockSize;
  }
  ++FLive;
  return Block;
}

void TBlockPool::AddSlab() {
  FSlabs.reserve(FSlabs.size() + 1);
  // A kept slab of another pool is carved as far as whole blocks of this one go.
  TSlab Slab;
  if (IsStandard(FBlockSize)) Slab = Cache().Take();
  if (!Slab.Start) {
    // calloc rather than new and a clearing: pages fresh from the system are zero already.
    Slab.Start = static_cast<uint8_t*>(std::calloc(FSlabBlocks, FBlockSize));
    if (!Slab.Start) throw std::bad_alloc();
    Slab.Bytes = FSlabBlocks * FBlockSize;
  }
  FSlabs.push_back(Slab);
  FNext = Slab.Start;
  FEnd = FNext + Slab.Bytes / FBlockSize * FBlockSize;
}

void TBlockPool::Release(uint8_t* Block) noexcept {
  if (!Block) return;
  std::memcpy(Block, &FFree, sizeof FFree);
  FFree = Block;
  if (--FLive == 0) Reset(FRequested);
}

}  // namespace vellum
