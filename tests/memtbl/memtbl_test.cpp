// Opening, closing, navigation, posting, deleting and the operation rights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "db/datasource.h"
#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemCursorTest : public MemTableTest {};

TEST_F(MemCursorTest, OpensEmptyOnTheFirstRowPositionAndClosesDroppingEverything) {
  auto T = MakeMsgTable("");
  EXPECT_TRUE(T->Active());
  EXPECT_TRUE(T->Eof());
  EXPECT_TRUE(T->Bof());
  // An empty table keeps the cursor at index -1, before any row.
  EXPECT_EQ(T->CursorIndex(), -1);
  Post(*T, 1, "a");
  Post(*T, 2, "b");
  T->Close();
  EXPECT_EQ(T->RowCount(), 0);
  // Closing resets the record-ID counter, so the next row posted again gets INT32_MIN + 1.
  EXPECT_EQ(T->LastRecordId(), INT32_MIN);
  T->Open();
  EXPECT_TRUE(T->IsEmpty());
}

TEST_F(MemCursorTest, DefaultFieldsComeFromFieldDefsAndGoAtClose) {
  TTestMemTable T;
  // No fields are created, so Open builds them from FieldDefs, and Close removes them again.
  T.FieldDefs().Add("ID", ftInteger);
  T.FieldDefs().Add("Name", ftString, 8);
  T.Open();
  ASSERT_EQ(T.FieldCount(), 2);
  T.AppendRecord({7, "seven"});
  EXPECT_EQ(T.FieldByName("Name")->AsString(), "seven");
  T.Close();
  EXPECT_EQ(T.FieldCount(), 0);
}

TEST_F(MemCursorTest, AFieldOfAnUnstorableTypeKeepsTheTableClosed) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  // A field whose type has no place in a row (ftUnknown).
  class TOddField : public TField {
   public:
    TOddField() : TField(ftUnknown, 0) {}
  };
  // The field needs a name so that Open's error can name it.
  T.AddField(std::make_unique<TOddField>())->SetFieldName("Odd");
  try {
    T.Open();
    // Reached only if Open did not throw.
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Field 'Odd' is of an unknown type");
  }
  // The failed open leaves the table inactive.
  EXPECT_FALSE(T.Active());
}

TEST_F(MemCursorTest, NavigationWalksEveryRowAndStopsAtTheEnds) {
  auto T = MakeMsgTable("");
  for (int Id : {1, 2, 3}) Post(*T, Id);
  std::vector<int> Seen;
  for (T->First(); !T->Eof(); T->Next()) Seen.push_back(CurrentId(*T));
  EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3}));
  T->Last();
  EXPECT_EQ(CurrentId(*T), 3);
  T->Next();
  EXPECT_TRUE(T->Eof());
  // The cursor is still on row 3 at Eof, so a request of -5 moves only 2 rows, to row 1, and
  // returns -2.
  EXPECT_EQ(T->MoveBy(-5), -2);
  EXPECT_EQ(CurrentId(*T), 1);
}

TEST_F(MemCursorTest, WithoutIndexAnInsertGoesBeforeTheCursorAndAnAppendToTheEnd) {
  auto T = MakeMsgTable("");
  Post(*T, 1);
  Post(*T, 2);
  T->Last();
  // With the cursor on ID 2, the inserted row goes before it, giving 1, 9, 2.
  T->Insert();
  T->FieldByName("ID")->SetAsInteger(9);
  T->Post();
  EXPECT_EQ(Column(*T), Strings({"1", "9", "2"}));
  EXPECT_EQ(CurrentId(*T), 9);
  // Cursor before the first row: the insert goes to index 0.
  T->First();
  T->Insert();
  T->FieldByName("ID")->SetAsInteger(0);
  T->Post();
  EXPECT_EQ(Column(*T), Strings({"0", "1", "9", "2"}));
  Post(*T, 5);
  EXPECT_EQ(Column(*T), Strings({"0", "1", "9", "2", "5"}));
}

// Shows T in a grid of four rows and stands on its second row: the framework reads ahead for
// the grid, so the cursor leaves the active row.
void ShowInGridOnSecondRow(TMemTable& T, TDataSource& Source, TCountingLink& Link) {
  // Four buffers make the framework read rows ahead to fill the grid, which moves the table's own
  // cursor away from the active row.
  Link.SetBufferCount(4);
  Link.SetDataSource(&Source);
  Source.SetDataSet(&T);
  T.First();
  T.Next();
  // The active row is still ID 2 after the read-ahead.
  ASSERT_EQ(T.FieldByName("ID")->AsInteger(), 2);
}

TEST_F(MemCursorTest, PostingWritesTheActiveRowEvenWhenAGridReadOtherRows) {
  auto T = MakeMsgTable("");
  for (int Id : {1, 2, 3, 4, 5}) Post(*T, Id);
  TDataSource Source;
  TCountingLink Link;
  ShowInGridOnSecondRow(*T, Source, Link);
  T->Edit();
  T->FieldByName("Group")->SetAsInteger(77);
  T->Post();
  EXPECT_EQ(Column(*T, "Group"), Strings({"0", "77", "0", "0", "0"}));
  // Delete removes the active row, ID 2, not whichever row the grid read last.
  T->Delete();
  EXPECT_EQ(Column(*T), Strings({"1", "3", "4", "5"}));
  // Unhooks the table from the source before the locals go out of scope.
  Source.SetDataSet(nullptr);
}

TEST_F(MemCursorTest, PostingAnEditTheFilterNowHidesWritesItsOwnRow) {
  auto T = MakeMsgTable("");
  for (int Id : {1, 2, 3, 4, 5}) Post(*T, Id);
  std::vector<int32_t> Hidden;
  // Accepts any row whose ID is not in Hidden; Hidden starts empty, so every row shows at first.
  T->SetOnFilterRecord([&](TDataSet& D, bool& Accept) {
    Accept =
        std::find(Hidden.begin(), Hidden.end(), D.FieldByName("ID")->AsInteger()) == Hidden.end();
  });
  T->SetFiltered(true);
  TDataSource Source;
  TCountingLink Link;
  ShowInGridOnSecondRow(*T, Source, Link);
  T->Edit();
  T->FieldByName("Group")->SetAsInteger(77);
  Hidden = {2};  // the filter's answer changes while the row is being edited
  // The post must still write row ID 2, even though the filter now rejects it.
  T->Post();
  // Filtering is switched off so that Column sees every row.
  T->SetFiltered(false);
  EXPECT_EQ(Column(*T, "Group"), Strings({"0", "77", "0", "0", "0"}));
  Source.SetDataSet(nullptr);
}

TEST_F(MemCursorTest, InsertAndAppendRecordPlaceTheirRowInOrder) {
  // With the ID index, AppendRecord and InsertRecord both place their row by key.
  auto T = MakeMsgTable("ID");
  T->AppendRecord({5, 0, "five"});
  T->AppendRecord({3, 0, "three"});
  T->InsertRecord({9, 0, "nine"});
  T->InsertRecord({1, 0, "one"});
  EXPECT_EQ(Column(*T), Strings({"1", "3", "5", "9"}));
  // The cursor stays on the row written last, ID 1.
  EXPECT_EQ(CurrentId(*T), 1);
  // Unordered: InsertRecord goes before the cursor's row, AppendRecord to the end.
  auto U = MakeMsgTable("");
  U->AppendRecord({5});
  U->AppendRecord({3});
  U->InsertRecord({9});
  // After AppendRecord(3) the cursor is on 3, so InsertRecord(9) lands before it.
  EXPECT_EQ(Column(*U), Strings({"5", "9", "3"}));
}

TEST_F(MemCursorTest, DeletingTheOnlyRowLeavesTheCursorBeforeTheRows) {
  auto T = MakeMsgTable("");
  Post(*T, 1);
  T->Delete();
  EXPECT_EQ(T->CursorIndex(), -1);
  EXPECT_TRUE(T->IsEmpty());
  // Removing the only row also resets the record-ID counter, as Close does.
  EXPECT_EQ(T->LastRecordId(), INT32_MIN);
  // Deleting the last of several rows steps the cursor back onto the new last row.
  for (int Id : {1, 2, 3}) Post(*T, Id);
  T->Last();
  T->Delete();
  // Deleting ID 3 steps the cursor back to index 1, ID 2.
  EXPECT_EQ(T->CursorIndex(), 1);
  EXPECT_EQ(CurrentId(*T), 2);
}

// Name labels the instance, Allowed is the rights given, and the three flags say which operations
// are expected to go through.
struct TRightsCase {
  const char* Name;
  TAllowedOperations Allowed;
  bool Insert, Edit, Delete;
};

class MemRightsTest : public MemCursorTest, public ::testing::WithParamInterface<TRightsCase> {};

TEST_P(MemRightsTest, AMissingRightAbortsSilentlyAndChangesNothing) {
  using enum TAllowedOperation;
  const TRightsCase& C = GetParam();
  auto T = MakeMsgTable("");
  Post(*T, 1, "one");
  T->SetAllowedOperations(C.Allowed);
  int Events = 0;
  // One counter serves all three Before events, so a refused operation must fail before its event
  // fires.
  T->BeforeInsert = T->BeforeEdit = T->BeforeDelete = [&](TDataSet&) { ++Events; };
  int Expected = 0;

  // An allowed operation runs and raises the expected count by one; a refused one must throw
  // EAbort and leave the count unchanged.
  auto Run = [&](auto Operation, bool Allowed) {
    if (Allowed) {
      Operation();
      ++Expected;
    } else {
      EXPECT_THROW(Operation(), EAbort);
    }
    EXPECT_EQ(Events, Expected);
  };
  Run([&] { T->Append(); }, C.Insert);
  // Cancel brings the table back to browse whether or not the append went through.
  T->Cancel();
  Run([&] { T->Insert(); }, C.Insert);
  T->Cancel();
  Run([&] { T->Edit(); }, C.Edit);
  if (C.Edit) {
    T->FieldByName("Message")->SetAsString("changed");
    T->Post();
  }
  EXPECT_EQ(T->State(), dsBrowse);
  Run([&] { T->Delete(); }, C.Delete);
  EXPECT_EQ(T->RowCount(), C.Delete ? 0 : 1);
  if (!C.Delete) {
    EXPECT_EQ(Column(*T, "Message")[0], C.Edit ? "changed" : "one");
  }
  // Editing an empty table is an insert and needs the insert right.
  if (C.Delete) Run([&] { T->Edit(); }, C.Insert);
}

// The lambda names each instance after its case's Name.
INSTANTIATE_TEST_SUITE_P(
    Rights, MemRightsTest,
    ::testing::Values(TRightsCase{"All", TAllowedOperations::All(), true, true, true},
                      TRightsCase{"EditOnly", {TAllowedOperation::opEdit}, false, true, false},
                      TRightsCase{"None", {}, false, false, false},
                      TRightsCase{"InsertDelete",
                                  {TAllowedOperation::opInsert, TAllowedOperation::opDelete},
                                  true,
                                  false,
                                  true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MemCursorTest, RightsBindOnlyTheFrameworksOperations) {
  auto T = MakeMsgTable("ID");
  T->SetAllowedOperations({TAllowedOperation::opEdit});
  // opEdit alone is bit value 4.
  EXPECT_EQ(T->AllowedOperations().Bits(), 4);
  EXPECT_THROW(T->AppendRecord({2}), EAbort);  // the framework's insert with values
  // AppendRow and ClearAllRows are not framework operations, so the edit-only rights do not stop
  // them.
  T->AppendRow();
  EXPECT_EQ(T->RowCount(), 1);
  T->ClearAllRows();
  EXPECT_EQ(T->RowCount(), 0);
  // Post's append now goes through, so bit value 1 adds the insert right to the edit right.
  T->SetAllowedOperations(TAllowedOperations::FromBits(1 | 4));
  Post(*T, 3);
  EXPECT_EQ(T->RowCount(), 1);
}

TEST_F(MemCursorTest, OpenEmptyDiscardsAPendingEditThenEmptiesTheTable) {
  auto T = MakeMsgTable("ID");
  Post(*T, 1, "kept?");
  Post(*T, 2);
  T->Edit();
  T->FieldByName("Message")->SetAsString("pending");
  int Posts = 0, Changes = 0;
  T->BeforePost = [&](TDataSet&) { ++Posts; };
  TDataSource Source;
  TCountingLink Link;
  Link.SetDataSource(&Source);
  Source.SetDataSet(T.get());
  // The pending edit is dropped without BeforePost, the link hears of the change, and the table
  // ends up empty in browse state.
  T->OpenEmpty();
  Changes = Link.Changes;
  EXPECT_EQ(Posts, 0);
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_TRUE(T->IsEmpty());
  EXPECT_EQ(T->RowCount(), 0);
  Post(*T, 5);
  // -2147483647 is INT32_MIN + 1: the counter restarted along with the rows.
  EXPECT_EQ(T->Row(0)->RecordId(), -2147483647);
  Source.SetDataSet(nullptr);
  // On a closed table it opens.
  T->Close();
  T->OpenEmpty();
  EXPECT_TRUE(T->Active());
}

TEST_F(MemCursorTest, ClearAllRowsKeepsTheAutoIncrementCounter) {
  TTestMemTable T;
  T.CreateField<TAutoIncField>("Key");
  T.Open();
  T.Append();
  T.Post();
  T.Append();
  T.Post();
  T.ClearAllRows();
  // The two posts took keys 1 and 2; clearing removes the rows but leaves the counter at 3.
  EXPECT_EQ(T.NextAutoInc(), 3);
  T.Append();
  // The key is filled at Append, before any post.
  EXPECT_EQ(T.FieldByName("Key")->AsInteger(), 3);
  T.Cancel();
  T.Close();
  T.ClearAllRows();  // closed: nothing
  EXPECT_FALSE(T.Active());
}

TEST_F(MemCursorTest, CurrentRecordCopiesTheRowUnderTheCursor) {
  auto T = MakeMsgTable("");
  std::vector<uint8_t> Buffer(static_cast<size_t>(T->DataAreaSize()));
  // An empty table has no current row to copy.
  EXPECT_FALSE(T->GetCurrentRecord(Buffer.data()));
  Post(*T, 4, "four");
  ASSERT_TRUE(T->GetCurrentRecord(Buffer.data()));
  // The copy matches the stored bytes of row 0 byte for byte.
  EXPECT_EQ(0, std::memcmp(Buffer.data(), T->WideRow(0), Buffer.size()));
  T->Append();
  EXPECT_FALSE(T->GetCurrentRecord(Buffer.data()));  // a new row is not current
  T->Cancel();
}

TEST_F(MemCursorTest, HiddenRowsAreSteppedOverAndDeletionSettlesOnAVisibleRow) {
  THidingTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TIntegerField>("Group");
  // Hiding is off while the rows go in. Groups become 1, 0, 1, 0, 0, 0, so IDs 1 and 3 are hidden
  // once it is on.
  T.Hiding = false;
  T.Open();
  for (int Id = 1; Id <= 6; ++Id) T.AppendRecord({Id, Id == 5 ? 0 : Id % 2});  // 1, 3 hidden
  T.Hiding = true;
  std::vector<int> Seen;
  for (T.First(); !T.Eof(); T.Next()) Seen.push_back(CurrentId(T));
  EXPECT_EQ(Seen, (std::vector<int>{2, 4, 5, 6}));
  // While rows are hidden the table gives no record count and is not sequenced.
  EXPECT_EQ(T.RecordCount(), -1);
  EXPECT_FALSE(T.IsSequenced());
  // Deleting 4: its place goes to 5, which shows.
  T.First();
  T.Next();
  ASSERT_EQ(CurrentId(T), 4);
  T.Delete();
  EXPECT_EQ(CurrentId(T), 5);
  EXPECT_EQ(T.RecNo(), 4);  // record numbers count hidden rows too
  // Deleting 2: its place goes to hidden 3, the cursor steps back over hidden 1, and the
  // buffers settle on the next row that shows.
  T.First();
  ASSERT_EQ(T.FieldByName("ID")->AsInteger(), 2);
  T.Delete();
  EXPECT_EQ(CurrentId(T), 5);
  // Rows left are 1, 3, 5 and 6, so ID 5 stands at index 2.
  EXPECT_EQ(T.CursorIndex(), 2);
}

TEST_F(MemCursorTest, ARowTextIsCopiedUpToItsTerminatorWithZerosAfter) {
  auto T = MakeMsgTable("");
  Post(*T, 1, "ab");
  // The slot starts with its flag byte; the text begins at Slot + 1.
  uint8_t* Slot = T->FieldSlot(T->WideRow(0), T->FieldByName("Message"));
  std::memcpy(Slot + 1, "ab\0junk", 7);  // bytes after the text that no write leaves
  // Filling with 0xEE shows that the zeros after the text come from the copy itself.
  std::vector<uint8_t> Buffer(static_cast<size_t>(T->DataAreaSize()), 0xEE);
  // Re-reads the cursor's buffer from the row just changed.
  T->Resync(0);
  ASSERT_TRUE(T->GetCurrentRecord(Buffer.data()));
  const size_t At = static_cast<size_t>(Slot - T->WideRow(0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Buffer[At + 1]), 2), "ab");
  // Checks every byte from just after "ab" through At + 1025.
  EXPECT_TRUE(std::all_of(Buffer.begin() + static_cast<std::ptrdiff_t>(At) + 3,
                          Buffer.begin() + static_cast<std::ptrdiff_t>(At) + 1026,
                          [](uint8_t B) { return B == 0; }));
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "ab");
}

TEST_F(MemCursorTest, ExceptionsHandedToTheTableGoToTheErrorDisplay) {
  auto T = MakeMsgTable("");
  std::vector<std::string> Shown;
  TErrorDisplayScope Scope([&](const std::exception& E) { Shown.push_back(E.what()); });
  T->InternalHandleException(EDatabaseError("broken"));
  T->InternalHandleException(EAbort("quiet"));
  // Only the database error reaches the display; the EAbort is passed over silently.
  EXPECT_EQ(Shown, Strings({"broken"}));
}

}  // namespace
}  // namespace vellum::test
