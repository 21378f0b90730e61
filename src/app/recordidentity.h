// Record identity: a record of a message file is known by its ID and its occurrence, its place
// among the records with that ID in file order, counted from 1. The format allows several
// records with one ID, and real files have them, so the ID alone does not name a record; the
// pair does, whatever order a view shows the rows in. The import, the paste, the compare and the
// merge all find records by it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vellum {

struct TRecordKey {
  int32_t ID = 0;
  int32_t Occurrence = 1;  // from 1
  friend auto operator<=>(const TRecordKey&, const TRecordKey&) = default;
};

// The keys of a sequence of records given by their IDs in file order, and the way back from a
// key to its record. Records are numbered by their index in file order, from 0.
class TRecordIndex {
 public:
  static constexpr size_t NotFound = SIZE_MAX;

  TRecordIndex() = default;
  // IdOf(I) is the ID of record I, for I from 0 to Count - 1.
  TRecordIndex(size_t Count, const std::function<int32_t(size_t)>& IdOf);
  explicit TRecordIndex(const std::vector<int32_t>& Ids);

  size_t Count() const noexcept { return FPlace.size(); }
  // The key of record Index (from 0; std::out_of_range outside).
  TRecordKey KeyOf(size_t Index) const;
  // The ID of record Index (from 0; std::out_of_range outside).
  int32_t IdOf(size_t Index) const { return FById[FPlace.at(Index)].ID; }
  // The record with Key; NotFound when there is none (an ID no record has, or an occurrence
  // past the records with that ID, or below 1).
  size_t Find(TRecordKey Key) const noexcept;
  // How many records have ID.
  int32_t CountOf(int32_t ID) const noexcept;
  // The IDs held by more than one record, how many there are.
  size_t RepeatedIds() const noexcept { return FRepeatedIds; }

  // A place for each ID, for callers that count something per ID (the import's lines without an
  // occurrence): a number from 0 to Count() - 1, the same for every record with that ID;
  // NotFound for an ID no record has.
  size_t SlotOf(int32_t ID) const noexcept;

  // The records in key order, by ID and then occurrence: position P, from 0 to Count() - 1,
  // holds record IndexAt(P), whose ID is IdAt(P), and the records with one ID follow one another
  // by occurrence. A walk over the positions meets every record once, and two indexes walked
  // side by side meet the records with the same key together.
  size_t IndexAt(size_t Position) const noexcept { return FById[Position].Index; }
  int32_t IdAt(size_t Position) const noexcept { return FById[Position].ID; }
  // The position after the last record whose ID is at most ID (0 when there is none).
  size_t PositionAfter(int32_t ID) const noexcept;

 private:
  // The position in FById of the first record with ID, or FById.size().
  size_t FirstOf(int32_t ID) const noexcept;

  // Every record as (ID, index), ordered by ID then file order: a run of equal IDs lists their
  // records by occurrence.
  struct TEntry {
    int32_t ID;
    uint32_t Index;
  };
  // Orders Entries, listed in file order, by ID; records with one ID stay in file order.
  static void SortByIdKeepingFileOrder(std::vector<TEntry>& Entries);
  std::vector<TEntry> FById;
  std::vector<uint32_t> FPlace;  // by index: where the record's entry is in FById
  size_t FRepeatedIds = 0;
};

// A walk over the records of a TRecordIndex in key order, beside the walks of other files: two
// files' records with equal keys meet at the same step.
class TKeyOrderCursor {
 public:
  explicit TKeyOrderCursor(const TRecordIndex& Index) : FIndex(Index) { Settle(); }
  bool AtEnd() const noexcept { return FRank >= FIndex.Count(); }
  // The key and the record (from 0, in file order) at the cursor; not AtEnd().
  TRecordKey Key() const noexcept { return FKey; }
  size_t Record() const noexcept { return FIndex.IndexAt(FRank); }
  void Next() noexcept {
    ++FRank;
    Settle();
  }

 private:
  void Settle() noexcept {
    if (AtEnd()) return;
    const int32_t ID = FIndex.IdAt(FRank);
    FKey = {ID, FRank > 0 && ID == FKey.ID ? FKey.Occurrence + 1 : 1};
  }
  const TRecordIndex& FIndex;
  size_t FRank = 0;
  TRecordKey FKey;
};

}  // namespace vellum
