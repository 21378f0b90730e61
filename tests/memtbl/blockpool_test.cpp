#include "memtbl/blockpool.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// Adds Count blocks from Pool to Blocks, checking that each comes all zero.
void AllocateZeroed(TBlockPool& Pool, int Count, std::vector<uint8_t*>& Blocks) {
  for (int I = 0; I < Count; ++I) {
    Blocks.push_back(Pool.Allocate());
    ASSERT_TRUE(AllZero(Blocks.back(), Pool.BlockSize())) << "block " << I;
  }
}

TEST(BlockPoolTest, BlocksStartZeroAndAReleasedOneComesBackZero) {
  TBlockPool Pool(1041);
  std::vector<uint8_t*> Blocks;
  ASSERT_NO_FATAL_FAILURE(AllocateZeroed(Pool, 600, Blocks));  // more than one slab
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
  ASSERT_NO_FATAL_FAILURE(AllocateZeroed(Second, 5000, Blocks));
  EXPECT_LT(TBlockPool::KeptBytes(), Kept);
  ExpectSeparate(Blocks, 700);
  for (uint8_t* B : Blocks) Second.Release(B);
}

// Over 80 MB of rows: past the arena's 64 MB of huge pages, slabs are mapped on their own.
constexpr int ManyBlocks = 80000;
constexpr size_t HugeBytes = size_t{64} << 20;

TEST(BlockPoolTest, TheArenaKeepsWhatPoolsGiveBackUpToItsLimit) {
  const size_t LentBefore = TBlockPool::LentBytes();  // to pools of other tests still alive
  const size_t DefaultLimit = TBlockPool::SetKeepLimit(size_t{1} << 40);
  // By default, a quarter of the machine's memory.
  EXPECT_EQ(DefaultLimit, static_cast<size_t>(::sysconf(_SC_PHYS_PAGES)) / 4 *
                              static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
  size_t Lent = 0;
  {
    TBlockPool First(1041);
    std::vector<uint8_t*> Blocks;
    for (int I = 0; I < ManyBlocks; ++I) Blocks.push_back(First.Allocate());
    Lent = TBlockPool::LentBytes() - LentBefore;
    EXPECT_GE(Lent, size_t{ManyBlocks} * 1041u);
    EXPECT_TRUE(AllZero(Blocks.front(), 1041));
    EXPECT_TRUE(AllZero(Blocks.back(), 1041));
    ExpectSeparate({Blocks.front(), Blocks[40000], Blocks[70000], Blocks.back()}, 1041);
    for (uint8_t* B : Blocks) std::memset(B, 0xAB, 1041);
    for (uint8_t* B : Blocks) First.Release(B);
  }
  EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
  const size_t Kept = TBlockPool::KeptBytes();
  EXPECT_GE(Kept, Lent);  // every slab, huge or not
  {
    // The next pool is served from what was kept, cleared, without new memory.
    TBlockPool Second(1041);
    std::vector<uint8_t*> Blocks;
    ASSERT_NO_FATAL_FAILURE(AllocateZeroed(Second, ManyBlocks, Blocks));
    EXPECT_EQ(TBlockPool::KeptBytes() + (TBlockPool::LentBytes() - LentBefore), Kept);
    for (uint8_t* B : Blocks) Second.Release(B);
  }
  EXPECT_EQ(TBlockPool::KeptBytes(), Kept);

  // A lowered limit gives the ordinary slabs back at once; huge pages stay.
  EXPECT_EQ(TBlockPool::SetKeepLimit(0), size_t{1} << 40);
  EXPECT_LE(TBlockPool::KeptBytes(), HugeBytes);
  EXPECT_LT(TBlockPool::KeptBytes(), Kept);
  {
    // Past the limit, slabs a pool gives back go to the system; fresh ones come zero.
    TBlockPool Third(1041);
    std::vector<uint8_t*> Blocks;
    for (int I = 0; I < ManyBlocks; ++I) Blocks.push_back(Third.Allocate());
    EXPECT_TRUE(AllZero(Blocks.back(), 1041));
    ExpectSeparate({Blocks.front(), Blocks[70000], Blocks.back()}, 1041);
    for (uint8_t* B : Blocks) Third.Release(B);
  }
  EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
  EXPECT_LE(TBlockPool::KeptBytes(), HugeBytes);
  EXPECT_EQ(TBlockPool::SetKeepLimit(DefaultLimit), 0u);
}

TEST(BlockPoolTest, BlocksTooLargeToShareASlabComeFromTheHeap) {
  const size_t LentBefore = TBlockPool::LentBytes();
  const size_t Kept = TBlockPool::KeptBytes();
  {
    TBlockPool Large(100000);
    std::vector<uint8_t*> Blocks;
    ASSERT_NO_FATAL_FAILURE(AllocateZeroed(Large, 40, Blocks));
    EXPECT_EQ(TBlockPool::LentBytes(), LentBefore);
    ExpectSeparate(Blocks, 100000);
    for (uint8_t* B : Blocks) Large.Release(B);
  }
  EXPECT_EQ(TBlockPool::KeptBytes(), Kept);
}

}  // namespace
}  // namespace vellum::test
