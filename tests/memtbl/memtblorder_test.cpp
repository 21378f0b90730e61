// Index order, the row list's keys, record numbers and bookmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>

#include "db/datasource.h"
#include "memtbltest.h"
#include "rtl/localecompare.h"

namespace vellum::test {
namespace {

class MemOrderTest : public MemTableTest {};

struct TOrderCase {
  const char* Name;
  const char* IndexFieldNames;
  std::vector<std::optional<int>> Posted;
  std::vector<std::string> Expected;  // IDs in table order
};

class MemPostingOrderTest : public MemOrderTest,
                            public ::testing::WithParamInterface<TOrderCase> {};

TEST_P(MemPostingOrderTest, PostedRowsTakeTheirSortedPlace) {
  const TOrderCase& C = GetParam();
  auto T = MakeMsgTable(C.IndexFieldNames);
  PostAll(*T, C.Posted);
  EXPECT_EQ(Column(*T), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MemPostingOrderTest,
    ::testing::Values(
        TOrderCase{"Ascending", "ID", {5, 3, 9}, {"3", "5", "9"}},
        TOrderCase{"Descending", "ID DESC", {5, 3, 9}, {"9", "5", "3"}},
        TOrderCase{"DescendingLowerCase", "ID desc", {5, 3, 9}, {"9", "5", "3"}},
        TOrderCase{"TrailingSemicolon", "ID;", {5, 3, 9}, {"3", "5", "9"}},
        TOrderCase{"NullsFirst", "ID", {5, std::nullopt, 3}, {"null", "3", "5"}},
        TOrderCase{"NullsLastDescending", "ID DESC", {5, std::nullopt, 3}, {"5", "3", "null"}},
        TOrderCase{"Unordered", "", {5, 3, 9}, {"5", "3", "9"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MemOrderTest, ARowWithAnEqualKeyLandsBeforeTheOthers) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {2, 1, 2, 3, 2});
  EXPECT_EQ(Column(*T, "Message"), Strings({"#1", "#4", "#2", "#0", "#3"}));
}

TEST_F(MemOrderTest, RandomArrivalGivesTheSortedOrderWithLaterEqualsFirst) {
  for (const char* Index : {"ID", "ID DESC", "Group;ID"}) {
    auto T = MakeMsgTable(Index);
    std::mt19937 Rng(11);
    struct TRow {
      std::optional<int> Id;
      int Group, Arrival;
    };
    std::vector<TRow> Rows;
    for (int I = 0; I < 4000; ++I) {  // several chunks of the row list
      std::optional<int> Id;
      if (Rng() % 20 != 0) Id = static_cast<int>(Rng() % 900);
      Rows.push_back({Id, static_cast<int>(Rng() % 3), I});
      Post(*T, Id, "#" + std::to_string(I), Rows.back().Group);
    }
    // Expected: by key (nulls lowest), later arrivals first among equals; DESC reverses.
    const bool Desc = std::string(Index) == "ID DESC";
    const bool ByGroup = std::string(Index) == "Group;ID";
    auto Key = [&](const TRow& R) {
      return std::make_tuple(ByGroup ? R.Group : 0, R.Id.has_value(), R.Id.value_or(0));
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TRow& A, const TRow& B) {
      if (Key(A) != Key(B)) return Desc ? Key(B) < Key(A) : Key(A) < Key(B);
      return A.Arrival > B.Arrival;
    });
    std::vector<std::string> Expected;
    for (const TRow& R : Rows) Expected.push_back("#" + std::to_string(R.Arrival));
    EXPECT_EQ(Column(*T, "Message"), Expected) << Index;
  }
}

// With no row data handed out to write, the keys alone place rows and find them; nulls share
// their key with the extreme value next to them, and the rows must still tell them apart.
TEST_F(MemOrderTest, KeysAloneGiveTheRowsOrderAroundNullsAndExtremes) {
  for (const char* Index : {"ID", "ID DESC"}) {
    const bool Desc = std::string(Index) == "ID DESC";
    auto T = MakeMsgTable(Index);
    std::mt19937 Rng(3);
    const std::vector<std::optional<int>> Values = {
        std::nullopt, INT32_MIN, INT32_MIN + 1, -1, 0, 7, INT32_MAX - 1, INT32_MAX};
    std::vector<std::pair<std::optional<int>, int>> Rows;  // value, arrival
    for (int I = 0; I < 3000; ++I) {
      const std::optional<int> Id = Values[Rng() % Values.size()];
      Rows.emplace_back(Id, I);
      Post(*T, Id, "#" + std::to_string(I));
    }
    auto Key = [&](const std::optional<int>& Id) {
      // Nulls lowest; DESC reverses the whole order, nulls included.
      return std::make_pair(Id.has_value(), static_cast<int64_t>(Id.value_or(0)));
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const auto& A, const auto& B) {
      if (Key(A.first) != Key(B.first))
        return Desc ? Key(B.first) < Key(A.first) : Key(A.first) < Key(B.first);
      return A.second > B.second;  // a later arrival goes before its equals
    });
    std::vector<std::string> Expected;
    for (const auto& R : Rows) Expected.push_back("#" + std::to_string(R.second));
    ASSERT_EQ(Column(*T, "Message"), Expected) << Index;
    // Locate finds the first row holding each value, as a scan from the first row would.
    for (const std::optional<int>& Id : Values) {
      if (!Id) continue;
      const auto First =
          std::find_if(Rows.begin(), Rows.end(), [&](const auto& R) { return R.first == Id; });
      ASSERT_TRUE(T->Locate("ID", *Id, 0)) << Index << " " << *Id;
      EXPECT_EQ(T->RecNo(), First - Rows.begin() + 1) << Index << " " << *Id;
      EXPECT_EQ(T->FindRecNo(T->FieldByName("ID"), *Id), First - Rows.begin() + 1)
          << Index << " " << *Id;
    }
  }
}

// The row list keeps a copy of each row's leading integer key; a row whose data is changed
// behind the table's back leaves that copy stale, and the answers must still be the rows'.
TEST_F(MemOrderTest, PlacesAndLocatesFollowTheRowsNotStaleKeys) {
  for (const char* Index : {"ID", "ID;Group", "ID DESC"}) {
    auto T = MakeMsgTable(Index);
    PostAll(*T, {10, 20, 30, 40});
    const bool Desc = std::string(Index) == "ID DESC";
    // 20 becomes 25 in place: still in order, but its key copy says 20.
    TMemoryRecord* Row = T->Row(Desc ? 2 : 1);
    uint8_t* Slot = T->FieldSlot(T->WideData(Row), T->FieldByName("ID"));
    const int32_t NewId = 25;
    std::memcpy(Slot + 1, &NewId, 4);
    Post(*T, 24);
    EXPECT_EQ(Column(*T), Desc ? Strings({"40", "30", "25", "24", "10"})
                               : Strings({"10", "24", "25", "30", "40"}))
        << Index;
    T->First();
    EXPECT_TRUE(T->Locate("ID", 25, 0)) << Index;
    EXPECT_EQ(CurrentId(*T), 25) << Index;
    EXPECT_TRUE(T->Locate("ID", 40, 0)) << Index;
    EXPECT_FALSE(T->Locate("ID", 20, 0)) << Index;
  }
}

// Rows placed by position (AppendRow, InsertRow, MoveTo) need not follow the order; a post
// then takes the place the binary search over the rows as they stand gives.
TEST_F(MemOrderTest, AfterRowsPlacedByPositionAPostTakesTheBinarySearchPlace) {
  auto Less = [](const std::string& A, const std::string& B) {
    if (A == "null" || B == "null") return A == "null" && B != "null";
    return std::stoi(A) < std::stoi(B);
  };
  auto BinarySearchPlace = [&](const std::vector<std::string>& Ids, const std::string& New) {
    int Low = 0, High = static_cast<int>(Ids.size()) - 1;
    while (Low <= High) {
      const int Mid = (Low + High) / 2;
      if (Less(Ids[static_cast<size_t>(Mid)], New))
        Low = Mid + 1;
      else
        High = Mid - 1;
    }
    return Low;
  };
  auto SetId = [](TTestMemTable& T, TMemoryRecord* Row, int Id) {
    uint8_t* Slot = T.FieldSlot(T.WideData(Row), T.FieldByName("ID"));
    Slot[0] = 1;
    std::memcpy(Slot + 1, &Id, 4);
  };
  std::mt19937 Rng(5);
  for (int Round = 0; Round < 3; ++Round) {
    auto T = MakeMsgTable("ID");
    PostAll(*T, {10, 20, 30, 40, 50});
    if (Round == 0) T->AppendRow();                  // a null ID after the others
    if (Round == 1) SetId(*T, T->InsertRow(0), 45);  // a high ID first
    if (Round == 2) T->Row(4)->MoveTo(1);            // 10 50 20 30 40
    std::vector<std::string> Model = Column(*T);
    for (int I = 0; I < 40; ++I) {
      const int Id = static_cast<int>(Rng() % 60);
      Model.insert(Model.begin() + BinarySearchPlace(Model, std::to_string(Id)),
                   std::to_string(Id));
      Post(*T, Id);
      ASSERT_EQ(Column(*T), Model) << "round " << Round << ", post " << I;
    }
    // Locate finds the first row in table order, as a scan does.
    for (int Id = 0; Id < 60; ++Id) {
      const auto It = std::find(Model.begin(), Model.end(), std::to_string(Id));
      ASSERT_EQ(T->Locate("ID", Id, 0), It != Model.end()) << Id;
      if (It != Model.end()) {
        EXPECT_EQ(T->RecNo(), It - Model.begin() + 1) << Id;
      }
    }
    // Sorting every row makes the order known again.
    T->SetIndexFieldNames("");
    T->SetIndexFieldNames("ID");
    std::stable_sort(Model.begin(), Model.end(), Less);
    EXPECT_EQ(Column(*T), Model);
    Post(*T, 55);
    EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 55);
    EXPECT_EQ(T->RecNo(), BinarySearchPlace(Model, "55") + 1);
  }
}

// Regression: after a write through a row's data the table still trusted its order and
// binary-searched, so Locate missed the changed row.
TEST_F(MemOrderTest, AKeyWrittenThroughARowsDataIsStillFound) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {1, 2, 3, 4, 5});
  uint8_t* Slot = T->FieldSlot(T->WideRow(4), T->FieldByName("ID"));
  const int32_t Zero = 0;
  std::memcpy(Slot + 1, &Zero, sizeof Zero);  // the last row now holds the smallest key
  T->First();
  EXPECT_TRUE(T->Locate("ID", 0, 0));
  EXPECT_EQ(CurrentId(*T), 0);
  EXPECT_EQ(T->RecNo(), 5);
  EXPECT_EQ(T->FindRecNo(T->FieldByName("ID"), 0), 5);
  EXPECT_EQ(VarToStr(T->Lookup("ID", 0, "Message")), "#4");
}

TEST_F(MemOrderTest, AnEditMovesItsRowOnlyWhenItBreaksTheOrder) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {1, 3, 5, 7});
  T->SetRecNo(2);  // ID 3
  const int32_t Id = T->Row(1)->RecordId();
  T->Edit();
  T->FieldByName("ID")->SetAsInteger(4);  // still between 1 and 5
  T->Post();
  EXPECT_EQ(Column(*T), Strings({"1", "4", "5", "7"}));
  EXPECT_EQ(T->Row(1)->RecordId(), Id);
  T->Edit();
  T->FieldByName("ID")->SetAsInteger(7);  // equal to the last: goes before it
  T->Post();
  EXPECT_EQ(Column(*T, "Message"), Strings({"#0", "#2", "#1", "#3"}));
  EXPECT_EQ(T->RecNo(), 3);
  EXPECT_EQ(T->Row(2)->RecordId(), Id);  // the same row, same record ID
}

TEST_F(MemOrderTest, ChangingTheOrderOnAnOpenTableSortsStablyAndTheCursorFollowsItsRow) {
  auto T = MakeMsgTable("");
  std::mt19937 Rng(3);
  for (int I = 0; I < 700; ++I)
    Post(*T, static_cast<int>(Rng() % 100), "#" + std::to_string(I), static_cast<int>(Rng() % 5));
  T->SetRecNo(10);
  const std::string Shown = T->FieldByName("Message")->AsString();
  T->SetIndexFieldNames("Group;ID");
  EXPECT_EQ(T->FieldByName("Message")->AsString(), Shown);
  EXPECT_EQ(T->Row(T->CursorIndex())->RecordId(), T->Row(T->RecNo() - 1)->RecordId());
  Variant AtCursor;
  T->GetRecordValue(T->CursorIndex() + 1, "Message", AtCursor);
  EXPECT_EQ(VarToStr(AtCursor), Shown);
  std::vector<std::tuple<int, int, int>> Keys;  // group, ID, arrival: stable means all sorted
  for (int R = 1; R <= T->RowCount(); ++R) {
    Variant G, I, M;
    T->GetRecordValue(R, "Group", G);
    T->GetRecordValue(R, "ID", I);
    T->GetRecordValue(R, "Message", M);
    Keys.emplace_back(VarToInt(G), VarToInt(I), std::stoi(VarToStr(M).substr(1)));
  }
  EXPECT_TRUE(std::is_sorted(Keys.begin(), Keys.end()));
  EXPECT_TRUE(T->GetIsIndexField(T->FieldByName("Group")));
  EXPECT_FALSE(T->GetIsIndexField(T->FieldByName("Message")));
  // An empty text keeps the order and stops keeping it.
  const auto Before = Column(*T, "ID");
  T->SetIndexFieldNames("  ");
  EXPECT_EQ(Column(*T, "ID"), Before);
  EXPECT_FALSE(T->HasIndexFields());
  T->Last();
  Post(*T, -1);
  EXPECT_EQ(Column(*T, "ID").back(), "-1");
}

// Regression: after the order changed on an open table the cursor kept its index while the
// active buffer still showed the row the user saw, so the operations that followed acted on
// another row: Delete removed it, Cancel showed it, Locate of the shown row did not move, Next
// skipped rows.
TEST_F(MemOrderTest, AfterTheOrderChangesEveryOperationActsOnTheRowShown) {
  auto Make = [this] {
    auto T = MakeMsgTable("");
    for (int Id = 1; Id <= 5; ++Id) Post(*T, Id, "row " + std::to_string(Id));
    T->First();
    T->SetIndexFieldNames("ID DESC");
    return T;
  };
  {
    auto T = Make();
    EXPECT_EQ(CurrentId(*T), 1);
    EXPECT_EQ(T->RecNo(), 5);
    T->Delete();
    EXPECT_EQ(Column(*T), Strings({"5", "4", "3", "2"}));
  }
  {
    auto T = Make();
    T->Edit();
    T->FieldByName("Message")->SetAsString("changed");
    T->Cancel();
    EXPECT_EQ(CurrentId(*T), 1);
    EXPECT_EQ(T->FieldByName("Message")->AsString(), "row 1");
  }
  {
    auto T = Make();
    EXPECT_TRUE(T->Locate("ID", 1, 0));
    T->Delete();
    EXPECT_EQ(Column(*T), Strings({"5", "4", "3", "2"}));
  }
  {
    auto T = Make();
    T->First();
    std::vector<std::string> Walked;
    for (; !T->Eof(); T->Next()) Walked.push_back(std::to_string(CurrentId(*T)));
    EXPECT_EQ(Walked, Strings({"5", "4", "3", "2", "1"}));
  }
  {
    // A grid hears a dataset change and its window of rows shows the new order; a pending edit
    // is posted first.
    auto T = MakeMsgTable("");
    for (int Id = 1; Id <= 5; ++Id) Post(*T, Id);
    TDataSource Source;
    Source.SetDataSet(T.get());
    TCountingLink Link;
    Link.SetBufferCount(3);
    Link.SetDataSource(&Source);
    T->SetRecNo(2);
    T->Edit();
    T->FieldByName("Group")->SetAsInteger(7);
    const int Before = Link.Changes;
    T->SetIndexFieldNames("ID DESC");
    EXPECT_GT(Link.Changes, Before);
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(CurrentId(*T), 2);
    EXPECT_EQ(T->FieldByName("Group")->AsInteger(), 7);
    std::vector<std::string> Window;
    for (int I = 0; I < T->WindowRecordCount(); ++I) {
      const int Saved = T->SetActiveRecord(I);
      Window.push_back(std::to_string(CurrentId(*T)));
      T->SetActiveRecord(Saved);
    }
    EXPECT_EQ(Window, Strings({"3", "2", "1"}));  // row 2 stays second in the window
    Link.SetDataSource(nullptr);
  }
}

// Regression: InsertRecord and AppendRecord on an ordered table sorted every row, each call,
// with an unstable sort that reordered rows already sharing a key.
TEST_F(MemOrderTest, RowsAddedWithValuesTakeTheirPlaceAndLeaveTheOthersInTheirs) {
  auto T = MakeMsgTable("Group");
  for (int Id = 1; Id <= 12; ++Id) Post(*T, Id, "", Id % 3);
  const std::vector<std::string> Before = Column(*T);
  T->SetRecNo(4);
  T->InsertRecord({100, 1});
  T->AppendRecord({200, 0});
  T->AppendRecord({300, 2});
  std::vector<std::string> Expected = Before;
  // Each new row goes before the rows of its group.
  Expected.insert(Expected.begin() + 4, "100");
  Expected.insert(Expected.begin(), "200");
  Expected.insert(Expected.begin() + 10, "300");
  EXPECT_EQ(Column(*T), Expected);
  EXPECT_EQ(CurrentId(*T), 300);
  EXPECT_EQ(T->RecNo(), 11);
}

TEST_F(MemOrderTest, UnknownOrUnusableIndexFields) {
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("ID");
  T->CreateField<TIntegerField>("Group");
  TField* Calc = T->CreateField<TIntegerField>("Twice", fkCalculated);
  Calc->SetDisplayLabel("Дважды");
  T->Open();
  for (int Id : {3, 1, 2}) T->AppendRecord({Id});

  // An unknown name after a good one: the good one stays, nothing is sorted.
  try {
    T->SetIndexFieldNames("Group;Nope");
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Field 'Nope' not found");
  }
  EXPECT_EQ(T->IndexFieldNames(), "Group;Nope");
  ASSERT_EQ(T->IndexFields().size(), 1u);
  EXPECT_EQ(T->IndexFields()[0], T->FieldByName("Group"));
  EXPECT_EQ(Column(*T), Strings({"3", "1", "2"}));

  try {
    T->SetIndexFieldNames("ID;Twice");
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Поле Дважды не должно быть вычисляемым");
  }
  EXPECT_EQ(T->IndexFields().size(), 1u);

  // A text that starts with a semicolon names an empty field; with no index field accepted,
  // every row compares equal and a posted row goes first.
  EXPECT_THROW(T->SetIndexFieldNames(";ID"), EDatabaseError);
  EXPECT_TRUE(T->HasIndexFields());
  EXPECT_TRUE(T->IndexFields().empty());
  T->Append();
  T->FieldByName("ID")->SetAsInteger(9);
  T->Post();
  EXPECT_EQ(Column(*T), Strings({"9", "3", "1", "2"}));
  // A row added with values goes before its equals, as a posted one; the others stay.
  T->AppendRecord({4});
  EXPECT_EQ(Column(*T), Strings({"4", "9", "3", "1", "2"}));

  // At open the same errors make the open fail.
  T->Close();
  T->SetIndexFieldNames("Nope");
  EXPECT_THROW(T->Open(), EDatabaseError);
  EXPECT_FALSE(T->Active());
}

TEST_F(MemOrderTest, CaseOfTextKeysIsIgnoredOnceOpenedWithAnOrder) {
  auto T = MakeMsgTable("Message");
  EXPECT_TRUE(T->IndexCaseInsensitive());
  Post(*T, 1, "beta");
  Post(*T, 2, "Alpha");
  Post(*T, 3, "alpha");
  Post(*T, 4, "Gamma");
  EXPECT_EQ(Column(*T, "ID"), Strings({"3", "2", "1", "4"}));
  auto U = MakeMsgTable("");
  EXPECT_FALSE(U->IndexCaseInsensitive());
}

// ------------------------------------------------------------------------------ record numbers

TEST_F(MemOrderTest, RecordNumbersAtTheEdges) {
  auto T = MakeMsgTable("ID");
  EXPECT_EQ(T->RecNo(), 0);
  EXPECT_EQ(T->RecordCount(), 0);
  PostAll(*T, {10, 20, 30});
  EXPECT_EQ(T->RecordCount(), 3);
  EXPECT_TRUE(T->IsSequenced());
  T->SetRecNo(2);
  EXPECT_EQ(CurrentId(*T), 20);
  TEventLog Log;
  Log.Attach(*T);
  for (int Bad : {0, 4, -1}) {
    T->SetRecNo(Bad);
    EXPECT_EQ(T->RecNo(), 2) << Bad;
  }
  T->SetRecNo(3);
  EXPECT_EQ(CurrentId(*T), 30);
  EXPECT_EQ(Log.BeforeScroll + Log.AfterScroll, 0);
  T->First();
  EXPECT_EQ(T->RecNo(), 1);
  T->Close();
  EXPECT_THROW(T->RecNo(), EDatabaseError);
}

TEST_F(MemOrderTest, SetRecNoPostsAPendingEditFirst) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {1, 2, 3});
  T->SetRecNo(1);
  T->Edit();
  T->FieldByName("Group")->SetAsInteger(5);
  T->SetRecNo(3);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(Column(*T, "Group"), Strings({"5", "0", "0"}));
  EXPECT_EQ(CurrentId(*T), 3);
}

TEST_F(MemOrderTest, WithEveryRowHiddenTheRecordNumberIsOne) {
  THidingTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TIntegerField>("Group");
  T.SetIndexFieldNames("ID");
  T.Hiding = false;
  T.Open();
  T.AppendRecord({1, 1});
  T.AppendRecord({2, 3});
  T.Hiding = true;
  T.Resync(0);  // nothing current, next or prior: the cursor ends before the first row
  EXPECT_TRUE(T.IsEmpty());
  EXPECT_EQ(T.CursorIndex(), -1);
  EXPECT_EQ(T.RecNo(), 1);
  EXPECT_FALSE(T.Locate("ID", 2, 0));  // hidden rows are not found, by index or by scan
  EXPECT_FALSE(T.Locate("ID", 2.0, 0));
}

TEST_F(MemOrderTest, GoingToTheBookmarkOfAHiddenRowStaysPut) {
  THidingTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TIntegerField>("Group");
  T.Hiding = false;
  T.Open();
  T.AppendRecord({1, 0});
  T.AppendRecord({2, 1});
  T.AppendRecord({3, 0});
  T.SetRecNo(2);
  const TBookmarkStr Hidden = T.GetBookmarkStr();
  T.Hiding = true;
  T.First();
  T.Next();
  ASSERT_EQ(CurrentId(T), 3);
  T.GotoBookmark(Hidden);
  EXPECT_EQ(CurrentId(T), 3);
  EXPECT_TRUE(T.Locate("ID", 1, 0));
  EXPECT_FALSE(T.Locate("ID", 2, 0));
  EXPECT_EQ(CurrentId(T), 1);
}

// ------------------------------------------------------------------------------ bookmarks

TEST_F(MemOrderTest, BookmarksFollowRowsAndOutliveDeletedOnes) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {30, 10, 20});
  T->SetRecNo(3);  // ID 30, entered first
  const TBookmarkStr First = T->GetBookmarkStr();
  T->SetRecNo(1);  // ID 10, entered second
  const TBookmarkStr Second = T->GetBookmarkStr();
  EXPECT_EQ(T->CompareBookmarks(First, Second), -1);  // entry order, not table order
  EXPECT_EQ(T->CompareBookmarks(Second, First), 1);
  EXPECT_EQ(T->CompareBookmarks(First, First), 0);
  EXPECT_EQ(T->CompareBookmarks("", First), -1);
  EXPECT_EQ(T->CompareBookmarks("", ""), 0);
  T->GotoBookmark(First);
  EXPECT_EQ(CurrentId(*T), 30);

  T->Delete();  // the row of First
  T->SetRecNo(2);
  EXPECT_TRUE(T->BookmarkValid(First));
  T->GotoBookmark(First);
  EXPECT_EQ(CurrentId(*T), 20);  // stays where it was
  EXPECT_FALSE(T->BookmarkValid(""));
  int32_t Future = T->LastRecordId() + 1;
  EXPECT_FALSE(T->BookmarkValid(TBookmarkStr(reinterpret_cast<const char*>(&Future), 4)));
  T->Close();
  EXPECT_FALSE(T->BookmarkValid(Second));
}

}  // namespace
}  // namespace vellum::test

namespace vellum::test {
namespace {

// With arrival ties, rows the index fields find equal follow their record IDs (reversed when
// descending), whatever order they had and however they arrived; with no index fields the rows
// follow their record IDs alone. Checked against the rows sorted by the fields' values (texts
// ignoring case, nulls first) and then the record ID, after the order is set, after rows are
// posted and edited, and after the ties are switched off again (the rows stay, a sort is stable).
TEST_F(MemOrderTest, ArrivalTiesOrderEqualRowsByTheirRecordIds) {
  struct TCase {
    const char* Index;
    const char* Field;  // the one index field, or nullptr
    bool Descending;
  };
  const TCase Cases[] = {{"Message", "Message", false},
                         {"Message DESC", "Message", true},
                         {"ID", "ID", false},
                         {"Group DESC", "Group", true},
                         {"", nullptr, false}};
  const char* Texts[] = {"b", "B", "a", "", "c", "A", "b"};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    auto T = MakeMsgTable("Color");  // neither the arrival nor the one asked for
    std::mt19937 Rng(3);
    for (int I = 0; I < 60; ++I)
      Post(*T, static_cast<int>(Rng() % 5), Texts[Rng() % 7], static_cast<int>(Rng() % 3));
    auto Expect = [&] {
      struct TRow {
        int32_t RecordId;
        Variant Value;
      };
      std::vector<TRow> Rows;
      for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo) {
        Variant V;
        if (C.Field) T->GetRecordValue(RecNo, C.Field, V);
        Rows.push_back({T->GetRecordId(RecNo), V});
      }
      std::vector<int32_t> Expected;
      for (const TRow& R : Rows) Expected.push_back(R.RecordId);
      std::sort(Expected.begin(), Expected.end(), [&](int32_t A, int32_t B) {
        auto Of = [&](int32_t Id) {
          return std::find_if(Rows.begin(), Rows.end(),
                              [Id](const TRow& R) { return R.RecordId == Id; })
              ->Value;
        };
        const Variant VA = Of(A), VB = Of(B);
        int R = 0;
        if (!C.Field)
          R = 0;
        else if (VarIsNull(VA) || VarIsNull(VB))
          R = VarIsNull(VB) - VarIsNull(VA);
        else if (VarIsStr(VA))
          R = AnsiCompareText(VarToStr(VA), VarToStr(VB));
        else
          R = (VarToInt(VA) > VarToInt(VB)) - (VarToInt(VA) < VarToInt(VB));
        if (R == 0) R = (A > B) - (A < B);
        return C.Descending ? R > 0 : R < 0;
      });
      std::vector<int32_t> Actual;
      for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo) Actual.push_back(T->GetRecordId(RecNo));
      EXPECT_EQ(Actual, Expected);
    };
    T->SetIndexArrivalTies(true);
    T->SetIndexFieldNames(C.Index);
    EXPECT_TRUE(T->IndexArrivalTies());
    Expect();
    // Rows posted and edited one at a time take their places among their equals by arrival.
    for (int I = 0; I < 20; ++I) {
      Post(*T, static_cast<int>(Rng() % 5), Texts[Rng() % 7], static_cast<int>(Rng() % 3));
      T->SetRecNo(static_cast<int>(Rng() % static_cast<uint32_t>(T->RowCount())) + 1);
      T->Edit();
      T->FieldByName("Message")->SetAsString(Texts[Rng() % 7]);
      T->FieldByName("ID")->SetAsInteger(static_cast<int>(Rng() % 5));
      T->Post();
    }
    Expect();
    // The ties off: the rows stay as they are.
    const std::vector<std::string> Before = Column(*T, "Message");
    T->SetIndexArrivalTies(false);
    EXPECT_EQ(Column(*T, "Message"), Before);
  }
}

// Switching the ties on sorts an open table at once, and the cursor stays on its row.
TEST_F(MemOrderTest, ArrivalTiesSortAnOpenTableAndTheCursorStays) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {2, 1, 2, 1, 2});  // the ID order shows later equals first: #3 #1 #4 #2 #0
  EXPECT_EQ(Column(*T, "Message"), Strings({"#3", "#1", "#4", "#2", "#0"}));
  T->SetRecNo(4);
  T->SetIndexArrivalTies(true);
  EXPECT_EQ(Column(*T, "Message"), Strings({"#1", "#3", "#0", "#2", "#4"}));
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "#2");
  EXPECT_EQ(T->RecNo(), 4);
  T->SetIndexFieldNames("");  // arrival alone
  EXPECT_EQ(Column(*T, "Message"), Strings({"#0", "#1", "#2", "#3", "#4"}));
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "#2");
  EXPECT_EQ(T->RecNo(), 3);
}

}  // namespace
}  // namespace vellum::test
