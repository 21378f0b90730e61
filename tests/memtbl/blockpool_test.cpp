#include "memtbl/blockpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellum::test {
namespace {

bool AllZero(const uint8_t* Block, size_t Size) {
  return std::all_of(Block, Block + Size, [](uint8_t B) { return B == 0; });
}

// Writes Mark over every block, then checks that each still holds its own: blocks that
// overlapped, or ran past their slab into another block, would show another's mark.
void ExpectSeparate(const std::vector<uint8_t*>& Blocks, size_t Size) {
  for (size_t I = 0; I < Blocks.size(); ++I)
    std::memset(Blocks[I], static_cast<int>(I % 251) + 1, Size);
  for (size_t I = 0; I < Blocks.size(); ++I) {
    const uint8_t Mark = static_cast<uint8_t>(I % 251 + 1);
    ASSERT_TRUE(std::all_of(Blocks[I], Blocks[I] + Size, [&](uint8_t B) { return B == Mark; }))
        << "block " << I;
  }
}

TEST(BlockPoolTest, BlocksStartZeroAndAReleasedOneComesBackZero) {
  TBlockPool Pool(1041);
  std::vector<uint8_t*> Blocks;
  for (int I = 0; I < 600; ++I) {  // more than one slab
    Blocks.push_back(Pool.Allocate());
    ASSERT_TRUE(AllZero(Blocks.back(), 1041)) << I;
  }
  ExpectSeparate(Blocks, 1041);
  Pool.Release(Blocks[7]);
  uint8_t* Again = Pool.Allocate();
  EXPECT_EQ(Again, Blocks[7]);
  EXPECT_TRUE(AllZero(Again, 1041));
  EXPECT_EQ(Pool.Live(), 600u);
  for (uint8_t* B : Blocks) Pool.Release(B);
  EXPECT_EQ(Pool.Live(), 0u);
}

TEST(BlockPoolTest, AnEmptiedPoolsSlabsServeAnotherPoolAllZero) {
  std::vector<uint8_t*> Blocks;
  const size_t LentBefore = TBlockPool::LentBytes();
  {
    TBlockPool First(1041);
    for (int I = 0; I < 3000; ++I) Blocks.push_back(First.Allocate());
    // About three megabytes of rows: lent by the arena, outside the heap.
    EXPECT_GE(TBlockPool::LentBytes() - LentBefore, 3000u * 1041u);
    for (uint8_t* B : Blocks) std::memset(B, 0xAB, 1041);
    for (uint8_t* B : Blocks) First.Release(B);
    EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
  }
  const size_t Kept = TBlockPool::KeptBytes();
  ASSERT_GT(Kept, 0u);
  // Blocks of another size carve the kept slabs: every one zero, none overlapping.
  TBlockPool Second(700);
  Blocks.clear();
  for (int I = 0; I < 5000; ++I) {
    Blocks.push_back(Second.Allocate());
    ASSERT_TRUE(AllZero(Blocks.back(), 700)) << I;
  }
  EXPECT_LT(TBlockPool::KeptBytes(), Kept);
  ExpectSeparate(Blocks, 700);
  for (uint8_t* B : Blocks) Second.Release(B);
}

TEST(BlockPoolTest, TheArenaIsBoundedAndLendsNoLargeBlocks) {
  const size_t LentBefore = TBlockPool::LentBytes();  // to pools of other tests still alive
  {
    // Over 80 MB: past the arena's 64 MB the slabs come from the heap, all of them zero and
    // apart like the others.
    TBlockPool Pool(1041);
    std::vector<uint8_t*> Blocks;
    for (int I = 0; I < 80000; ++I) Blocks.push_back(Pool.Allocate());
    EXPECT_LE(TBlockPool::LentBytes(), size_t{64} << 20);
    EXPECT_TRUE(AllZero(Blocks.front(), 1041));
    EXPECT_TRUE(AllZero(Blocks.back(), 1041));
    ExpectSeparate({Blocks.front(), Blocks[40000], Blocks[70000], Blocks.back()}, 1041);
    for (uint8_t* B : Blocks) Pool.Release(B);
  }
  EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
  // The arena has lent all it may: what it keeps and what it has lent make its 64 MB.
  EXPECT_LE(TBlockPool::KeptBytes() + TBlockPool::LentBytes(), size_t{64} << 20);
  EXPECT_GT(TBlockPool::KeptBytes() + TBlockPool::LentBytes(), size_t{60} << 20);
  // Blocks too large to share a standard slab come from the heap and go back to it.
  const size_t Kept = TBlockPool::KeptBytes();
  {
    TBlockPool Large(100000);
    std::vector<uint8_t*> Blocks;
    for (int I = 0; I < 40; ++I) Blocks.push_back(Large.Allocate());
    EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
    ExpectSeparate(Blocks, 100000);
    for (uint8_t* B : Blocks) Large.Release(B);
  }
  EXPECT_EQ(TBlockPool::KeptBytes(), Kept);
}

}  // namespace
}  // namespace vellum::test
