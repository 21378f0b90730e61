#include "memtbl/blockpool.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

// AddressSanitizer checks the bounds of heap blocks only: under it the slab arena takes its
// memory from the heap.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUM_HEAP_SLABS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELLUM_HEAP_SLABS 1
#endif

namespace vellum {

namespace {

// Small enough that the unused tail of the newest slab stays a small share of a small table.
constexpr size_t SlabBytes = size_t{1} << 18;
// Blocks up to this size fill slabs of nearly SlabBytes (all but less than a block), which any
// pool of such blocks can carve up: those slabs can pass from pool to pool.
constexpr size_t StandardBlockLimit = SlabBytes / 16;
// The arena's memory is taken in pieces of one huge page each.
constexpr size_t HugePageBytes = size_t{2} << 20;
// What the arena may hold: the rows of a table of some sixty thousand messages.
constexpr size_t ArenaLimit = size_t{64} << 20;

using TSlab = TBlockPool::TSlab;

// The slab arena: up to ArenaLimit bytes of standard slabs, lent to pools and given back when a
// pool empties, for the process's lifetime.
// - Rows are a kilobyte or more apart, so a walk over a table meets a new 4 KB page every few
//   rows, and the processor's cache of page translations holds a few thousand pages: past some
//   twelve thousand rows, rows wait for the page tables. The arena asks for huge pages (2 MB),
//   which the system gives where it can; a walk, a filter or a search over such a table then
//   runs a tenth to a third faster. The price is paid once: a fresh huge page can take longer
//   to come than the small pages it replaces (the system may have to gather or back it first),
//   which can add some tens of milliseconds to the first load of a process.
// - A table is emptied mostly to be filled again (a file reloaded, a table reopened). Fresh
//   pages cost the system a fault each, several times what clearing a used slab costs: a slab
//   given back is kept for the next pool.
// Slabs past the limit come from the heap and go back to it.
class TSlabArena {
 public:
  TSlabArena() { FKept.reserve(ArenaLimit / SlabBytes); }

  // A standard slab, all zero; Start nullptr when the arena has no more to lend.
  TSlab Take() {
    TSlab Slab;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      if (!FKept.empty()) {
        Slab = FKept.back();
        FKept.pop_back();
        FKeptBytes -= Slab.Bytes;
        FLentBytes += Slab.Bytes;
      } else {
        Slab = Carve();
        return Slab;  // fresh from the system: zero already
      }
    }
    std::memset(Slab.Start, 0, Slab.Bytes);
    return Slab;
  }
  // Takes back a slab that Take lent.
  void Give(TSlab Slab) noexcept {
    std::lock_guard<std::mutex> Lock(FLock);
    FKept.push_back(Slab);  // never grows past the room reserved for every slab
    FKeptBytes += Slab.Bytes;
    FLentBytes -= Slab.Bytes;
  }
  size_t KeptBytes() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FKeptBytes;
  }
  size_t LentBytes() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FLentBytes;
  }

 private:
  // A new slab from the newest piece, or from a new piece while the limit allows.
  TSlab Carve() {
    if (FPieceUsed == HugePageBytes) {
      if (FPieces * HugePageBytes >= ArenaLimit) return {};
      FPiece = MapPiece();
      if (!FPiece) return {};
      ++FPieces;
      FPieceUsed = 0;
    }
    TSlab Slab{FPiece + FPieceUsed, SlabBytes, true};
    FPieceUsed += SlabBytes;
    FLentBytes += SlabBytes;
    return Slab;
  }
  // HugePageBytes of fresh memory on a huge-page boundary; nullptr when the system has none.
  static uint8_t* MapPiece() noexcept {
#ifdef VELLUM_HEAP_SLABS
    void* Piece = std::aligned_alloc(HugePageBytes, HugePageBytes);
    if (Piece) std::memset(Piece, 0, HugePageBytes);
    return static_cast<uint8_t*>(Piece);
#else
    // Twice the size, so that a boundary falls inside; the rest goes back.
    const size_t Mapped = 2 * HugePageBytes;
    void* Raw = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED) return nullptr;
    const uintptr_t Start = reinterpret_cast<uintptr_t>(Raw);
    const uintptr_t Aligned = (Start + HugePageBytes - 1) & ~(uintptr_t{HugePageBytes} - 1);
    if (Aligned > Start) ::munmap(Raw, Aligned - Start);
    const uintptr_t End = Start + Mapped, AlignedEnd = Aligned + HugePageBytes;
    if (End > AlignedEnd) ::munmap(reinterpret_cast<void*>(AlignedEnd), End - AlignedEnd);
#ifdef MADV_HUGEPAGE
    // Only a request: without huge pages the piece is ordinary memory.
    ::madvise(reinterpret_cast<void*>(Aligned), HugePageBytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<uint8_t*>(Aligned);
#endif
  }

  std::mutex FLock;
  std::vector<TSlab> FKept;
  uint8_t* FPiece = nullptr;
  size_t FPieceUsed = HugePageBytes;  // none to carve until the first piece
  size_t FPieces = 0;
  size_t FKeptBytes = 0, FLentBytes = 0;
};

// Never destroyed: pools of static tables may give their slabs back during exit.
TSlabArena& Arena() {
  static TSlabArena* Instance = new TSlabArena;
  return *Instance;
}

// Pages fresh from the system arrive one fault at a time as rows are first written. Asked for
// all at once they cost about a fifth less, and a large table's load is mostly faults. Pages
// the heap hands out again are there already; the request leaves them as they are. It is only
// a request: a system without it, or short of memory, leaves the faults for later.
void FaultIn(const TSlab& Slab) noexcept {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t Page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t Start = reinterpret_cast<uintptr_t>(Slab.Start);
  const uintptr_t Begin = (Start + Page - 1) & ~(Page - 1);
  const uintptr_t End = (Start + Slab.Bytes) & ~(Page - 1);
  if (End > Begin) ::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_POPULATE_WRITE);
#else
  (void)Slab;
#endif
}

bool IsStandard(size_t BlockSize) noexcept {
  return BlockSize <= StandardBlockLimit;
}

}  // namespace

size_t TBlockPool::KeptBytes() {
  return Arena().KeptBytes();
}

size_t TBlockPool::LentBytes() {
  return Arena().LentBytes();
}

void TBlockPool::FreeSlabs() noexcept {
  for (const TSlab& Slab : FSlabs) {
    if (Slab.Arena)
      Arena().Give(Slab);
    else
      std::free(Slab.Start);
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
  // An arena slab, perhaps one another pool gave back, is carved as far as whole blocks of this
  // one go.
  TSlab Slab;
  if (IsStandard(FBlockSize)) Slab = Arena().Take();
  if (!Slab.Start) {
    // calloc rather than new and a clearing: pages fresh from the system are zero already.
    Slab.Start = static_cast<uint8_t*>(std::calloc(FSlabBlocks, FBlockSize));
    if (!Slab.Start) throw std::bad_alloc();
    Slab.Bytes = FSlabBlocks * FBlockSize;
    // Rows of a large table fill their slabs; a slab of a few large blocks may stay half used.
    if (IsStandard(FBlockSize)) FaultIn(Slab);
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
