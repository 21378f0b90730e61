// TRowList: the ordered rows of a TMemTable (its RowList) with positional access, insertion and
// removal in logarithmic time, the position of a row, and a row by its record ID. Rows are
// kept in chunks of at most MaxChunk pointers; each row remembers its chunk, so that its
// position is the chunk's start plus its place in the chunk. The list does not own its rows.
//
// The record-ID index holds the listed rows by RecordId; a row's ID must be set before it is
// inserted and must not change while it is listed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/exception.h"

namespace vellum {

class TMemoryRecord;

// The row list's error: an index outside the list.
VELLUM_EXCEPTION_CLASS(EListError, Exception);
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";

class TRowList {
 public:
  static constexpr int MaxChunk = 1024;

  TRowList();
  ~TRowList();
  TRowList(const TRowList&) = delete;
  TRowList& operator=(const TRowList&) = delete;

  int Count() const noexcept { return FCount; }
  // The row at Index; EListError outside 0..Count-1. Inline: walks and searches call it for
  // every row they visit.
  TMemoryRecord* At(int Index) const {
    if (Index < 0 || Index >= FCount) IndexError(Index);
    const size_t C = static_cast<size_t>(ChunkOf(Index));
    return FChunks[C]->Rows[static_cast<size_t>(Index - FStarts[C])];
  }
  TMemoryRecord* operator[](int Index) const { return At(Index); }
  // Puts Row at Index (0..Count; Count appends). EListError outside that range.
  void Insert(int Index, TMemoryRecord* Row);
  void Add(TMemoryRecord* Row) { Insert(FCount, Row); }
  // Takes the row at Index out of the list and answers it.
  TMemoryRecord* Remove(int Index);
  // The row's position, -1 when it is not in this list.
  int IndexOf(const TMemoryRecord* Row) const noexcept;
  // The first position whose row does not satisfy Before, for a list in which the rows that
  // satisfy it come first. Chunks are told apart by their last rows, which stay in the cache.
  template <typename TBefore>
  int LowerBound(TBefore&& Before) const {
    size_t Low = 0, High = FChunks.size();
    while (Low < High) {
      const size_t Mid = Low + (High - Low) / 2;
      if (Before(FChunks[Mid]->Rows.back()))
        Low = Mid + 1;
      else
        High = Mid;
    }
    if (Low == FChunks.size()) return FCount;
    const std::vector<TMemoryRecord*>& Rows = FChunks[Low]->Rows;
    const auto It = std::partition_point(Rows.begin(), Rows.end(), Before);
    return FStarts[Low] + static_cast<int>(It - Rows.begin());
  }
  // Sort keys: with a key function set, the list keeps each row's key (an int32 that orders
  // like the rows' leading sort field, ties allowed) beside it, so that a search in a sorted list
  // reads one array instead of many rows. A key is made when its row enters the list; the key of
  // a row whose data changed in place is renewed by RefreshKey. Whether the keys can be trusted
  // without a look at the rows is for the list's owner to know.
  using TKeyOf = std::function<int32_t(const TMemoryRecord*)>;
  void SetKeyOf(TKeyOf KeyOf);
  bool Keyed() const noexcept { return static_cast<bool>(FKeyOf); }
  void RefreshKey(int Index);
  // The first position whose key is not below Key (Count when none); Keyed() only.
  int LowerBoundByKey(int32_t Key) const;
  // The first position in [Low, High) whose row does not satisfy Before (rows that satisfy it
  // come first in that range).
  template <typename TBefore>
  int LowerBoundIn(int Low, int High, TBefore&& Before) const {
    while (Low < High) {
      const int Mid = Low + (High - Low) / 2;
      if (Before(At(Mid)))
        Low = Mid + 1;
      else
        High = Mid;
    }
    return Low;
  }
  // The listed row with RecordId Id, or nullptr.
  TMemoryRecord* FindById(int32_t Id) const noexcept;
  void Exchange(int Index1, int Index2);
  // Sorts the rows at First..Last by Less, stably (rows Less finds equal keep their order),
  // where they are: each chunk is sorted, then runs of chunks are merged into new chunks while
  // the ones read are released, so the rows are never copied out of the list as a whole. Keys
  // are renewed; the record-ID index stays. EListError for a range outside the list.
  using TLess = std::function<bool(const TMemoryRecord*, const TMemoryRecord*)>;
  void Sort(int First, int Last, const TLess& Less);
  // Puts Rows, a reordering of the rows at First..First + Rows.size() - 1, in their places, in
  // the order given: for a sort worked out apart from the list. Keys are renewed; the record-ID
  // index stays. EListError for a range outside the list.
  void Rearrange(int First, const std::vector<TMemoryRecord*>& Rows);
  // Every row in order.
  std::vector<TMemoryRecord*> ToVector() const;
  // Forgets every row (the rows are not touched).
  void Clear() noexcept;

  int Capacity() const noexcept { return FCapacity > FCount ? FCapacity : FCount; }
  void SetCapacity(int Value);

 private:
  struct TChunk {
    std::vector<TMemoryRecord*> Rows;
    std::vector<int32_t> Keys;  // beside Rows while keyed
    int Order = 0;              // index in FChunks
    uint32_t Id = 0;
  };

  // The FChunks index holding Index. The chunk found last is tried first: walks stay in it.
  int ChunkOf(int Index) const noexcept {
    const size_t Last = static_cast<size_t>(FLastChunk);
    if (Last < FStarts.size() && FStarts[Last] <= Index &&
        (Last + 1 == FStarts.size() || Index < FStarts[Last + 1]))
      return FLastChunk;
    return FindChunk(Index);
  }
  int FindChunk(int Index) const noexcept;  // by binary search; remembers it
  [[noreturn]] static void IndexError(int Index);
  void InsertChunk(int Order, std::unique_ptr<TChunk> Chunk);
  void RemoveChunk(int Order);
  void PutInChunk(TChunk& Chunk, int Place, TMemoryRecord* Row);
  void SplitChunk(int Order, size_t At);  // rows from At on move to a new chunk after it
  void SetSlot(TMemoryRecord* Row, const TChunk& Chunk) noexcept;
  void SyncLastKey(const TChunk& Chunk) noexcept;
  // Makes Index the first row of a chunk (Index < Count).
  void StartChunkAt(int Index);
  using TRun = std::vector<std::unique_ptr<TChunk>>;
  static TRun MergeRuns(TRun A, TRun B, const TLess& Less);
  void IndexRow(TMemoryRecord* Row);
  void UnindexRow(const TMemoryRecord* Row) noexcept;

  int FCount = 0;
  int FCapacity = 0;
  std::vector<TChunk*> FChunks;                     // in order
  std::vector<int> FStarts;                         // position of each chunk's first row
  std::vector<int32_t> FLastKeys;                   // each chunk's last key, while keyed
  std::vector<std::unique_ptr<TChunk>> FChunkById;  // owner, by TChunk::Id
  std::vector<uint32_t> FFreeIds;
  mutable int FLastChunk = 0;  // the chunk the last lookup found: walks stay in it
  TKeyOf FKeyOf;

  // The record-ID index: pages of row pointers by ID offset, each page freed when empty.
  static constexpr int PageBits = 12;
  struct TPage {
    std::unique_ptr<TMemoryRecord*[]> Rows;
    int Live = 0;
  };
  std::vector<TPage> FPages;
};

}  // namespace vellum
