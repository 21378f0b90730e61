/*
 * Checks TRecordIndex, which gives each record a key of its ID and its occurrence: 1 for the first
 * record with that ID in file order, 2 for the next, and so on. Find maps a key back to the
 * record, and CountOf, RepeatedIds and SlotOf answer per ID. IndexAt, IdAt, PositionAfter and
 * TKeyOrderCursor expose the records sorted by ID, then occurrence. A random test checks all of
 * this against counting with a map.
 */
#include "app/recordidentity.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace vellum {
namespace {

TEST(RecordIndexTest, RepeatedIdsAreToldApartByTheirOccurrenceInFileOrder) {
  // Out of ID order on purpose: occurrences follow the file, not the IDs.
  const TRecordIndex Index(std::vector<int32_t>{5, 1, 5, 3, 5});
  // Records 0, 2 and 4 carry ID 5, so they get occurrences 1, 2 and 3 in file order.
  EXPECT_EQ((TRecordKey{5, 1}), Index.KeyOf(0));
  EXPECT_EQ((TRecordKey{1, 1}), Index.KeyOf(1));
  EXPECT_EQ((TRecordKey{5, 2}), Index.KeyOf(2));
  EXPECT_EQ((TRecordKey{5, 3}), Index.KeyOf(4));
  EXPECT_EQ(0u, Index.Find({5, 1}));
  EXPECT_EQ(2u, Index.Find({5, 2}));
  EXPECT_EQ(4u, Index.Find({5, 3}));
  EXPECT_EQ(3, Index.CountOf(5));
  // Only ID 5 appears more than once here, so one ID is repeated.
  EXPECT_EQ(1u, Index.RepeatedIds());
  EXPECT_EQ(Index.SlotOf(5), Index.SlotOf(5));
  EXPECT_NE(Index.SlotOf(5), Index.SlotOf(1));
}

TEST(RecordIndexTest, KeysNoRecordHasAreNotFound) {
  const TRecordIndex Index(std::vector<int32_t>{5, 5, 1});
  struct TCase {
    TRecordKey Key;
  } Cases[] = {{{5, 3}}, {{5, 0}}, {{5, -1}}, {{2, 1}}, {{0, 1}}, {{6, 1}}, {{INT32_MIN, 1}}};
  for (const TCase& Case : Cases) {
    EXPECT_EQ(TRecordIndex::NotFound, Index.Find(Case.Key))
        << Case.Key.ID << "/" << Case.Key.Occurrence;
  }
  EXPECT_EQ(0, Index.CountOf(2));
  EXPECT_EQ(TRecordIndex::NotFound, Index.SlotOf(2));
  EXPECT_THROW(Index.KeyOf(3), std::out_of_range);
  // A default-built index holds no records, so every key is missing.
  EXPECT_EQ(TRecordIndex::NotFound, TRecordIndex().Find({0, 1}));
}

TEST(RecordIndexTest, AgreesWithCountingOnRandomFiles) {
  // The fixed seed makes every round repeat the same way.
  std::mt19937 Random(11);
  for (int Round = 0; Round < 200; ++Round) {
    const size_t Count = Random() % 60;
    const int32_t Spread = 1 + static_cast<int32_t>(Random() % 20);
    std::vector<int32_t> Ids(Count);
    // IDs near zero, or drawn from a few anywhere in the 32 bits (every digit of the sort).
    std::vector<int32_t> Far(static_cast<size_t>(Spread));
    for (int32_t& Id : Far) Id = static_cast<int32_t>(Random());
    // Odd rounds pick from a few full 32-bit values, negatives included. Even rounds stay near
    // zero: with Spread 5, Random() % 5 - 2 gives -2 to 2.
    for (int32_t& Id : Ids)
      Id = Round % 2 ? Far[Random() % Far.size()]
                     : static_cast<int32_t>(Random() % Spread) - Spread / 2;
    // One round in three gives the IDs already sorted.
    if (Round % 3 == 0) std::sort(Ids.begin(), Ids.end());
    const TRecordIndex Index(Ids);
    std::map<int32_t, int32_t> Seen;
    size_t Repeated = 0;
    for (size_t I = 0; I < Count; ++I) {
      // The map counts each ID's sightings in file order. The second sighting is the one that
      // marks the ID as repeated, so it is counted once.
      const int32_t Occurrence = ++Seen[Ids[I]];
      if (Occurrence == 2) ++Repeated;
      ASSERT_EQ((TRecordKey{Ids[I], Occurrence}), Index.KeyOf(I));
      ASSERT_EQ(I, Index.Find({Ids[I], Occurrence}));
    }
    for (const auto& [Id, Records] : Seen) {
      ASSERT_EQ(Records, Index.CountOf(Id));
      ASSERT_EQ(TRecordIndex::NotFound, Index.Find({Id, Records + 1}));
    }
    ASSERT_EQ(Repeated, Index.RepeatedIds());
    // Key order: by ID, then occurrence, every record once.
    std::vector<bool> Met(Count);
    for (size_t Position = 0; Position < Count; ++Position) {
      const size_t I = Index.IndexAt(Position);
      ASSERT_EQ(Ids[I], Index.IdAt(Position));
      ASSERT_FALSE(Met[I]);
      Met[I] = true;
      if (Position == 0) continue;
      const TRecordKey Before = Index.KeyOf(Index.IndexAt(Position - 1));
      ASSERT_LT(Before, Index.KeyOf(I));
      // Within an ID the occurrences rise by one without gaps, and a new ID starts again at 1.
      ASSERT_EQ(Before.ID == Ids[I] ? Before.Occurrence + 1 : 1, Index.KeyOf(I).Occurrence);
    }
  }
}

TEST(RecordIndexTest, AWalkInKeyOrderVisitsEveryRecordByIdThenOccurrence) {
  const std::vector<int32_t> Ids{5, 1, 5, 3, 5, 1};
  const TRecordIndex Index(Ids);
  std::vector<std::pair<TRecordKey, size_t>> Walked;
  for (TKeyOrderCursor C(Index); !C.AtEnd(); C.Next()) Walked.push_back({C.Key(), C.Record()});
  // ID 1 comes first (records 1 and 5), then ID 3 (record 3), then ID 5 (records 0, 2, 4).
  const std::vector<std::pair<TRecordKey, size_t>> Expected{{{1, 1}, 1}, {{1, 2}, 5}, {{3, 1}, 3},
                                                            {{5, 1}, 0}, {{5, 2}, 2}, {{5, 3}, 4}};
  EXPECT_EQ(Walked, Expected);
  EXPECT_TRUE(TKeyOrderCursor(TRecordIndex()).AtEnd());
  // An ID 0 first is occurrence 1 too.
  TKeyOrderCursor Zero(TRecordIndex(std::vector<int32_t>{0, 0}));
  EXPECT_EQ(Zero.Key(), (TRecordKey{0, 1}));

  struct TCase {
    int32_t ID;
    size_t PositionAfter;
  } Cases[] = {{INT32_MIN, 0}, {0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {5, 6}, {INT32_MAX, 6}};
  for (const TCase& Case : Cases)
    EXPECT_EQ(Index.PositionAfter(Case.ID), Case.PositionAfter) << Case.ID;
  for (size_t I = 0; I < Ids.size(); ++I) EXPECT_EQ(Index.IdOf(I), Ids[I]);
}

}  // namespace
}  // namespace vellum
