#include "memtbl/rowlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "memtbltest.h"

namespace vellum::test {
namespace {

// The chunked list against a plain vector under random insertions, removals, moves and
// exchanges, on a table's own RowList (rows get their record IDs from the table).
class RowListTest : public ::testing::Test {
 protected:
  void ExpectSame(TTestMemTable& T, const std::vector<TMemoryRecord*>& Model) {
    TRowList& List = T.RowList();
    ASSERT_EQ(List.Count(), static_cast<int>(Model.size()));
    ASSERT_EQ(List.ToVector(), Model);
    for (size_t I = 0; I < Model.size(); I += 7) {
      ASSERT_EQ(List.At(static_cast<int>(I)), Model[I]);
      ASSERT_EQ(Model[I]->Position(), static_cast<int>(I));
      ASSERT_EQ(List.FindById(Model[I]->RecordId()), Model[I]);
    }
  }
};

TEST_F(RowListTest, FollowsAPlainVectorUnderRandomEdits) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  std::vector<TMemoryRecord*> Model;
  std::mt19937 Rng(7);
  for (int Step = 0; Step < 12000; ++Step) {
    const int N = static_cast<int>(Model.size());
    const unsigned Op = Rng() % 10;
    if (Op < 5 || N < 2) {
      const int Index = static_cast<int>(Rng() % static_cast<unsigned>(N + 1));
      TMemoryRecord* Row = T.InsertRow(Index);
      Model.insert(Model.begin() + std::min(Index, N), Row);
    } else if (Op < 7) {
      const int Index = static_cast<int>(Rng() % static_cast<unsigned>(N));
      const int32_t Id = Model[static_cast<size_t>(Index)]->RecordId();
      delete Model[static_cast<size_t>(Index)];
      Model.erase(Model.begin() + Index);
      EXPECT_EQ(T.RowList().FindById(Id), nullptr);
    } else if (Op < 9) {
      const int From = static_cast<int>(Rng() % static_cast<unsigned>(N));
      const int To = static_cast<int>(Rng() % static_cast<unsigned>(N));
      TMemoryRecord* Row = Model[static_cast<size_t>(From)];
      Row->MoveTo(To);
      Model.erase(Model.begin() + From);
      Model.insert(Model.begin() + To, Row);
    } else {
      const int A = static_cast<int>(Rng() % static_cast<unsigned>(N));
      const int B = static_cast<int>(Rng() % static_cast<unsigned>(N));
      T.RowList().Exchange(A, B);
      std::swap(Model[static_cast<size_t>(A)], Model[static_cast<size_t>(B)]);
    }
    if (Step % 500 == 0) ExpectSame(T, Model);
  }
  ExpectSame(T, Model);
}

// Rows arriving in order behind a few that came early are placed one after another at one
// moving place in front of those; now and then a row lands anywhere. Chunks fill at the place
// and split there, and the list must still be the plain vector.
TEST_F(RowListTest, RowsPlacedOneAfterAnotherInFrontOfEarlierRowsKeepTheirOrder) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  std::vector<TMemoryRecord*> Model;
  for (int I = 0; I < 40; ++I) Model.push_back(T.InsertRow(I));  // the early rows
  std::mt19937 Rng(11);
  int Place = 0;
  for (int Step = 0; Step < 6000; ++Step) {
    int Index = Place;
    if (Step % 97 == 0) {
      Index = static_cast<int>(Rng() % (Model.size() + 1));
      if (Index <= Place) ++Place;
    } else {
      ++Place;
    }
    Model.insert(Model.begin() + Index, T.InsertRow(Index));
    if (Step % 400 == 0) ExpectSame(T, Model);
  }
  ExpectSame(T, Model);
}

// The keyed lower bound against a count of the keys below, on chunks of every fill: a few
// rows, then many with repeated IDs posted in random order.
TEST_F(RowListTest, KeyedLowerBoundIsTheCountOfKeysBelow) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.SetIndexFieldNames("ID");
  T.Open();
  std::vector<int> Ids;
  std::mt19937 Rng(5);
  for (int Count : {20, 700, 5000}) {
    while (static_cast<int>(Ids.size()) < Count) {
      const int Id = static_cast<int>(Rng() % 1000);
      T.Append();
      T.FieldByName("ID")->SetAsInteger(Id);
      T.Post();
      Ids.push_back(Id);
    }
    for (int Key = -1; Key <= 1001; ++Key) {
      const auto Below = std::count_if(Ids.begin(), Ids.end(), [&](int Id) { return Id < Key; });
      ASSERT_EQ(T.RowList().LowerBoundByKey(Key), static_cast<int>(Below))
          << Count << " rows, key " << Key;
    }
  }
}

TEST_F(RowListTest, IndexOutsideTheListRaisesTheListError) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  T.AppendRow();
  struct TCase {
    int Index;
  } Cases[] = {{-1}, {1}, {1000}};
  for (const TCase& C : Cases) {
    EXPECT_THROW(T.RowList().At(C.Index), EListError) << C.Index;
    EXPECT_THROW(T.RowList().Remove(C.Index), EListError) << C.Index;
  }
  EXPECT_THROW(T.RowList().Insert(2, nullptr), EListError);
  try {
    T.Row(5);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (5)");
  }
}

TEST_F(RowListTest, CapacityReservesAndNeverReadsBelowTheCount) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  T.SetCapacity(5000);
  EXPECT_EQ(T.Capacity(), 5000);
  for (int I = 0; I < 10; ++I) T.AppendRow();
  T.SetCapacity(3);
  EXPECT_EQ(T.Capacity(), 10);
}

// Sorting ranges of every size over several chunks gives std::stable_sort's order, keeps the
// record-ID index, and leaves the rows outside the range where they were.
TEST_F(RowListTest, SortingARangeIsStableAndInPlace) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  std::vector<TMemoryRecord*> Model;
  std::mt19937 Rng(5);
  for (int I = 0; I < 5000; ++I) {
    const int Index = static_cast<int>(Rng() % static_cast<unsigned>(Model.size() + 1));
    Model.insert(Model.begin() + Index, T.InsertRow(Index));  // chunks of uneven sizes
  }
  // Few distinct keys, so that equal rows abound; a record ID tells them apart.
  auto Key = [](const TMemoryRecord* R) { return static_cast<uint32_t>(R->RecordId()) % 7; };
  auto Less = [&](const TMemoryRecord* A, const TMemoryRecord* B) { return Key(A) < Key(B); };
  struct TRange {
    int First, Last;
  } Ranges[] = {{0, 4999}, {10, 2500}, {1024, 2047}, {3000, 3000}, {4998, 4999}, {7, 6}};
  for (const TRange& R : Ranges) {
    T.RowList().Sort(R.First, R.Last, Less);
    if (R.Last >= R.First)
      std::stable_sort(Model.begin() + R.First, Model.begin() + R.Last + 1, Less);
    ExpectSame(T, Model);
  }
  EXPECT_THROW(T.RowList().Sort(-1, 3, Less), EListError);
  EXPECT_THROW(T.RowList().Sort(0, 5000, Less), EListError);
  // The list still takes insertions and removals after a sort.
  T.RowList().Sort(0, 4999, Less);
  std::stable_sort(Model.begin(), Model.end(), Less);
  Model.insert(Model.begin() + 17, T.InsertRow(17));
  delete Model[3000];
  Model.erase(Model.begin() + 3000);
  ExpectSame(T, Model);
}

TEST_F(RowListTest, RearrangingARangePutsItsRowsInTheOrderGiven) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.Open();
  std::vector<TMemoryRecord*> Model;
  std::mt19937 Rng(9);
  for (int I = 0; I < 5000; ++I) {
    const int Index = static_cast<int>(Rng() % static_cast<unsigned>(Model.size() + 1));
    Model.insert(Model.begin() + Index, T.InsertRow(Index));  // chunks of uneven sizes
  }
  // Keys from the record IDs, renewed for the rows in their new places.
  auto Key = [](const TMemoryRecord* R) { return R->RecordId() % 7; };
  T.RowList().SetKeyOf(Key);
  struct TRange {
    int First, Count;
  } Ranges[] = {{0, 5000}, {10, 2491}, {1024, 1024}, {3000, 1}, {4998, 2}};
  for (const TRange& R : Ranges) {
    std::vector<TMemoryRecord*> Order(Model.begin() + R.First, Model.begin() + R.First + R.Count);
    std::shuffle(Order.begin(), Order.end(), Rng);
    T.RowList().Rearrange(R.First, Order);
    std::copy(Order.begin(), Order.end(), Model.begin() + R.First);
    ExpectSame(T, Model);
  }
  std::stable_sort(Model.begin(), Model.end(),
                   [&](const TMemoryRecord* A, const TMemoryRecord* B) { return Key(A) < Key(B); });
  T.RowList().Rearrange(0, Model);
  ExpectSame(T, Model);
  for (int32_t K = 0; K <= 7; ++K)
    EXPECT_EQ(T.RowList().LowerBoundByKey(K),
              std::count_if(Model.begin(), Model.end(),
                            [&](const TMemoryRecord* R) { return Key(R) < K; }));
  EXPECT_THROW(T.RowList().Rearrange(-1, {Model[0]}), EListError);
  EXPECT_THROW(T.RowList().Rearrange(4999, {Model[0], Model[1]}), EListError);
}

}  // namespace
}  // namespace vellum::test
