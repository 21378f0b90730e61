#include "app/recordidentity.h"

#include <algorithm>
#include <stdexcept>

namespace vellum {

// A radix sort by eleven bits at a time, each pass stable, so that records with one ID stay in
// file order: a million records out of ID order take a few milliseconds where a comparison sort
// takes a tenth of a second, at every load.
void TRecordIndex::SortByIdKeepingFileOrder(std::vector<TEntry>& Entries) {
  constexpr int Bits = 11;
  constexpr uint32_t Buckets = 1u << Bits;
  std::vector<TEntry> Spare(Entries.size());
  const auto Digit = [](const TEntry& E, int Shift) {
    // The sign bit flipped: negative IDs come first.
    return ((static_cast<uint32_t>(E.ID) ^ 0x80000000u) >> Shift) & (Buckets - 1);
  };
  for (int Shift = 0; Shift < 32; Shift += Bits) {
    std::vector<size_t> Start(Buckets + 1, 0);
    for (const TEntry& E : Entries) ++Start[Digit(E, Shift) + 1];
    // A digit that every record shares orders nothing.
    if (std::find(Start.begin() + 1, Start.end(), Entries.size()) != Start.end()) continue;
    for (uint32_t B = 1; B <= Buckets; ++B) Start[B] += Start[B - 1];
    for (const TEntry& E : Entries) Spare[Start[Digit(E, Shift)]++] = E;
    Entries.swap(Spare);
  }
}

TRecordIndex::TRecordIndex(size_t Count, const std::function<int32_t(size_t)>& IdOf) {
  if (Count >= UINT32_MAX) throw std::length_error("Too many records to index");
  FById.resize(Count);
  bool Sorted = true;
  for (size_t I = 0; I < Count; ++I) {
    FById[I] = {IdOf(I), static_cast<uint32_t>(I)};
    if (I > 0 && FById[I].ID < FById[I - 1].ID) Sorted = false;
  }
  // Files mostly list their records by ID already, and then need no sort.
  if (!Sorted) SortByIdKeepingFileOrder(FById);
  FPlace.resize(Count);
  for (size_t At = 0; At < Count; ++At) {
    FPlace[FById[At].Index] = static_cast<uint32_t>(At);
    if (At > 0 && FById[At].ID == FById[At - 1].ID && (At == 1 || FById[At - 2].ID != FById[At].ID))
      ++FRepeatedIds;
  }
}

TRecordIndex::TRecordIndex(const std::vector<int32_t>& Ids)
    : TRecordIndex(Ids.size(), [&Ids](size_t I) { return Ids[I]; }) {}

size_t TRecordIndex::FirstOf(int32_t ID) const noexcept {
  return static_cast<size_t>(
      std::lower_bound(FById.begin(), FById.end(), ID,
                       [](const TEntry& E, int32_t Wanted) { return E.ID < Wanted; }) -
      FById.begin());
}

TRecordKey TRecordIndex::KeyOf(size_t Index) const {
  const size_t At = FPlace.at(Index);
  const int32_t ID = FById[At].ID;
  return {ID, static_cast<int32_t>(At - FirstOf(ID) + 1)};
}

size_t TRecordIndex::Find(TRecordKey Key) const noexcept {
  if (Key.Occurrence < 1) return NotFound;
  const size_t At = FirstOf(Key.ID) + static_cast<size_t>(Key.Occurrence - 1);
  if (At >= FById.size() || FById[At].ID != Key.ID) return NotFound;
  return FById[At].Index;
}

int32_t TRecordIndex::CountOf(int32_t ID) const noexcept {
  return static_cast<int32_t>(PositionAfter(ID) - FirstOf(ID));
}

size_t TRecordIndex::PositionAfter(int32_t ID) const noexcept {
  return static_cast<size_t>(
      std::upper_bound(FById.begin(), FById.end(), ID,
                       [](int32_t Wanted, const TEntry& E) { return Wanted < E.ID; }) -
      FById.begin());
}

size_t TRecordIndex::SlotOf(int32_t ID) const noexcept {
  const size_t First = FirstOf(ID);
  return First < FById.size() && FById[First].ID == ID ? First : NotFound;
}

}  // namespace vellum
