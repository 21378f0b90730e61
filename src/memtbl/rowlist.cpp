#include "memtbl/rowlist.h"

#include <algorithm>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/convert.h"

namespace vellum {

void TRowList::IndexError(int Index) {
  throw EListError(FormatMessage(SListIndexError, IntToStr(Index)));
}

namespace {

// IDs count up from the first one issued after a reset; the offset is the index entry.
inline uint32_t IdOffset(int32_t Id) noexcept {
  return static_cast<uint32_t>(Id) - static_cast<uint32_t>(INT32_MIN) - 1u;
}

constexpr int PageSize = 1 << 12;
constexpr int GrowStep = 64;

// The number of Keys (sorted) below Key. A chunk's keys are often not in the cache when a row
// arrives out of order, and every step of a binary search would wait for memory in turn. Here
// sixteen evenly spaced keys are read at once, then the stretch between two of them: two
// waits. The comparisons count rather than branch, so that the reads can all be under way.
int CountBelow(const int32_t* Keys, size_t Count, int32_t Key) noexcept {
  constexpr size_t Probes = 16;
  if (Count <= 2 * Probes) {
    size_t Below = 0;
    for (size_t I = 0; I < Count; ++I) Below += Keys[I] < Key;
    return static_cast<int>(Below);
  }
  const size_t Step = (Count + Probes - 1) / Probes;
  // Whole stretches below Key: those whose last key is below it.
  size_t Stretches = 0;
  for (size_t I = Step - 1; I < Count; I += Step) Stretches += Keys[I] < Key;
  const size_t Start = Stretches * Step;
  const size_t End = std::min(Start + Step, Count);
  size_t Below = Start;
  for (size_t I = Start; I < End; ++I) Below += Keys[I] < Key;
  return static_cast<int>(Below);
}

}  // namespace

TRowList::TRowList() = default;
TRowList::~TRowList() = default;

int TRowList::FindChunk(int Index) const noexcept {
  // The last chunk that starts at or before Index.
  auto It = std::upper_bound(FStarts.begin(), FStarts.end(), Index);
  FLastChunk = static_cast<int>(It - FStarts.begin()) - 1;
  return FLastChunk;
}

void TRowList::SetSlot(TMemoryRecord* Row, const TChunk& Chunk) noexcept {
  Row->FListSlot = Chunk.Id;
}

void TRowList::SyncLastKey(const TChunk& Chunk) noexcept {
  if (FKeyOf && !Chunk.Keys.empty())
    FLastKeys[static_cast<size_t>(Chunk.Order)] = Chunk.Keys.back();
}

void TRowList::InsertChunk(int Order, std::unique_ptr<TChunk> Chunk) {
  uint32_t Id;
  if (!FFreeIds.empty()) {
    Id = FFreeIds.back();
    FFreeIds.pop_back();
  } else {
    Id = static_cast<uint32_t>(FChunkById.size());
    FChunkById.emplace_back();
  }
  Chunk->Id = Id;
  TChunk* Raw = Chunk.get();
  FChunkById[Id] = std::move(Chunk);
  const int Start =
      Order < static_cast<int>(FChunks.size()) ? FStarts[static_cast<size_t>(Order)] : FCount;
  FChunks.insert(FChunks.begin() + Order, Raw);
  FStarts.insert(FStarts.begin() + Order, Start);
  if (FKeyOf) FLastKeys.insert(FLastKeys.begin() + Order, 0);
  for (size_t I = static_cast<size_t>(Order); I < FChunks.size(); ++I)
    FChunks[I]->Order = static_cast<int>(I);
}

void TRowList::RemoveChunk(int Order) {
  TChunk* Chunk = FChunks[static_cast<size_t>(Order)];
  FChunks.erase(FChunks.begin() + Order);
  FStarts.erase(FStarts.begin() + Order);
  if (FKeyOf) FLastKeys.erase(FLastKeys.begin() + Order);
  for (size_t I = static_cast<size_t>(Order); I < FChunks.size(); ++I)
    FChunks[I]->Order = static_cast<int>(I);
  const uint32_t Id = Chunk->Id;
  FChunkById[Id].reset();
  FFreeIds.push_back(Id);
}

void TRowList::PutInChunk(TChunk& Chunk, int Place, TMemoryRecord* Row) {
  std::vector<TMemoryRecord*>& Rows = Chunk.Rows;
  // Small steps keep the unused room of a chunk below GrowStep pointers.
  if (Rows.size() == Rows.capacity()) Rows.reserve(Rows.size() + GrowStep);
  Rows.insert(Rows.begin() + Place, Row);
  if (FKeyOf) {
    if (Chunk.Keys.size() == Chunk.Keys.capacity())
      Chunk.Keys.reserve(Chunk.Keys.size() + GrowStep);
    Chunk.Keys.insert(Chunk.Keys.begin() + Place, FKeyOf(Row));
    SyncLastKey(Chunk);
  }
  SetSlot(Row, Chunk);
}

void TRowList::SplitChunk(int Order, size_t At) {
  TChunk& Old = *FChunks[static_cast<size_t>(Order)];
  auto New = std::make_unique<TChunk>();
  New->Rows.reserve(Old.Rows.size() - At + GrowStep);
  New->Rows.assign(Old.Rows.begin() + static_cast<std::ptrdiff_t>(At), Old.Rows.end());
  Old.Rows.resize(At);
  Old.Rows.shrink_to_fit();
  Old.Rows.reserve(At + GrowStep);
  if (FKeyOf) {
    New->Keys.reserve(Old.Keys.size() - At + GrowStep);
    New->Keys.assign(Old.Keys.begin() + static_cast<std::ptrdiff_t>(At), Old.Keys.end());
    Old.Keys.resize(At);
    Old.Keys.shrink_to_fit();
    Old.Keys.reserve(At + GrowStep);
  }
  TChunk* Raw = New.get();
  InsertChunk(Order + 1, std::move(New));
  FStarts[static_cast<size_t>(Order) + 1] =
      FStarts[static_cast<size_t>(Order)] + static_cast<int>(At);
  for (TMemoryRecord* R : Raw->Rows) SetSlot(R, *Raw);
  SyncLastKey(*FChunks[static_cast<size_t>(Order)]);
  SyncLastKey(*Raw);
}

void TRowList::Insert(int Index, TMemoryRecord* Row) {
  if (Index < 0 || Index > FCount) IndexError(Index);
  IndexRow(Row);
  if (FChunks.empty()) {
    InsertChunk(0, std::make_unique<TChunk>());
  } else if (Index == FCount && static_cast<int>(FChunks.back()->Rows.size()) >= MaxChunk) {
    // Appending to a full last chunk starts a new one: rows added in order fill chunks fully.
    InsertChunk(static_cast<int>(FChunks.size()), std::make_unique<TChunk>());
  }
  int C = Index == FCount ? static_cast<int>(FChunks.size()) - 1 : ChunkOf(Index);
  // Rows placed one after another in front of rows placed earlier (rows arriving in order
  // behind a few that came early) are added at the end of the chunk before the place rather
  // than shifting the rows after it; a full chunk is split at the place when that lies in its
  // second half, which leaves the rows after it on their own.
  const auto Size = [this](int Order) {
    return static_cast<int>(FChunks[static_cast<size_t>(Order)]->Rows.size());
  };
  if (C > 0 && Index == FStarts[static_cast<size_t>(C)] && Size(C - 1) < MaxChunk) {
    --C;
  } else if (Size(C) >= MaxChunk) {
    const int Place = Index - FStarts[static_cast<size_t>(C)];
    SplitChunk(C, static_cast<size_t>(std::max(Place, MaxChunk / 2)));  // the place stays in C
  }
  TChunk& Chunk = *FChunks[static_cast<size_t>(C)];
  PutInChunk(Chunk, Index - FStarts[static_cast<size_t>(C)], Row);
  for (size_t I = static_cast<size_t>(C) + 1; I < FStarts.size(); ++I) ++FStarts[I];
  ++FCount;
}

TMemoryRecord* TRowList::Remove(int Index) {
  if (Index < 0 || Index >= FCount) IndexError(Index);
  const int C = ChunkOf(Index);
  TChunk& Chunk = *FChunks[static_cast<size_t>(C)];
  const auto It = Chunk.Rows.begin() + (Index - FStarts[static_cast<size_t>(C)]);
  TMemoryRecord* Row = *It;
  if (FKeyOf) Chunk.Keys.erase(Chunk.Keys.begin() + (It - Chunk.Rows.begin()));
  Chunk.Rows.erase(It);
  SyncLastKey(Chunk);
  for (size_t I = static_cast<size_t>(C) + 1; I < FStarts.size(); ++I) --FStarts[I];
  --FCount;
  if (Chunk.Rows.empty()) RemoveChunk(C);
  Row->FListSlot = TMemoryRecord::NotListed;
  UnindexRow(Row);
  return Row;
}

int TRowList::IndexOf(const TMemoryRecord* Row) const noexcept {
  if (!Row || Row->FListSlot >= FChunkById.size()) return -1;
  const TChunk* Chunk = FChunkById[Row->FListSlot].get();
  if (!Chunk) return -1;
  const auto It = std::find(Chunk->Rows.begin(), Chunk->Rows.end(), Row);
  if (It == Chunk->Rows.end()) return -1;
  return FStarts[static_cast<size_t>(Chunk->Order)] + static_cast<int>(It - Chunk->Rows.begin());
}

TMemoryRecord* TRowList::FindById(int32_t Id) const noexcept {
  const uint32_t Offset = IdOffset(Id);
  const size_t Page = Offset >> PageBits;
  if (Page >= FPages.size() || !FPages[Page].Rows) return nullptr;
  return FPages[Page].Rows[Offset & (PageSize - 1)];
}

void TRowList::IndexRow(TMemoryRecord* Row) {
  const uint32_t Offset = IdOffset(Row->RecordId());
  if (Row->RecordId() == INT32_MIN) return;
  const size_t Page = Offset >> PageBits;
  if (Page >= FPages.size()) FPages.resize(Page + 1);
  TPage& P = FPages[Page];
  if (!P.Rows) {
    P.Rows = std::make_unique<TMemoryRecord*[]>(PageSize);
    P.Live = 0;
  }
  TMemoryRecord*& Slot = P.Rows[Offset & (PageSize - 1)];
  if (!Slot) ++P.Live;
  Slot = Row;
}

void TRowList::UnindexRow(const TMemoryRecord* Row) noexcept {
  const uint32_t Offset = IdOffset(Row->RecordId());
  const size_t Page = Offset >> PageBits;
  if (Page >= FPages.size() || !FPages[Page].Rows) return;
  TPage& P = FPages[Page];
  TMemoryRecord*& Slot = P.Rows[Offset & (PageSize - 1)];
  if (Slot != Row) return;
  Slot = nullptr;
  if (--P.Live == 0) P.Rows.reset();
}

void TRowList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= FCount) IndexError(Index1);
  if (Index2 < 0 || Index2 >= FCount) IndexError(Index2);
  const int C1 = ChunkOf(Index1), C2 = ChunkOf(Index2);
  TChunk& K1 = *FChunks[static_cast<size_t>(C1)];
  TChunk& K2 = *FChunks[static_cast<size_t>(C2)];
  TMemoryRecord*& R1 = K1.Rows[static_cast<size_t>(Index1 - FStarts[static_cast<size_t>(C1)])];
  TMemoryRecord*& R2 = K2.Rows[static_cast<size_t>(Index2 - FStarts[static_cast<size_t>(C2)])];
  std::swap(R1, R2);
  SetSlot(R1, K1);
  SetSlot(R2, K2);
  if (FKeyOf) {
    std::swap(K1.Keys[static_cast<size_t>(Index1 - FStarts[static_cast<size_t>(C1)])],
              K2.Keys[static_cast<size_t>(Index2 - FStarts[static_cast<size_t>(C2)])]);
    SyncLastKey(K1);
    SyncLastKey(K2);
  }
}

void TRowList::StartChunkAt(int Index) {
  const int C = ChunkOf(Index);
  const int Place = Index - FStarts[static_cast<size_t>(C)];
  if (Place > 0) SplitChunk(C, static_cast<size_t>(Place));
}

TRowList::TRun TRowList::MergeRuns(TRun A, TRun B, const TLess& Less) {
  TRun Result;
  auto Out = [&Result]() -> std::vector<TMemoryRecord*>& {
    if (Result.empty() || Result.back()->Rows.size() >= static_cast<size_t>(MaxChunk)) {
      Result.push_back(std::make_unique<TChunk>());
      Result.back()->Rows.reserve(MaxChunk);
    }
    return Result.back()->Rows;
  };
  size_t ChunkA = 0, ChunkB = 0, PlaceA = 0, PlaceB = 0;
  // A chunk read to its end is released at once: the rows live in two places only for the
  // length of a chunk.
  auto Advance = [](TRun& Run, size_t& Chunk, size_t& Place) {
    if (++Place < Run[Chunk]->Rows.size()) return;
    Run[Chunk].reset();
    ++Chunk;
    Place = 0;
  };
  while (ChunkA < A.size() && ChunkB < B.size()) {
    TMemoryRecord* RowA = A[ChunkA]->Rows[PlaceA];
    TMemoryRecord* RowB = B[ChunkB]->Rows[PlaceB];
    // The later run's row goes first only when it sorts strictly before: equal rows keep their
    // order.
    if (Less(RowB, RowA)) {
      Out().push_back(RowB);
      Advance(B, ChunkB, PlaceB);
    } else {
      Out().push_back(RowA);
      Advance(A, ChunkA, PlaceA);
    }
  }
  for (TRun* Rest : {&A, &B}) {
    size_t& Chunk = Rest == &A ? ChunkA : ChunkB;
    size_t& Place = Rest == &A ? PlaceA : PlaceB;
    while (Chunk < Rest->size()) {
      Out().push_back((*Rest)[Chunk]->Rows[Place]);
      Advance(*Rest, Chunk, Place);
    }
  }
  return Result;
}

void TRowList::Rearrange(int First, const std::vector<TMemoryRecord*>& Rows) {
  if (Rows.empty()) return;
  const int Last = First + static_cast<int>(Rows.size()) - 1;
  if (First < 0 || First >= FCount) IndexError(First);
  if (Last >= FCount || Last < First) IndexError(Last);
  // The chunks keep their sizes: only the rows in them change places.
  size_t Next = 0;
  for (int C = ChunkOf(First); Next < Rows.size(); ++C) {
    TChunk& Chunk = *FChunks[static_cast<size_t>(C)];
    size_t Place = static_cast<size_t>(std::max(First - FStarts[static_cast<size_t>(C)], 0));
    for (; Place < Chunk.Rows.size() && Next < Rows.size(); ++Place) {
      TMemoryRecord* R = Rows[Next++];
      Chunk.Rows[Place] = R;
      SetSlot(R, Chunk);
      if (FKeyOf) Chunk.Keys[Place] = FKeyOf(R);
    }
    SyncLastKey(Chunk);
  }
}

void TRowList::Sort(int First, int Last, const TLess& Less) {
  if (Last < First) return;
  if (First < 0 || First >= FCount) IndexError(First);
  if (Last >= FCount) IndexError(Last);
  if (First == Last) return;
  // The range made whole chunks, which are then taken out of the list.
  StartChunkAt(First);
  if (Last + 1 < FCount) StartChunkAt(Last + 1);
  const int Begin = ChunkOf(First), End = ChunkOf(Last) + 1;
  std::vector<TRun> Runs;
  for (int C = Begin; C < End; ++C) {
    TChunk* Chunk = FChunks[static_cast<size_t>(C)];
    std::stable_sort(Chunk->Rows.begin(), Chunk->Rows.end(), Less);
    Chunk->Keys.clear();
    Runs.emplace_back();
    Runs.back().push_back(std::move(FChunkById[Chunk->Id]));
    FFreeIds.push_back(Chunk->Id);
  }
  FChunks.erase(FChunks.begin() + Begin, FChunks.begin() + End);
  FStarts.erase(FStarts.begin() + Begin, FStarts.begin() + End);
  if (FKeyOf) FLastKeys.erase(FLastKeys.begin() + Begin, FLastKeys.begin() + End);
  // Neighbouring runs merged pairwise, level by level, keep equal rows in their order.
  while (Runs.size() > 1) {
    std::vector<TRun> Merged;
    Merged.reserve((Runs.size() + 1) / 2);
    for (size_t I = 0; I + 1 < Runs.size(); I += 2)
      Merged.push_back(MergeRuns(std::move(Runs[I]), std::move(Runs[I + 1]), Less));
    if (Runs.size() % 2 != 0) Merged.push_back(std::move(Runs.back()));
    Runs = std::move(Merged);
  }
  // The sorted chunks go back where the range was.
  int Order = Begin;
  int Start = First;
  for (std::unique_ptr<TChunk>& Owned : Runs.front()) {
    TChunk* Chunk = Owned.get();
    InsertChunk(Order, std::move(Owned));
    FStarts[static_cast<size_t>(Order)] = Start;
    for (TMemoryRecord* R : Chunk->Rows) SetSlot(R, *Chunk);
    if (FKeyOf) {
      Chunk->Keys.reserve(Chunk->Rows.capacity());
      for (TMemoryRecord* R : Chunk->Rows) Chunk->Keys.push_back(FKeyOf(R));
      SyncLastKey(*Chunk);
    }
    Start += static_cast<int>(Chunk->Rows.size());
    ++Order;
  }
  FLastChunk = 0;
}

std::vector<TMemoryRecord*> TRowList::ToVector() const {
  std::vector<TMemoryRecord*> Result;
  Result.reserve(static_cast<size_t>(FCount));
  for (const TChunk* C : FChunks) Result.insert(Result.end(), C->Rows.begin(), C->Rows.end());
  return Result;
}

void TRowList::Clear() noexcept {
  for (const TChunk* C : FChunks)
    for (TMemoryRecord* R : C->Rows) R->FListSlot = TMemoryRecord::NotListed;
  FChunks.clear();
  FStarts.clear();
  FLastKeys.clear();
  FChunkById.clear();
  FFreeIds.clear();
  FPages.clear();
  FCount = 0;
}

void TRowList::SetKeyOf(TKeyOf KeyOf) {
  FKeyOf = std::move(KeyOf);
  FLastKeys.assign(FKeyOf ? FChunks.size() : 0, 0);
  FLastKeys.shrink_to_fit();
  for (TChunk* C : FChunks) {
    C->Keys.clear();
    C->Keys.shrink_to_fit();
    if (!FKeyOf) continue;
    C->Keys.reserve(C->Rows.capacity());
    for (TMemoryRecord* R : C->Rows) C->Keys.push_back(FKeyOf(R));
    SyncLastKey(*C);
  }
}

void TRowList::RefreshKey(int Index) {
  if (!FKeyOf) return;
  if (Index < 0 || Index >= FCount) IndexError(Index);
  const int C = ChunkOf(Index);
  TChunk& Chunk = *FChunks[static_cast<size_t>(C)];
  const size_t Place = static_cast<size_t>(Index - FStarts[static_cast<size_t>(C)]);
  Chunk.Keys[Place] = FKeyOf(Chunk.Rows[Place]);
  SyncLastKey(Chunk);
}

int TRowList::LowerBoundByKey(int32_t Key) const {
  const size_t Low = static_cast<size_t>(std::lower_bound(FLastKeys.begin(), FLastKeys.end(), Key) -
                                         FLastKeys.begin());
  if (Low == FChunks.size()) return FCount;
  const std::vector<int32_t>& Keys = FChunks[Low]->Keys;
  return FStarts[Low] + CountBelow(Keys.data(), Keys.size(), Key);
}

void TRowList::SetCapacity(int Value) {
  FCapacity = std::max(Value, 0);
  const size_t Chunks = static_cast<size_t>(FCapacity) / MaxChunk + 1;
  FChunks.reserve(Chunks);
  FStarts.reserve(Chunks);
  FChunkById.reserve(Chunks);
  FPages.reserve(static_cast<size_t>(FCapacity) / PageSize + 1);
}

}  // namespace vellum
