// The rows' order (TRowOrder) as every path that places rows follows it: one table of cases,
// each row set by a post, by an append in place, or placed without an index and then sorted.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "memtbltest.h"

namespace vellum::test {
namespace {

// A row's key values: nullopt leaves the field null, "" sets an empty text.
struct TKeyRow {
  std::optional<int> Id;
  std::optional<std::string> Message = std::nullopt;
};

struct TRowOrderCase {
  const char* Name;
  const char* IndexFieldNames;
  std::vector<TKeyRow> Rows;
  // Arrival numbers in table order: rows placed one at a time (each before its equals), and
  // rows placed in arrival order and then sorted (equals keep arrival order).
  std::vector<int> Placed, Sorted;
};

constexpr std::nullopt_t Null = std::nullopt;

// A text set to "" reads as null everywhere, and sorts as one: among the nulls, in the order
// of arrival there.
const TRowOrderCase Cases[] = {
    {"EqualKeys", "ID", {{2}, {1}, {2}, {3}, {2}}, {1, 4, 2, 0, 3}, {1, 0, 2, 4, 3}},
    {"NullsFirst", "ID", {{5}, {Null}, {3}, {Null}}, {3, 1, 2, 0}, {1, 3, 2, 0}},
    {"NullsLastDescending", "ID DESC", {{5}, {Null}, {3}, {Null}}, {0, 2, 3, 1}, {0, 2, 1, 3}},
    {"ExtremesBesideNulls",
     "ID",
     {{INT32_MIN}, {Null}, {INT32_MAX - 1}, {INT32_MIN}},
     {1, 3, 0, 2},
     {1, 0, 3, 2}},
    {"ExtremesBesideNullsDescending",
     "ID DESC",
     {{INT32_MAX - 1}, {Null}, {INT32_MIN}, {INT32_MAX - 1}},
     {3, 0, 2, 1},
     {0, 3, 2, 1}},
    {"EmptyTextsAreNulls",
     "Message",
     {{1, "b"}, {2, Null}, {3, ""}, {4, "a"}, {5, ""}, {6, Null}},
     {5, 4, 2, 1, 3, 0},
     {1, 2, 4, 5, 3, 0}},
    {"EmptyTextsAreNullsDescending",
     "Message DESC",
     {{1, "b"}, {2, Null}, {3, ""}, {4, "a"}, {5, ""}, {6, Null}},
     {0, 3, 5, 4, 2, 1},
     {0, 3, 1, 2, 4, 5}},
    {"CaseInsensitive",
     "Message",
     {{1, "beta"}, {2, "Alpha"}, {3, "alpha"}, {4, "Gamma"}, {5, "ALPHA"}},
     {4, 2, 1, 0, 3},
     {1, 2, 4, 0, 3}},
    {"TextThenInteger",
     "Message;ID",
     {{2, "x"}, {1, "x"}, {5, Null}, {4, ""}, {2, "x"}},
     {3, 2, 1, 4, 0},
     {3, 2, 1, 0, 4}},
};

class RowOrderTest : public MemTableTest, public ::testing::WithParamInterface<TRowOrderCase> {
 protected:
  // The index is given before the table opens: text keys compare without case.
  std::unique_ptr<TTestMemTable> MakeTable() { return MakeMsgTable(GetParam().IndexFieldNames); }

  // Writes the key values of Row and its arrival number (as Group) into the fields.
  static void Write(TMemTable& T, const TKeyRow& Row, int Arrival) {
    if (Row.Id) T.FieldByName("ID")->SetAsInteger(*Row.Id);
    if (Row.Message) T.FieldByName("Message")->SetAsString(*Row.Message);
    T.FieldByName("Group")->SetAsInteger(Arrival);
  }

  static std::vector<int> Arrivals(TMemTable& T) {
    std::vector<int> Result;
    for (const std::string& Group : Column(T, "Group")) Result.push_back(std::stoi(Group));
    return Result;
  }

  // What every order must hold: each row compares no greater than the next, and a search for an
  // ID finds the first row holding it, as a scan from the first row would.
  static void ExpectConsistent(TTestMemTable& T, const std::string& Path) {
    TRowList& Rows = T.RowList();
    for (int I = 0; I + 1 < Rows.Count(); ++I)
      EXPECT_LE(T.CompareRows(Rows.At(I), Rows.At(I + 1)), 0) << Path << " at " << I;
    const std::vector<std::string> Ids = Column(T);
    TField* Id = T.FieldByName("ID");
    for (size_t I = 0; I < Ids.size(); ++I) {
      if (Ids[I] == "null" || (I > 0 && Ids[I - 1] == Ids[I])) continue;
      const int First = static_cast<int>(std::find(Ids.begin(), Ids.end(), Ids[I]) - Ids.begin());
      EXPECT_EQ(T.FindRecNo(Id, std::stoi(Ids[I])), First + 1) << Path << " ID " << Ids[I];
      // Locate keeps a current row that matches: it starts from the first row.
      T.First();
      EXPECT_TRUE(T.Locate("ID", std::stoi(Ids[I]), 0)) << Path << " ID " << Ids[I];
      EXPECT_EQ(T.RecNo(), First + 1) << Path << " ID " << Ids[I];
    }
  }
};

TEST_P(RowOrderTest, PostedRowsTakeTheirPlaceBeforeTheirEquals) {
  auto T = MakeTable();
  int Arrival = 0;
  for (const TKeyRow& Row : GetParam().Rows) {
    T->Append();
    Write(*T, Row, Arrival++);
    T->Post();
  }
  EXPECT_EQ(Arrivals(*T), GetParam().Placed);
  ExpectConsistent(*T, "post");
}

TEST_P(RowOrderTest, RowsAppendedInPlaceTakeThePlaceAPostGivesThem) {
  auto T = MakeTable();
  int Arrival = 0;
  for (const TKeyRow& Row : GetParam().Rows) T->AppendInPlace([&] { Write(*T, Row, Arrival++); });
  EXPECT_EQ(Arrivals(*T), GetParam().Placed);
  ExpectConsistent(*T, "append in place");
}

TEST_P(RowOrderTest, SortingKeepsEqualRowsInTheirOrder) {
  auto T = MakeTable();
  T->SetIndexFieldNames("");  // rows stay where they are put, in arrival order
  int Arrival = 0;
  for (const TKeyRow& Row : GetParam().Rows) {
    T->Append();
    Write(*T, Row, Arrival++);
    T->Post();
  }
  T->SetIndexFieldNames(GetParam().IndexFieldNames);
  EXPECT_EQ(Arrivals(*T), GetParam().Sorted);
  ExpectConsistent(*T, "sort");
}

class RowOrderEditTest : public RowOrderTest {};

TEST_F(RowOrderEditTest, AnEditThatBreaksTheOrderMovesItsRowBeforeItsEquals) {
  // Every row arrives all null, before every other row in ascending order, and then gets its
  // keys in place: an edit that breaks the order moves the row before the rows now equal to it,
  // and one that does not leaves it first. (In descending order the nulls come last, where an
  // edited row equal to the one before it stays after it, as an edit's post leaves it: those
  // cases are left out.)
  for (const TRowOrderCase& C : Cases) {
    if (std::string(C.IndexFieldNames).ends_with("DESC")) continue;
    auto T = MakeMsgTable(C.IndexFieldNames);
    int Arrival = 0;
    for (const TKeyRow& Row : C.Rows) {
      const int32_t Id = T->AppendInPlace([] {});
      ASSERT_EQ(T->RecNoOfRecordId(Id), 1) << C.Name;
      T->EditInPlace(1, [&] { Write(*T, Row, Arrival++); });
    }
    EXPECT_EQ(Arrivals(*T), C.Placed) << C.Name;
    ExpectConsistent(*T, std::string("edit in place, ") + C.Name);
  }
}

TEST_F(RowOrderEditTest, SortingByTextKeysGivesTheOrderOfTheRowComparison) {
  // Random texts with many equal ignoring case, empty ones, nulls, accents of the code page and
  // long common beginnings, over several chunks of the row list: the sort, which orders by
  // collation keys made once for each row, against a stable sort by the rows' own comparison.
  std::mt19937 Random(3);
  const char* Words[] = {
      "alpha", "Alpha", "ALPHA", "\xE9t\xE9", "\xC9T\xC9",        "ete", "b", "B-",
      "",      "a\x01", "10",    "9",         "The castle siege "};
  const std::pair<const char*, bool> Orders[] = {
      {"Message", false},     {"Message", true},    {"Message DESC", false},
      {"Message DESC", true}, {"Message;ID", true}, {"Message;ID DESC", true}};
  for (const auto& [Fields, ArrivalTies] : Orders) {
    auto T = MakeMsgTable("");
    for (int I = 0; I < 3000; ++I) {
      T->Append();
      T->FieldByName("ID")->SetAsInteger(static_cast<int>(Random() % 5));
      T->FieldByName("Group")->SetAsInteger(I);
      if (Random() % 10 != 0) {
        std::string Text;
        for (unsigned N = Random() % 3; N > 0; --N) Text += Words[Random() % std::size(Words)];
        T->FieldByName("Message")->SetAsString(Text);
      }
      T->Post();
    }
    std::vector<TMemoryRecord*> Expected = T->RowList().ToVector();
    T->SetIndexOrder(Fields, ArrivalTies);
    std::stable_sort(
        Expected.begin(), Expected.end(),
        [&](const TMemoryRecord* A, const TMemoryRecord* B) { return T->CompareRows(A, B) < 0; });
    EXPECT_EQ(T->RowList().ToVector(), Expected) << Fields << " ties " << ArrivalTies;
    ExpectConsistent(*T, Fields);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowOrderTest, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace vellum::test
