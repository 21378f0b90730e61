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
// The arena's huge pages are taken in pieces of one huge page each.
constexpr size_t HugePageBytes = size_t{2} << 20;
// What the arena takes in huge pages: the rows of a table of some sixty thousand messages.
constexpr size_t HugeLimit = size_t{64} << 20;

using TSlab = TBlockPool::TSlab;

// Pages fresh from the system arrive one fault at a time as rows are first written. Asked for
// all at once they cost about a fifth less, and a large table's load is mostly faults. It is
// only a request: a system without it, or short of memory, leaves the faults for later.
void FaultIn(uint8_t* Start, size_t Bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  ::madvise(Start, Bytes, MADV_POPULATE_WRITE);
#else
  (void)Start;
  (void)Bytes;
#endif
}

// A slab of SlabBytes of fresh memory, all zero, on a page boundary; nullptr when the system
// has none.
uint8_t* MapSlab() noexcept {
#ifdef VELLUM_HEAP_SLABS
  return static_cast<uint8_t*>(std::calloc(1, SlabBytes));
#else
  void* Slab =
      ::mmap(nullptr, SlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Slab == MAP_FAILED) return nullptr;
  FaultIn(static_cast<uint8_t*>(Slab), SlabBytes);
  return static_cast<uint8_t*>(Slab);
#endif
}

void UnmapSlab(uint8_t* Slab) noexcept {
#ifdef VELLUM_HEAP_SLABS
  std::free(Slab);
#else
  ::munmap(Slab, SlabBytes);
#endif
}

// HugePageBytes of fresh memory on a huge-page boundary; nullptr when the system has none.
uint8_t* MapHugePiece() noexcept {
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

// What the arena keeps of ordinary slabs by default: a quarter of the machine's memory.
size_t DefaultKeepLimit() noexcept {
  const long Pages = ::sysconf(_SC_PHYS_PAGES), PageBytes = ::sysconf(_SC_PAGESIZE);
  if (Pages <= 0 || PageBytes <= 0) return HugeLimit;
  return static_cast<size_t>(Pages) / 4 * static_cast<size_t>(PageBytes);
}

// The slab arena: the standard slabs of every pool, lent to pools and given back when a pool
// empties.
// - A walk takes rows in table order, not in the order they lie in memory, so it meets a new
//   4 KB page at almost every row, and the processor's cache of page translations holds a few
//   thousand pages: past that many rows, rows wait for the page tables. The first HugeLimit bytes
//   the arena lends come from huge pages (2 MB), which the system gives where it can; a walk, a
//   filter or a search over such a table then runs a tenth to a third faster. The price is paid
//   once: a fresh huge page can take longer to come than the small pages it replaces (the system
//   may have to gather or back it first), which can add some tens of milliseconds to the first load
//   of a process. Past HugeLimit, slabs are ordinary pages, each slab mapped on its own: a fresh
//   huge page that the system must first back can cost ten times the small pages it replaces, which
//   for a gigabyte of rows would be seconds.
// - A table is emptied mostly to be filled again (a file reloaded, a table reopened). Fresh
//   pages cost the system a fault each, two to three times what clearing a used slab costs,
//   and a table of a million messages takes a quarter of a million pages: a slab given back is
//   kept for the next pool. Huge-page slabs are all kept, and lent before the others; ordinary
//   ones up to the keep limit, past which the system takes them back.
class TSlabArena {
 public:
  TSlabArena() : FKeepLimit(DefaultKeepLimit()) { FKeptHuge.reserve(HugeLimit / SlabBytes); }

  // A standard slab: all zero, or (Used) holding what the pool that had it last left there.
  TSlab Take(bool& Used) {
    TSlab Slab;
    {
      std::lock_guard<std::mutex> Lock(FLock);
      Used = TakeKept(Slab);
      if (!Used) Slab = CarveHuge();
      if (Slab.Start) FLentBytes += Slab.Bytes;
    }
    if (!Slab.Start) {
      // Past the huge pages: a slab mapped on its own, fresh and so zero.
      Slab = {MapSlab(), SlabBytes, TSlab::Mapped};
      if (!Slab.Start) throw std::bad_alloc();
      std::lock_guard<std::mutex> Lock(FLock);
      FLentBytes += Slab.Bytes;
    }
    return Slab;
  }
  // Takes back a slab that Take lent.
  void Give(TSlab Slab) noexcept {
    std::lock_guard<std::mutex> Lock(FLock);
    FLentBytes -= Slab.Bytes;
    if (Slab.From == TSlab::HugePiece) {
      FKeptHuge.push_back(Slab);  // never grows past the room reserved for every huge slab
    } else if (KeptMappedBytes() + Slab.Bytes > FKeepLimit || !Keep(Slab)) {
      UnmapSlab(Slab.Start);
    }
  }
  size_t SetKeepLimit(size_t Bytes) noexcept {
    std::lock_guard<std::mutex> Lock(FLock);
    const size_t Old = FKeepLimit;
    FKeepLimit = Bytes;
    while (KeptMappedBytes() > FKeepLimit) {
      UnmapSlab(FKeptMapped.back().Start);
      FKeptMapped.pop_back();
    }
    return Old;
  }
  size_t KeptBytes() {
    std::lock_guard<std::mutex> Lock(FLock);
    return (FKeptHuge.size() + FKeptMapped.size()) * SlabBytes;
  }
  size_t LentBytes() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FLentBytes;
  }

 private:
  bool TakeKept(TSlab& Slab) noexcept {
    if (!FKeptHuge.empty()) {
      Slab = FKeptHuge.back();
      FKeptHuge.pop_back();
    } else if (!FKeptMapped.empty()) {
      Slab = FKeptMapped.back();
      FKeptMapped.pop_back();
    } else {
      return false;
    }
    return true;
  }
  // A new slab from the newest huge piece, or from a new piece while HugeLimit allows; Start
  // nullptr past it.
  TSlab CarveHuge() noexcept {
    if (FPieceUsed == HugePageBytes && FPieces * HugePageBytes < HugeLimit) {
      if (uint8_t* Piece = MapHugePiece()) {
        FPiece = Piece;
        ++FPieces;
        FPieceUsed = 0;
      }
    }
    if (FPieceUsed == HugePageBytes) return {};
    const TSlab Slab{FPiece + FPieceUsed, SlabBytes, TSlab::HugePiece};
    FPieceUsed += SlabBytes;
    return Slab;
  }
  // Every arena slab is SlabBytes.
  size_t KeptMappedBytes() const noexcept { return FKeptMapped.size() * SlabBytes; }
  bool Keep(const TSlab& Slab) noexcept {
    try {
      FKeptMapped.push_back(Slab);
      return true;
    } catch (...) {
      return false;
    }
  }

  std::mutex FLock;
  size_t FKeepLimit;
  std::vector<TSlab> FKeptHuge, FKeptMapped;
  uint8_t* FPiece = nullptr;
  size_t FPieceUsed = HugePageBytes;  // none to carve until the first piece
  size_t FPieces = 0;
  size_t FLentBytes = 0;
};

// Never destroyed: pools of static tables may give their slabs back during exit.
TSlabArena& Arena() {
  static TSlabArena* Instance = new TSlabArena;
  return *Instance;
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

size_t TBlockPool::SetKeepLimit(size_t Bytes) noexcept {
  return Arena().SetKeepLimit(Bytes);
}

void TBlockPool::FreeSlabs() noexcept {
  for (const TSlab& Slab : FSlabs) {
    if (Slab.From == TSlab::Heap)
      std::free(Slab.Start);
    else
      Arena().Give(Slab);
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
    // A used slab is cleared a block at a time as it is handed out: the caller writes the
    // block at once, while it is in the cache.
    if (FUsedSlab) std::memset(Block, 0, FBlockSize);
  }
  ++FLive;
  return Block;
}

void TBlockPool::AddSlab() {
  FSlabs.reserve(FSlabs.size() + 1);
  // An arena slab, perhaps one another pool gave back, is carved as far as whole blocks of this
  // one go.
  TSlab Slab;
  FUsedSlab = false;
  if (IsStandard(FBlockSize)) {
    Slab = Arena().Take(FUsedSlab);
  } else {
    // calloc rather than new and a clearing: pages fresh from the system are zero already. A
    // slab of a few large blocks may stay half used: its pages are left to come when written.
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

void* TSharedBlockPool::Allocate() {
#ifdef VELLUM_HEAP_SLABS
  return ::operator new(FBlockSize);
#else
  const std::lock_guard<std::mutex> Lock(FLock);
  return FPool.Allocate();
#endif
}

void TSharedBlockPool::Release(void* Block) noexcept {
#ifdef VELLUM_HEAP_SLABS
  ::operator delete(Block);
#else
  if (!Block) return;
  const std::lock_guard<std::mutex> Lock(FLock);
  FPool.Release(static_cast<uint8_t*>(Block));
#endif
}

}  // namespace vellum
