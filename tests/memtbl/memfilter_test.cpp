// Filtering and the master/detail link of TMemTable: the Filter text, OnFilterRecord, the
// master condition over a master dataset, and what the cursor does while rows are hidden.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/datasource.h"
#include "evalexpr/evalerrors.h"
#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemFilterTest : public MemTableTest {
 protected:
  // Rows with IDs 1 to 6, Group = ID mod 3, Message "m<ID>"; unordered, cursor on the first.
  std::unique_ptr<TTestMemTable> MakeDetail() {
    auto T = MakeMsgTable("");
    for (int Id = 1; Id <= 6; ++Id) Post(*T, Id, "m" + std::to_string(Id), Id % 3);
    T->First();
    return T;
  }

  // A fresh master of two rows, Grp 1 "one" then Grp 2 "two", on its first row; its data
  // source is Master.
  void OpenMaster() {
    Master = std::make_unique<TDataSource>();
    MasterTable = std::make_unique<TTestMemTable>();
    MasterTable->CreateField<TIntegerField>("Grp");
    MasterTable->CreateField<TStringField>("Name", fkData, 10);
    MasterTable->Open();
    MasterTable->AppendRecord({1, "one"});
    MasterTable->AppendRecord({2, "two"});
    MasterTable->First();
    Master->SetDataSet(MasterTable.get());
  }

  // The detail linked to the master by "Group = :Grp".
  std::unique_ptr<TTestMemTable> MakeLinkedDetail() {
    OpenMaster();
    auto T = MakeDetail();
    T->SetMasterSource(Master.get());
    T->SetMasterFields("Group = :Grp");
    return T;
  }

  // The IDs of the visible rows, walked from First to EOF.
  static std::vector<int> Visible(TMemTable& T) {
    std::vector<int> Ids;
    for (T.First(); !T.Eof(); T.Next()) Ids.push_back(CurrentId(T));
    return Ids;
  }

  static std::vector<int> Ids(std::initializer_list<int> Items) { return std::vector<int>(Items); }

  std::unique_ptr<TTestMemTable> MasterTable;
  std::unique_ptr<TDataSource> Master;
  std::vector<std::string> Shown;
  TErrorDisplayScope Errors{[this](const std::exception& E) { Shown.push_back(E.what()); }};
};

TEST_F(MemFilterTest, FilterTextWaitsForFilteredThenShowsOnlyMatchingRowsFromTheFirst) {
  auto T = MakeDetail();
  T->MoveBy(2);
  T->SetFilterText("  Group = 1  ");
  EXPECT_EQ(T->Filter(), "Group = 1");
  EXPECT_EQ(T->FilterExpression(), nullptr);
  EXPECT_EQ(CurrentId(*T), 3) << "nothing visible changes while Filtered is false";
  EXPECT_EQ(T->RecordCount(), 6);
  EXPECT_TRUE(T->IsSequenced());

  T->SetFiltered(true);
  EXPECT_EQ(CurrentId(*T), 1);
  EXPECT_EQ(Visible(*T), Ids({1, 4}));
  EXPECT_EQ(T->RecordCount(), -1);
  EXPECT_FALSE(T->IsSequenced());
  T->Last();
  EXPECT_EQ(CurrentId(*T), 4);
  EXPECT_EQ(T->RecNo(), 4) << "record numbers count hidden rows too";

  T->SetFilterText("Group = 2");
  EXPECT_EQ(CurrentId(*T), 2);
  T->SetFiltered(false);
  EXPECT_EQ(T->FilterExpression(), nullptr);
  EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6}));

  // On a closed table the settings are only stored; opening compiles them.
  T->Close();
  T->SetFiltered(true);
  EXPECT_EQ(T->FilterExpression(), nullptr);
  T->Open();
  ASSERT_NE(T->FilterExpression(), nullptr);
  EXPECT_EQ(T->FilterExpression()->Expression(), "Group = 2");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(MemFilterTest, SettingFilteredToItsValueOnlyPostsOrCancelsThePendingEdit) {
  for (bool Modify : {true, false}) {
    auto T = MakeDetail();
    T->SetFilterText("Group <> 0");
    T->SetFiltered(true);
    T->Next();
    ASSERT_EQ(CurrentId(*T), 2);
    int Scrolls = 0;
    T->AfterScroll = [&](TDataSet&) { ++Scrolls; };
    T->Edit();
    if (Modify) T->FieldByName("Message")->SetAsString("changed");
    T->SetFiltered(true);
    EXPECT_EQ(T->State(), dsBrowse);
    EXPECT_EQ(CurrentId(*T), 2) << "no move to the first row";
    EXPECT_EQ(Scrolls, 0);
    EXPECT_EQ(Column(*T, "Message")[1], Modify ? "changed" : "m2");
  }
}

TEST_F(MemFilterTest, TheCursorStepsOverHiddenRowsEverywhere) {
  auto T = MakeDetail();
  T->SetFilterText("ID IN (1, 4, 6)");
  T->SetFiltered(true);
  T->Last();
  EXPECT_EQ(CurrentId(*T), 6);
  T->Prior();
  EXPECT_EQ(CurrentId(*T), 4);
  EXPECT_EQ(T->MoveBy(-5), -1);
  EXPECT_TRUE(T->Bof());

  // A bookmark of a hidden row leaves the cursor where it was; a visible one is reached.
  T->SetFiltered(false);
  T->First();
  T->Next();
  const TBookmarkStr Hidden = T->GetBookmarkStr();
  T->Last();
  const TBookmarkStr Six = T->GetBookmarkStr();
  T->SetFiltered(true);
  T->Next();
  ASSERT_EQ(CurrentId(*T), 4);
  T->GotoBookmark(Hidden);
  EXPECT_EQ(CurrentId(*T), 4);
  T->GotoBookmark(Six);
  EXPECT_EQ(CurrentId(*T), 6);

  // Deleting a row steps back to the previous visible row, not on to the next one.
  T->Prior();
  T->Delete();
  EXPECT_EQ(CurrentId(*T), 1);
  EXPECT_EQ(Visible(*T), Ids({1, 6}));
  EXPECT_EQ(T->RowCount(), 5);
}

TEST_F(MemFilterTest, AFilterThatDoesNotCompileIsReleasedAndKeepsTheTextAndFiltered) {
  struct TCase {
    const char* Text;
    const char* Error;
  } Cases[] = {
      {"Group = = 1", "misplaced \"=\""},
      {"Nope = 1", "Field 'Nope' not found"},
      {"Group = :Grp", "unknown parameter: Grp"},
  };
  for (const TCase& C : Cases) {
    auto T = MakeDetail();
    T->SetFilterText("Group = 1");
    T->SetFiltered(true);
    T->Next();
    ASSERT_EQ(CurrentId(*T), 4);
    try {
      T->SetFilterText(C.Text);
      ADD_FAILURE() << C.Text << " compiled";
    } catch (const std::exception& E) {
      EXPECT_STREQ(E.what(), C.Error) << C.Text;
    }
    EXPECT_EQ(T->FilterExpression(), nullptr) << C.Text;
    EXPECT_EQ(T->Filter(), C.Text);
    EXPECT_TRUE(T->Filtered());
    EXPECT_EQ(CurrentId(*T), 4) << "First is not called";
    EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6})) << "no text filter applies";

    // At open the error reaches the caller of Open and the table stays closed.
    T->Close();
    EXPECT_ANY_THROW(T->Open());
    EXPECT_FALSE(T->Active());
  }
}

// A refused Filter or MasterFields text changes which rows the test hides; the window follows
// at once, without a move to the first row: the rows walked from the row shown on (Next, never
// First) are exactly the rows the test now lets through.
TEST_F(MemFilterTest, ARefusedRowTestTextLeavesTheWindowShowingWhatTheTestNowHides) {
  struct TCase {
    const char* Name;
    std::function<void(TTestMemTable&)> Before;  // from the first row, unfiltered
    std::function<void(TTestMemTable&)> Refused;
    std::vector<int> Shown;  // from the row shown on, to the end
  };
  const TCase Cases[] = {
      {"a filter that hid every row, refused",
       [](TTestMemTable& T) {
         T.SetFilterText("Group = 7");
         T.SetFiltered(true);
       },
       [](TTestMemTable& T) { T.SetFilterText("Group = = 1"); },
       {1, 2, 3, 4, 5, 6}},
      {"a handler switched on with a filter text that does not compile",
       [](TTestMemTable& T) {
         T.SetFilterText("Nope = 1");
         T.SetOnFilterRecord(
             [](TDataSet& D, bool& Accept) { Accept = D.FieldByName("ID")->AsInteger() % 2 == 0; });
       },
       [](TTestMemTable& T) { T.SetFiltered(true); },
       {2, 4, 6}},
      {"master fields that do not compile",
       [this](TTestMemTable& T) {
         OpenMaster();
         T.SetMasterSource(Master.get());
       },
       [](TTestMemTable& T) { T.SetMasterFields("Group = = :Grp"); },
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto T = MakeDetail();
    C.Before(*T);
    EXPECT_ANY_THROW(C.Refused(*T));
    std::vector<int> Walked;
    for (; !T->IsEmpty() && !T->Eof(); T->Next()) Walked.push_back(CurrentId(*T));
    EXPECT_EQ(Walked, C.Shown);
  }
}

TEST_F(MemFilterTest, AFailingRowTestHidesThatRowReportsItAndTheWalkGoesOn) {
  auto T = MakeDetail();
  std::vector<int> Tested;
  T->SetOnFilterRecord([&](TDataSet& DataSet, bool& Accept) {
    const int Id = DataSet.FieldByName("ID")->AsInteger();
    Tested.push_back(Id);
    if (Id == 3) throw EDatabaseError("bad row");
    Accept = Id != 5;
  });
  EXPECT_TRUE(Tested.empty()) << "not consulted while Filtered is false";
  T->SetFiltered(true);
  EXPECT_EQ(T->RecordCount(), -1);
  Shown.clear();
  Tested.clear();
  EXPECT_EQ(Visible(*T), Ids({1, 2, 4, 6}));
  EXPECT_EQ(Tested, Ids({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Shown, std::vector<std::string>{"bad row"});

  // An evaluation error of the Filter text does the same.
  T->SetOnFilterRecord(nullptr);
  T->SetFilterText("10 / (ID - 3) > 0");
  Shown.clear();
  EXPECT_EQ(Visible(*T), Ids({4, 5, 6}));
  EXPECT_EQ(Shown, std::vector<std::string>{"Division by zero"});
}

TEST_F(MemFilterTest, TheHandlerSeesTheFilteringStateAndIsNotAskedWhileUnfiltered) {
  auto T = MakeLinkedDetail();
  int Calls = 0;
  TDataSetState Seen = dsInactive;
  T->SetOnFilterRecord([&](TDataSet& DataSet, bool&) {
    ++Calls;
    Seen = DataSet.State();
  });
  EXPECT_EQ(Visible(*T), Ids({1, 4}));
  EXPECT_EQ(Calls, 0) << "a master condition alone does not consult the handler";
  T->SetFiltered(true);
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Seen, dsFilter);
  EXPECT_EQ(T->State(), dsBrowse);
}

TEST_F(MemFilterTest, TheMasterConditionFollowsTheMastersCurrentRow) {
  auto T = MakeLinkedDetail();
  ASSERT_NE(T->MasterCondition(), nullptr);
  EXPECT_EQ(T->MasterSource(), Master.get());
  EXPECT_EQ(T->GetDataSource(), Master.get());
  EXPECT_EQ(Visible(*T), Ids({1, 4}));
  T->First();

  // Moving the master refreshes the detail: its row fails, so the next passing one shows.
  MasterTable->Next();
  EXPECT_EQ(CurrentId(*T), 2);
  // A field change on the master row does not; its post does.
  MasterTable->Edit();
  MasterTable->FieldByName("Grp")->SetAsInteger(0);
  EXPECT_EQ(CurrentId(*T), 2);
  MasterTable->Post();
  EXPECT_EQ(CurrentId(*T), 3);
  EXPECT_EQ(Visible(*T), Ids({3, 6}));

  // A named parameter in the Filter text reads the master's current row too.
  T->SetMasterFields("");
  EXPECT_EQ(T->MasterCondition(), nullptr);
  T->SetFilterText("Group = :Grp OR Message = ('m' || :Name)");
  T->SetFiltered(true);
  MasterTable->First();
  EXPECT_EQ(Visible(*T), Ids({1, 4}));
  MasterTable->Edit();
  MasterTable->FieldByName("Name")->SetAsString("5");
  MasterTable->Post();
  EXPECT_EQ(Visible(*T), Ids({1, 4, 5}));
}

TEST_F(MemFilterTest, AClosedMasterOrASourceWithoutDataSetHidesEveryDetailRow) {
  for (bool CloseIt : {true, false}) {
    auto T = MakeLinkedDetail();
    ASSERT_EQ(CurrentId(*T), 1);
    if (CloseIt)
      MasterTable->Close();
    else
      Master->SetDataSet(nullptr);
    EXPECT_TRUE(T->IsEmpty()) << "the detail refreshed at once";
    EXPECT_TRUE(T->Eof() && T->Bof());
    EXPECT_EQ(T->RecNo(), 1);
    EXPECT_TRUE(Visible(*T).empty());
    if (!CloseIt) {
      Master->SetDataSet(MasterTable.get());
      EXPECT_EQ(Visible(*T), Ids({1, 4})) << "the same condition again";
    }
  }
}

TEST_F(MemFilterTest, AMasterSourceWithoutMasterFieldsFiltersNothing) {
  OpenMaster();
  auto T = MakeDetail();
  T->SetMasterSource(Master.get());
  EXPECT_NE(T->MasterLink(), nullptr);
  EXPECT_EQ(T->MasterCondition(), nullptr);
  EXPECT_EQ(T->RecordCount(), 6);
  EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6}));
  MasterTable->Next();
  EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6}));
  T->SetMasterSource(nullptr);
  EXPECT_EQ(T->MasterLink(), nullptr);
}

TEST_F(MemFilterTest, RemovingTheMastersSourceDropsTheLink) {
  auto T = MakeLinkedDetail();
  Master.reset();
  EXPECT_EQ(T->MasterSource(), nullptr);
  EXPECT_EQ(T->MasterLink(), nullptr);
  EXPECT_EQ(T->MasterCondition(), nullptr);
  EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6}));
  // The link is gone for good: nothing of the master reaches the detail any more.
  MasterTable->Next();
  MasterTable->Close();
  EXPECT_EQ(Visible(*T), Ids({1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(MemFilterTest, AMasterParameterReadAfterTheMasterWentAwayFailsThatRowTest) {
  auto T = MakeLinkedDetail();
  T->SetMasterFields("");
  T->SetFilterText("Group = :Grp");
  T->SetFiltered(true);
  Master.reset();
  Shown.clear();
  EXPECT_TRUE(Visible(*T).empty());
  ASSERT_EQ(Shown.size(), 6u);
  EXPECT_EQ(Shown[0], SMasterFieldGone);
}

TEST_F(MemFilterTest, NamedParametersNeedAMasterFieldOfThatName) {
  auto T = MakeDetail();
  T->SetMasterFields("Group = :Name");  // no master source: nothing to compile
  EXPECT_EQ(T->MasterCondition(), nullptr);
  T->SetFilterText("Group = :Name");
  try {
    T->SetFiltered(true);
    FAIL();
  } catch (const EParseError& E) {
    EXPECT_STREQ(E.what(), "unknown parameter: Name");
  }

  // With a master that lacks the field the condition fails to compile, and rather than fail
  // again for every row it hides them all until it is rebuilt.
  T->SetFiltered(false);
  OpenMaster();
  T->SetMasterFields("");
  T->SetMasterSource(Master.get());
  EXPECT_THROW(T->SetMasterFields("Group = :Nope"), EParseError);
  ASSERT_NE(T->MasterCondition(), nullptr);
  EXPECT_FALSE(T->MasterCondition()->Active());
  EXPECT_TRUE(Visible(*T).empty());
  EXPECT_TRUE(Shown.empty());
  T->SetMasterFields("Group = :Grp");
  EXPECT_EQ(Visible(*T), Ids({1, 4}));
}

TEST_F(MemFilterTest, ACircularMasterLinkIsRefusedWithTheTablesName) {
  auto T = MakeDetail();
  T->SetName("mtDetail");
  TDataSource Own;
  Own.SetDataSet(T.get());
  try {
    T->SetMasterSource(&Own);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "mtDetail: Circular datalinks are not allowed");
  }
  EXPECT_EQ(T->MasterSource(), nullptr);
  EXPECT_EQ(T->MasterLink(), nullptr);

  // Through a chain: the detail of a table cannot become its master.
  TTestMemTable Top;
  Top.SetName("mtTop");
  Top.CreateField<TIntegerField>("Grp");
  Top.Open();
  TDataSource TopSource;
  TopSource.SetDataSet(&Top);
  T->SetMasterSource(&TopSource);
  try {
    Top.SetMasterSource(&Own);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "mtTop: Circular datalinks are not allowed");
  }
  EXPECT_EQ(Top.MasterSource(), nullptr);
  Own.SetDataSet(nullptr);
}

TEST_F(MemFilterTest, TheMasterPostsTheDetailsEditBeforeMovingAndClosingKeepsIt) {
  auto T = MakeLinkedDetail();
  T->Edit();
  T->FieldByName("Message")->SetAsString("typed");
  MasterTable->Next();
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(Column(*T, "Message")[0], "typed");
  EXPECT_EQ(CurrentId(*T), 2);

  // The master closing while the detail edits leaves the edit alone; its post refreshes.
  T->Edit();
  T->FieldByName("Message")->SetAsString("kept");
  MasterTable->Close();
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "kept");
  T->Post();
  EXPECT_EQ(Column(*T, "Message")[1], "kept");
  EXPECT_TRUE(T->IsEmpty());
}

// The same filters over a table whose row tests read rows in place and over one whose row
// tests copy each row (a calculated field needs computing): the same rows, and the copying
// table computes its calculated field for every row tested.
struct TReadCase {
  const char* Filter;
  std::vector<int> Visible;
  size_t Errors;  // rows whose test fails (LIKE of a null)
};

class MemFilterReadTest : public MemFilterTest, public ::testing::WithParamInterface<TReadCase> {
 protected:
  std::unique_ptr<TTestMemTable> MakeTable(bool WithCalc, int& CalcCount) {
    auto T = std::make_unique<TTestMemTable>();
    T->CreateField<TIntegerField>("ID");
    T->CreateField<TIntegerField>("Group");
    T->CreateField<TStringField>("Message", fkData, 100);
    T->CreateField<TStringField>("Code", fkData, 3);
    T->CreateField<TSmallintField>("Small");
    T->CreateField<TWordField>("W");
    T->CreateField<TLargeintField>("Big");
    T->CreateField<TFloatField>("Real");
    if (WithCalc) {
      T->CreateField<TIntegerField>("Twice", fkCalculated);
      T->OnCalcFields = [&CalcCount](TDataSet& D) {
        ++CalcCount;
        D.FieldByName("Twice")->SetAsInteger(D.FieldByName("ID")->AsInteger() * 2);
      };
    }
    T->Open();
    const char* Messages[] = {"an attack begins", "",      "Attack!", "quiet",
                              "no attack here",   "attack"};
    for (int Id = 1; Id <= 6; ++Id) {
      T->Append();
      T->FieldByName("ID")->SetAsInteger(Id);
      if (Id != 4) T->FieldByName("Group")->SetAsInteger(Id % 3);
      if (Messages[Id - 1][0]) T->FieldByName("Message")->SetAsString(Messages[Id - 1]);
      T->FieldByName("Code")->SetAsString(Id % 2 ? "abc" : "x");
      T->FieldByName("Small")->SetAsInteger(Id % 2 ? -Id : Id);
      T->FieldByName("W")->SetAsInteger(60000 + Id);
      T->FieldByName("Big")->SetAsLargeInt(Id * int64_t{1000000000});
      T->FieldByName("Real")->SetAsFloat(Id / 4.0);
      T->Post();
    }
    return T;
  }
};

TEST_P(MemFilterReadTest, RowsReadInPlaceFilterAsCopiedRowsDo) {
  const TReadCase& C = GetParam();
  for (bool WithCalc : {false, true}) {
    int CalcCount = 0;
    auto T = MakeTable(WithCalc, CalcCount);
    T->SetFilterText(C.Filter);
    T->SetFiltered(true);
    CalcCount = 0;
    Shown.clear();
    EXPECT_EQ(Visible(*T), C.Visible) << C.Filter << (WithCalc ? " (copied)" : " (in place)");
    EXPECT_EQ(Shown.size(), C.Errors) << C.Filter;
    if (WithCalc) {
      EXPECT_GE(CalcCount, 6) << C.Filter;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, MemFilterReadTest,
    ::testing::Values(TReadCase{"Message LIKE '%attack%'", {1, 5, 6}, 1},
                      TReadCase{"Group = 0 AND UPPER(Message) LIKE '%ATTACK%'", {3, 6}, 0},
                      TReadCase{"Message IS NULL", {2}, 0},
                      TReadCase{"Group IS NULL OR Message = 'quiet'", {4}, 0},
                      TReadCase{"Code = 'abc'", {1, 3, 5}, 0},
                      // An integer field against a number first, alone or leading an AND chain: a
                      // null or another number ends the test, and only the rows it passes run the
                      // rest (row 2's null message fails only in the second).
                      TReadCase{"Group = 1", {1}, 0}, TReadCase{"Group = 0", {3, 6}, 0},
                      TReadCase{"Group = 0 AND ID > 0", {3, 6}, 0},
                      TReadCase{"Group = 1 AND Message LIKE '%a%'", {1}, 0},
                      TReadCase{"Group = 2 AND Message LIKE '%a%'", {5}, 1},
                      TReadCase{"Group = 0 OR Message LIKE 'q%'", {3, 4, 6}, 1},
                      TReadCase{"Group = 0 AND ID > 3 OR ID = 1", {1, 6}, 0},
                      TReadCase{"Small = -3 AND W = 60003", {3}, 0},
                      TReadCase{"W = 60004 AND Code = 'x'", {4}, 0},
                      TReadCase{"Group = 2 AND (ID = 2 OR ID = 5) AND Code = 'x'", {2}, 0},
                      // Texts that fill their slot, and each form of pattern.
                      TReadCase{"Code LIKE 'ab%'", {1, 3, 5}, 0},
                      TReadCase{"Code LIKE '%bc' OR Code LIKE 'x'", {1, 2, 3, 4, 5, 6}, 0},
                      TReadCase{"Code LIKE '%b%' AND Code LIKE 'abc'", {1, 3, 5}, 0},
                      TReadCase{"Message LIKE 'a%' OR Message LIKE '%!'", {1, 3, 6}, 1},
                      TReadCase{"Message LIKE '%here' OR Message LIKE 'attack'", {5, 6}, 1},
                      TReadCase{"Message LIKE '%A%' OR Message LIKE '_uie_'", {3, 4}, 1},
                      TReadCase{"COALESCE(Message, '') || Code = 'attackx'", {6}, 0},
                      TReadCase{"Message > 'n'", {4, 5}, 0},
                      TReadCase{"Message =~ 'ATTACK'", {6}, 1},
                      TReadCase{"Small < 0", {1, 3, 5}, 0}, TReadCase{"W = 60003", {3}, 0},
                      TReadCase{"Big > 3000000000", {4, 5, 6}, 0},
                      TReadCase{"Real < 0.6", {1, 2}, 0}));

}  // namespace
}  // namespace vellum::test
