#include "memtbl/blockpool.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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

uint8_t* TBlockPool::Allocate() {
  uint8_t* Block;
  if (FFree) {
    Block = FFree;
    std::memcpy(&FFree, Block, sizeof FFree);
  } else {
    if (FNext == FEnd) {
      FSlabs.push_back(std::make_unique_for_overwrite<uint8_t[]>(FSlabBlocks * FBlockSize));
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
