// Locate and Lookup: the first matching row in table order, by scan or by the index, with
// the events and cursor moves of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "db/datasource.h"
#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemLocateTest : public MemTableTest {};

TEST_F(MemLocateTest, LocateEventsAndCursor) {
  auto T = MakeMsgTable("ID");
  TEventLog Log;
  Log.Attach(*T);
  TDataSource Source;
  TCountingLink Link;
  Link.SetDataSource(&Source);
  Source.SetDataSet(T.get());

  // Empty: not found, only BeforeScroll.
  EXPECT_FALSE(T->Locate("ID", 1, 0));
  EXPECT_EQ(Log.BeforeScroll, 1);
  EXPECT_EQ(Log.AfterScroll, 0);

  PostAll(*T, {1, 2, 3, 4});
  T->SetRecNo(2);
  Log = {};
  Log.Attach(*T);
  Link.Changes = 0;
  // The current row matches: found without moving, still announced.
  EXPECT_TRUE(T->Locate("ID", 2, 0));
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_EQ(Log.BeforeScroll, 1);
  EXPECT_EQ(Log.AfterScroll, 1);
  EXPECT_GE(Link.Changes, 1);

  EXPECT_TRUE(T->Locate("ID", 4, 0));
  EXPECT_EQ(T->RecNo(), 4);
  EXPECT_EQ(Log.BeforeScroll, 2);
  EXPECT_EQ(Log.AfterScroll, 2);

  // No match: the cursor stays on its row, no AfterScroll.
  EXPECT_FALSE(T->Locate("ID", 99, 0));
  EXPECT_EQ(T->RecNo(), 4);
  EXPECT_EQ(Log.AfterScroll, 2);

  // An unknown key field fails before anything moves.
  EXPECT_THROW(T->Locate("Nope", 1, 0), EDatabaseError);
  EXPECT_EQ(T->RecNo(), 4);
  Source.SetDataSet(nullptr);
}

TEST_F(MemLocateTest, LocatePostsAPendingEditFirst) {
  auto T = MakeMsgTable("ID");
  PostAll(*T, {1, 2});
  T->Edit();
  T->FieldByName("Group")->SetAsInteger(8);
  EXPECT_TRUE(T->Locate("ID", 1, 0));
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(Column(*T, "Group"), Strings({"0", "8"}));
}

struct TMatchCase {
  const char* Name;
  const char* Fields;
  Variant Key;
  TLocateOptions Options;
  int ExpectedId;  // 0: not found
};

class MemLocateMatchTest : public MemLocateTest,
                           public ::testing::WithParamInterface<TMatchCase> {};

TEST_P(MemLocateMatchTest, FindsTheFirstMatchingRow) {
  const TMatchCase& C = GetParam();
  auto T = MakeMsgTable("");
  Post(*T, 5, "Other", 1);
  Post(*T, 7, "Hello", 2);
  Post(*T, 8, "hello world", 2);
  Post(*T, 7, "Second seven", 3);
  T->First();  // row 5 matches none of the keys below
  EXPECT_EQ(T->Locate(C.Fields, C.Key, C.Options), C.ExpectedId != 0);
  EXPECT_EQ(CurrentId(*T), C.ExpectedId != 0 ? C.ExpectedId : 5);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MemLocateMatchTest,
    ::testing::Values(TMatchCase{"Integer", "ID", Variant(7), 0, 7},
                      TMatchCase{"IntegerAsText", "ID", Variant("8"), 0, 8},
                      TMatchCase{"IntegerAsFloat", "ID", Variant(8.0), 0, 8},
                      TMatchCase{"TextExact", "Message", Variant("Hello"), 0, 7},
                      TMatchCase{"TextOtherCase", "Message", Variant("HELLO"), 0, 0},
                      TMatchCase{"TextCaseInsensitive", "Message", Variant("HELLO"),
                                 loCaseInsensitive, 7},
                      TMatchCase{"Partial", "Message", Variant("He"), loPartialKey, 7},
                      TMatchCase{"PartialNoCase", "Message", Variant("hello w"),
                                 loPartialKey | loCaseInsensitive, 8},
                      TMatchCase{"PartialOtherCase", "Message", Variant("hE"), loPartialKey, 0},
                      TMatchCase{"TwoFields", "ID;Group", VarArrayOf({7, 3}), 0, 7},
                      TMatchCase{"TwoFieldsNone", "ID;Group", VarArrayOf({8, 3}), 0, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Locate of an integer on the leading index field binary-searches; a key given as a float
// takes the scan. Both must land on the same row, duplicates and nulls included.
TEST_F(MemLocateTest, LocateByIndexFindsTheRowTheScanFinds) {
  for (const char* Index : {"ID", "ID DESC", "ID;Group"}) {
    auto T = MakeMsgTable(Index);
    std::mt19937 Rng(5);
    for (int I = 0; I < 600; ++I) {
      std::optional<int> Id;
      if (Rng() % 10 != 0) Id = static_cast<int>(Rng() % 150);
      Post(*T, Id, "", static_cast<int>(Rng() % 4));
    }
    const std::vector<std::string> Ids = Column(*T);
    for (int Key = -2; Key < 155; ++Key) {
      const auto First = std::find(Ids.begin(), Ids.end(), std::to_string(Key));
      const int Expected = First == Ids.end() ? 0 : static_cast<int>(First - Ids.begin()) + 1;
      T->SetRecNo(T->RowCount());
      const int Start = T->RecNo();
      const bool ByIndex = T->Locate("ID", Key, 0);
      const int IndexRecNo = T->RecNo();
      T->SetRecNo(Start);
      const bool ByScan = T->Locate("ID", static_cast<double>(Key), 0);
      ASSERT_EQ(ByIndex, ByScan) << Index << " " << Key;
      ASSERT_EQ(IndexRecNo, T->RecNo()) << Index << " " << Key;
      if (Ids.back() != std::to_string(Key)) {  // else the current row matched first
        ASSERT_EQ(ByIndex ? IndexRecNo : 0, Expected) << Index << " " << Key;
      }
    }
  }
}

// ------------------------------------------------------------------------------ Lookup

TEST_F(MemLocateTest, LookupAnswersWithoutMovingOrScrolling) {
  auto T = MakeMsgTable("ID");
  Post(*T, 1, "one", 10);
  Post(*T, 2, "two", 20);
  Post(*T, 3, "three", 30);
  T->SetRecNo(1);
  TEventLog Log;
  Log.Attach(*T);
  EXPECT_EQ(VarToStr(T->Lookup("ID", 3, "Message")), "three");
  const Variant Both = T->Lookup("ID", 2, "Message;Group");
  ASSERT_TRUE(VarIsArray(Both));
  EXPECT_EQ(VarToStr(Both.Elements()[0]), "two");
  EXPECT_EQ(VarToInt(Both.Elements()[1]), 20);
  EXPECT_TRUE(VarIsNull(T->Lookup("ID", 9, "Message")));
  EXPECT_EQ(VarToStr(T->Lookup("ID", 1, "Message")), "one");  // the current row
  EXPECT_EQ(T->RecNo(), 1);
  EXPECT_EQ(CurrentId(*T), 1);
  EXPECT_EQ(Log.BeforeScroll + Log.AfterScroll, 0);
  EXPECT_THROW(T->Lookup("Nope", 1, "Message"), EDatabaseError);
}

// Wide texts written through Variants by every path that takes one keep every character, and
// Locate and Lookup on a wide field tell apart characters the code page lacks.
TEST_F(MemLocateTest, WideTextsThroughVariantsAreKeptAndFoundAsWide) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TWideStringField>("W", fkData, 6);
  T.Open();
  const std::u16string Texts[] = {u"\u0100", u"\u0400", u"\u4E00\u0100x", u"\u0430b", u"?"};
  T.AppendRecord({1, Variant(Texts[0])});
  T.InsertRecord({2, Variant(Texts[1])});
  T.Append();
  T.SetFields({3, Variant(Texts[2])});
  T.Post();
  T.Append();
  T.SetFieldValue("ID", 4);
  T.SetFieldValue("W", Variant(Texts[3]));
  T.Post();
  T.Append();
  T.FieldByName("ID")->SetAsInteger(5);
  T.FieldByName("W")->SetAsVariant(Variant(Texts[4]));
  T.Post();
  for (int Id = 1; Id <= 5; ++Id) {
    const std::u16string& Text = Texts[Id - 1];
    ASSERT_TRUE(T.Locate("ID", Id, 0));
    EXPECT_EQ(static_cast<TWideStringField*>(T.FieldByName("W"))->AsWideString(), Text) << Id;
    T.First();
    ASSERT_TRUE(T.Locate("W", Variant(Text), 0)) << Id;
    EXPECT_EQ(CurrentId(T), Id);
    EXPECT_EQ(VarToInt(T.Lookup("W", Variant(Text), "ID")), Id);
  }
  // Ignoring case and by prefix, still as wide texts: U+0410 is the capital of U+0430.
  T.First();
  EXPECT_TRUE(T.Locate("W", Variant(std::u16string(u"\u0410B")), loCaseInsensitive));
  EXPECT_EQ(CurrentId(T), 4);
  T.First();
  EXPECT_TRUE(T.Locate("W", Variant(std::u16string(u"\u4E00")), loPartialKey));
  EXPECT_EQ(CurrentId(T), 3);
  EXPECT_FALSE(T.Locate("W", Variant(std::u16string(u"\u0401")), loCaseInsensitive));
  EXPECT_TRUE(VarIsNull(T.Lookup("W", Variant(std::u16string(u"\u0101")), "ID")));
}

TEST_F(MemLocateTest, LookupFieldsReadThroughTheTable) {
  auto Groups = std::make_unique<TTestMemTable>();
  Groups->CreateField<TIntegerField>("Code");
  Groups->CreateField<TStringField>("Name", fkData, 10);
  Groups->Open();
  Groups->AppendRecord({1, "red"});
  Groups->AppendRecord({2, "blue"});
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("Group");
  TField* Name = T->CreateField<TStringField>("GroupName", fkLookup, 10);
  Name->SetLookupDataSet(Groups.get());
  Name->KeyFields = "Group";
  Name->LookupKeyFields = "Code";
  Name->LookupResultField = "Name";
  T->Open();
  T->AppendRecord({2});
  T->AppendRecord({1});
  EXPECT_EQ(Name->AsString(), "red");
  T->First();
  EXPECT_EQ(Name->AsString(), "blue");
  EXPECT_TRUE(T->Locate("GroupName", "red", 0));  // a scan over a calculated area
  EXPECT_EQ(T->FieldByName("Group")->AsInteger(), 1);
  T->Close();
}

}  // namespace
}  // namespace vellum::test
