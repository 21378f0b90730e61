#include "memtbl/blockpool.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vellum {

namespace {
// Small enough that the unused tail of the newest slab stays a small share of a small table.
constexpr size_t SlabBytes = size_t{1} << 18;
}  // namespace

void TBlockPool::Reset(size_t BlockSize) {
  assert(FLive == 0);
  FSlabs.clear();
  FFree = FNext = FEnd = nullptr;
  FRequested = BlockSize;
  FBlockSize = std::max(BlockSize, sizeof(uint8_t*));
  FSlabBlocks = std::max<size_t>(SlabBytes / FBlockSize, 16);
}

void TBlockPool::TFree::operator()(uint8_t* Slab) const noexcept {
  std::free(Slab);
}

uint8_t* TBlockPool::Allocate() {
  uint8_t* Block;
  if (FFree) {
    Block = FFree;
    std::memcpy(&FFree, Block, sizeof FFree);
    std::memset(Block, 0, FBlockSize);
  } else {
    if (FNext == FEnd) {
      // calloc rather than new and a clearing: pages fresh from the system are zero already.
      auto* Slab = static_cast<uint8_t*>(std::calloc(FSlabBlocks, FBlockSize));
      if (!Slab) throw std::bad_alloc();
      FSlabs.emplace_back(Slab);
      FNext = FSlabs.back().get();
      FEnd = FNext + FSlabBlocks * FBlockSize;
    }
    Block = FNext;
    FNext += FBlockSize;
  }
  ++FLive;
  return Block;
}

void TBlockPool::Release(uint8_t* Block) noexcept {
  if (!Block) return;
  std::memcpy(Block, &FFree, sizeof FFree);
  FFree = Block;
  if (--FLive == 0) Reset(FRequested);
}

}  // namespace vellum
