/*
 * Keeps TISet's members as an ascending array without duplicates, located by binary search.
 * FindInsertPos does the search and, for a new value, grows the array and shifts the tail to open
 * a slot; Add then writes the value into that slot. Remove finds the index with IndexOf and lets
 * Delete close the gap. Clear resets only the count, so the storage is kept.
 */
#include "support/iset.h"

#include <algorithm>
#include <cstring>

#include "rtl/exception.h"

namespace vellum {

namespace {

constexpr int32_t InitialCapacity = 4;

}  // namespace

// The slots start zeroed; only the first FCount are members.
TISet::TISet() : FItems(new int32_t[InitialCapacity]()), FCapacity(InitialCapacity) {}

int32_t TISet::IndexOf(int32_t Value) const noexcept {
  int32_t Lo = 0, Hi = FCount - 1;
  while (Lo <= Hi) {
    // Lo + (Hi - Lo) / 2 cannot overflow, whereas (Lo + Hi) / 2 could.
    int32_t Mid = Lo + (Hi - Lo) / 2;
    if (FItems[Mid] == Value) return Mid;
    if (FItems[Mid] > Value)
      Hi = Mid - 1;
    else
      Lo = Mid + 1;
  }
  return -1;
}

bool TISet::FindInsertPos(int32_t Value, int32_t& Pos) {
  int32_t Lo = 0, Hi = FCount - 1;
  while (Lo <= Hi) {
    int32_t Mid = Lo + (Hi - Lo) / 2;
    if (FItems[Mid] == Value) {
      Pos = Mid;
      return false;
    }
    if (FItems[Mid] > Value)
      Hi = Mid - 1;
    else
      Lo = Mid + 1;
  }
  // When the loop ends without a match, Lo is the insertion point, for example 1 for value 4 among
  // {2, 5, 9}.
  if (FCount == FCapacity) {
    // A set of every int32 value needs 2^32 slots; the doubling stops at what an index reaches.
    int64_t Grown = (int64_t(FCount) + 1) * 2;
    int32_t NewCapacity = int32_t(std::min<int64_t>(Grown, INT32_MAX));
    // Once the capacity already equals INT32_MAX, NewCapacity equals FCount and no slot can be
    // added.
    if (NewCapacity <= FCount) throw EOutOfMemory(SOutOfMemory);
    std::unique_ptr<int32_t[]> Items(new int32_t[NewCapacity]());
    std::memcpy(Items.get(), FItems.get(), sizeof(int32_t) * FCount);
    FItems = std::move(Items);
    FCapacity = NewCapacity;
  }
  // FCount grows before the shift. For 4 among {2, 5, 9}, Lo is 1 and FCount becomes 4, so 4 - 1 -
  // 1 = 2 values move up one slot.
  ++FCount;
  if (Lo < FCount - 1)
    std::memmove(&FItems[Lo + 1], &FItems[Lo], sizeof(int32_t) * (FCount - 1 - Lo));
  Pos = Lo;
  return true;
}

bool TISet::Add(int32_t Value) {
  int32_t Pos;
  if (!FindInsertPos(Value, Pos)) return false;
  FItems[Pos] = Value;
  return true;
}

void TISet::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) throw ERangeError(SRangeError);
  --FCount;
  // Deleting the last member needs no move.
  if (Index != FCount)
    std::memmove(&FItems[Index], &FItems[Index + 1], sizeof(int32_t) * (FCount - Index));
}

bool TISet::Remove(int32_t Value) {
  int32_t Index = IndexOf(Value);
  if (Index == -1) return false;
  Delete(Index);
  return true;
}

void TISet::Clear() {
  // The old values stay in the buffer but count for nothing.
  FCount = 0;
}

}  // namespace vellum
