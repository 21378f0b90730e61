/*
 * Tests TISet, a set of int32_t kept in ascending order in a growable array. Add and FindInsertPos
 * put values in sorted place, IndexOf and Contains search, Remove and Delete take members out, and
 * Clear empties the set without shrinking it. The fixture holds one set per test and reads it back
 * through Count and operator[], so a test can compare the whole contents at once. The capacity
 * cases pin the growth rule: start at 4 and grow to 2*(count+1).
 */
#include "support/iset.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "rtl/exception.h"

namespace vellum {
namespace {

class ISetTest : public ::testing::Test {
 protected:
  // Copies the members in index order, so the set's ascending order shows as an ascending vector.
  std::vector<int32_t> Members() const {
    std::vector<int32_t> Result;
    for (int32_t I = 0; I < S.Count(); ++I) Result.push_back(S[I]);
    return Result;
  }
  void AddAll(std::initializer_list<int32_t> Values) {
    for (int32_t V : Values) S.Add(V);
  }
  TISet S;
};

// A fresh set is empty with room for four. Add returns false for a value already present and
// leaves the contents unchanged.
TEST_F(ISetTest, AddKeepsMembersAscendingAndRefusesDuplicates) {
  EXPECT_EQ(S.Count(), 0);
  EXPECT_EQ(S.Capacity(), 4);
  EXPECT_TRUE(S.Add(5));
  EXPECT_TRUE(S.Add(1));
  EXPECT_TRUE(S.Add(3));
  EXPECT_EQ(Members(), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_FALSE(S.Add(3));
  EXPECT_EQ(Members(), (std::vector<int32_t>{1, 3, 5}));
}

// Growth happens only when an Add finds the array full. With 4 slots the fifth value grows it to
// 2*(4+1) = 10, and the eleventh to 2*(10+1) = 22. Values that still fit leave the capacity alone,
// as the {10,10} and {22,22} steps check.
TEST_F(ISetTest, CapacityGrowsToTwiceCountPlusOne) {
  // The distinct value count at which each growth happens, and the capacity it gives.
  const struct {
    int32_t Adds;
    int32_t Capacity;
  } Steps[] = {{4, 4}, {5, 10}, {10, 10}, {11, 22}, {22, 22}, {23, 46}, {47, 94}};
  int32_t Added = 0;
  for (const auto& Step : Steps) {
    // Descending values insert at the front, so every growth also moves the whole tail.
    while (Added < Step.Adds) S.Add(1000 - Added++);
    EXPECT_EQ(S.Capacity(), Step.Capacity) << "after " << Step.Adds << " values";
  }
  // The 47 values run from 1000 down to 954. Read back they must ascend from 954, which is 1000 -
  // 46 + I.
  ASSERT_EQ(S.Count(), 47);
  for (int32_t I = 0; I < S.Count(); ++I) EXPECT_EQ(S[I], 1000 - 46 + I);
}

// FindInsertPos searches and, when the value is absent, inserts it. It returns false with Pos at
// the existing member, or true after opening a slot at Pos and growing Count by one.
TEST_F(ISetTest, FindInsertPosOpensASlotOrReportsTheMember) {
  AddAll({10, 30});
  int32_t Pos = -1;
  // 30 is already at index 1, so the result is false and the count stays 2.
  EXPECT_FALSE(S.FindInsertPos(30, Pos));
  EXPECT_EQ(Pos, 1);
  EXPECT_EQ(S.Count(), 2);
  // 20 belongs between 10 and 30, so the slot opens at index 1.
  EXPECT_TRUE(S.FindInsertPos(20, Pos));
  EXPECT_EQ(Pos, 1);
  EXPECT_EQ(S.Count(), 3);
  EXPECT_EQ(S[2], 30);  // the tail moved up by one place
}

// INT32_MIN and INT32_MAX sort like any other value. Each miss sits right beside a member (MIN+1,
// -6, 1, MAX-1), so a search that is off by one place would be caught.
TEST_F(ISetTest, ExtremesAndNegativesSortAndSearch) {
  AddAll({0, INT32_MAX, -1, INT32_MIN, 7, -7});
  EXPECT_EQ(Members(), (std::vector<int32_t>{INT32_MIN, -7, -1, 0, 7, INT32_MAX}));
  const struct {
    int32_t Value;
    int32_t Index;
  } Cases[] = {{INT32_MIN, 0},
               {-7, 1},
               {-1, 2},
               {0, 3},
               {7, 4},
               {INT32_MAX, 5},
               {INT32_MIN + 1, -1},
               {-6, -1},
               {1, -1},
               {INT32_MAX - 1, -1}};
  for (const auto& C : Cases) {
    // Contains must agree with IndexOf on every case.
    EXPECT_EQ(S.IndexOf(C.Value), C.Index) << C.Value;
    EXPECT_EQ(S.Contains(C.Value), C.Index != -1) << C.Value;
  }
}

// Remove takes a value and reports whether it was present. Delete takes an index and throws
// ERangeError outside 0..Count-1.
TEST_F(ISetTest, RemoveAndDelete) {
  AddAll({1, 2, 3, 4, 5});
  EXPECT_FALSE(S.Remove(6));
  EXPECT_EQ(S.Count(), 5);
  EXPECT_TRUE(S.Remove(3));
  EXPECT_EQ(Members(), (std::vector<int32_t>{1, 2, 4, 5}));
  S.Delete(3);  // the last member: nothing to move
  S.Delete(0);
  EXPECT_EQ(Members(), (std::vector<int32_t>{2, 4}));
  // With two members, index 2 is one past the end.
  EXPECT_THROW(S.Delete(2), ERangeError);
  EXPECT_THROW(S.Delete(-1), ERangeError);
  EXPECT_TRUE(S.Remove(2));
  EXPECT_TRUE(S.Remove(4));
  EXPECT_EQ(S.Count(), 0);
  // Emptying the set keeps the capacity of 10 reached when the fifth member was added.
  EXPECT_EQ(S.Capacity(), 10);
  EXPECT_FALSE(S.Contains(4));
}

// Clear resets only the count. The 22 slots from eleven adds stay, so 22 values fit again and the
// 23rd grows the array to 2*(22+1) = 46.
TEST_F(ISetTest, ClearKeepsTheCapacityAndTheSetStaysUsable) {
  for (int32_t V = 0; V < 11; ++V) S.Add(V);
  ASSERT_EQ(S.Capacity(), 22);
  S.Clear();
  EXPECT_EQ(S.Count(), 0);
  for (int32_t V = 0; V < 11; ++V) EXPECT_FALSE(S.Contains(V));
  // Descending values make each Add insert at the front.
  for (int32_t V = 21; V >= 0; --V) S.Add(V);
  EXPECT_EQ(S.Capacity(), 22);  // refilled up to the old capacity without growing
  EXPECT_EQ(S.Count(), 22);
  S.Add(22);
  EXPECT_EQ(S.Capacity(), 46);
}

// A subclass extends Clear; callers that hold the base reach the extension.
TEST_F(ISetTest, ClearIsVirtual) {
  struct TCountingSet : TISet {
    int Clears = 0;
    // Calls the base afterwards so the count is still reset.
    void Clear() override {
      ++Clears;
      TISet::Clear();
    }
  } Counting;
  Counting.Add(1);
  // The call goes through a TISet reference, so only virtual dispatch can reach
  // TCountingSet::Clear.
  TISet& Base = Counting;
  Base.Clear();
  EXPECT_EQ(Counting.Clears, 1);
  EXPECT_EQ(Counting.Count(), 0);
}

}  // namespace
}  // namespace vellum
