/*
 * Tests the dataset's states, navigation, editing, event order, bookmarks, calculated and lookup
 * fields and its notices to data links, all against the in-memory test dataset. The fixture makes
 * three fields: two data fields and one calculated field, which OnCalcFields fills from ID. It
 * also wires the Before/After handlers so each one appends its own name to Events. OpenWith opens
 * the dataset, fills it, moves to First and clears the log, so every expected event list starts
 * after setup. Walk reads the IDs from First to EOF and so moves the cursor. The window tests
 * repeat navigation for the buffer counts that a recording data link asks for.
 */
#include "db/dataset.h"

#include <gtest/gtest.h>

#include "arraydataset.h"
#include "db/datasource.h"

namespace vellum {
namespace {

using test::TArrayDataSet;

// A link that writes down what it hears.
class TRecordingLink : public TDataLink {
 public:
  // Filled in call order by the overrides below; tests compare it whole, so both the entries and
  // their order matter.
  std::vector<std::string> Log;

 protected:
  // Open is expected to log "active" and Close "inactive", so Active() already holds the new value
  // when this runs.
  void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  void DataSetScrolled(int Distance) override {
    Log.push_back("scrolled " + std::to_string(Distance));
  }
  void RecordChanged(TField* Field) override {
    // A null Field stands for the whole record and is logged as "*", which is what Edit produces
    // in DataLinksHearOfEveryChange.
    Log.push_back("record " + (Field ? Field->FieldName() : std::string("*")));
  }
  void EditingChanged() override { Log.push_back(Editing() ? "editing" : "not editing"); }
  void CheckBrowseMode() override { Log.push_back("check"); }
  void UpdateData() override { Log.push_back("update"); }
};

class DataSetTest : public ::testing::Test {
 protected:
  DataSetTest() {
    // Creation order gives ID FieldNo 1 and Name FieldNo 2, while the calculated Twice gets
    // FieldNo -1 and a slot in the calculated area.
    FId = DS.CreateField<TIntegerField>("ID");
    FName = DS.CreateField<TStringField>("Name", fkData, 10);
    FTwice = DS.CreateField<TIntegerField>("Twice", fkCalculated);
    // Leaves Twice untouched when ID is null; otherwise ID 3 gives 6, and setting ID to 21 during
    // an edit gives 42.
    DS.OnCalcFields = [this](TDataSet&) {
      ++CalcCount;
      if (!FId->IsNull()) FTwice->SetAsInteger(FId->AsInteger() * 2);
    };
    // Name is a string literal, so the pointer captured by each returned handler stays valid for
    // as long as the dataset lives.
    auto Log = [this](const char* Name) {
      return [this, Name](TDataSet&) { Events.push_back(Name); };
    };
    DS.BeforeOpen = Log("BeforeOpen");
    DS.AfterOpen = Log("AfterOpen");
    DS.BeforeClose = Log("BeforeClose");
    DS.AfterClose = Log("AfterClose");
    DS.BeforeInsert = Log("BeforeInsert");
    DS.AfterInsert = Log("AfterInsert");
    DS.BeforeEdit = Log("BeforeEdit");
    DS.AfterEdit = Log("AfterEdit");
    DS.BeforePost = Log("BeforePost");
    DS.AfterPost = Log("AfterPost");
    DS.BeforeCancel = Log("BeforeCancel");
    DS.AfterCancel = Log("AfterCancel");
    DS.BeforeDelete = Log("BeforeDelete");
    DS.AfterDelete = Log("AfterDelete");
    DS.BeforeScroll = Log("BeforeScroll");
    DS.AfterScroll = Log("AfterScroll");
    DS.OnNewRecord = Log("OnNewRecord");
  }

  // Opens the dataset with rows whose IDs are given, then forgets the events so far.
  void OpenWith(std::initializer_list<int> Ids) {
    DS.Open();
    // Each row gets Name "n" plus its ID, so ID 7 gives "n7", which FieldLookupByNameAndLists
    // reads back.
    for (int Id : Ids) DS.AppendRecord({Variant(Id), Variant("n" + std::to_string(Id))});
    // AppendRecord leaves the new row active; First brings every test back to the first row.
    DS.First();
    Events.clear();
  }

  // The IDs from First to EOF.
  std::vector<int> Walk() {
    std::vector<int> Ids;
    // Ends with Eof true and the last row still active, so a test that calls Walk has moved its
    // cursor.
    for (DS.First(); !DS.Eof(); DS.Next()) Ids.push_back(FId->AsInteger());
    return Ids;
  }

  // Returns the log and empties it in one step, so each check sees only the events since the
  // previous call.
  std::vector<std::string> TakeEvents() { return std::exchange(Events, {}); }

  // Declared before the dataset, whose closing in its destructor still fires events.
  std::vector<std::string> Events;
  int CalcCount = 0;
  TArrayDataSet DS;
  TField* FId;
  TField* FName;
  TField* FTwice;
};

using TEvents = std::vector<std::string>;

TEST_F(DataSetTest, OpenAndCloseRunTheirEventsAndStates) {
  EXPECT_EQ(DS.State(), dsInactive);
  DS.Open();
  EXPECT_EQ(TakeEvents(), (TEvents{"BeforeOpen", "AfterOpen"}));  // empty: no AfterScroll
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_TRUE(DS.Bof());
  EXPECT_TRUE(DS.Eof());
  EXPECT_TRUE(DS.IsEmpty());
  // AppendRecord is expected to fire only BeforeInsert, BeforeScroll, BeforePost and AfterPost:
  // there is no OnNewRecord, AfterInsert or AfterScroll.
  DS.AppendRecord({Variant(1)});
  DS.Close();
  EXPECT_EQ(DS.State(), dsInactive);
  DS.Open();
  // The reopen adds no AfterScroll because the test dataset drops its rows on close and comes back
  // empty.
  EXPECT_EQ(TakeEvents(), (TEvents{"BeforeInsert", "BeforeScroll", "BeforePost", "AfterPost",
                                   "BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
  DS.Open();  // already open: nothing happens
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DataSetTest, OpenWithRowsStandsOnTheFirst) {
  OpenWith({4, 5, 6});
  DS.Close();
  TakeEvents();
  DS.Open();
  // The test dataset drops its rows on close, so refill and reopen through First.
  EXPECT_TRUE(DS.IsEmpty());
  // The dataset is already open here, so OpenWith's Open does nothing and only its First and its
  // log clearing have an effect.
  OpenWith({});
  DS.AppendRecord({Variant(7)});
  DS.AppendRecord({Variant(8)});
  DS.First();
  EXPECT_TRUE(DS.Bof());
  EXPECT_FALSE(DS.Eof());
  EXPECT_EQ(FId->AsInteger(), 7);
}

TEST_F(DataSetTest, ClosedDatasetRefusesNavigationAndFieldsReadNull) {
  EXPECT_THROW(DS.First(), EDatabaseError);
  EXPECT_THROW(DS.Append(), EDatabaseError);
  // Reading a field of a closed dataset gives null instead of throwing, unlike navigation and
  // Append.
  EXPECT_TRUE(FId->IsNull());
}

struct TWindowCase {
  int BufferCount;
};

// The parameter is the buffer count the link asks for. The value 7 is larger than the five rows,
// and 1 gives a window of a single row.
class DataSetWindowTest : public DataSetTest, public ::testing::WithParamInterface<int> {};

TEST_P(DataSetWindowTest, NavigationIsTheSameForEveryWindowSize) {
  TDataSource Source;
  TRecordingLink Link;
  // The count is set before the link is attached, and the dataset's BufferCount is expected to
  // match it once the dataset is open.
  Link.SetBufferCount(GetParam());
  Source.SetDataSet(&DS);
  Link.SetDataSource(&Source);
  OpenWith({1, 2, 3, 4, 5});
  EXPECT_EQ(DS.BufferCount(), GetParam());
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(DS.Eof());
  EXPECT_EQ(FId->AsInteger(), 5);
  std::vector<int> Back;
  for (DS.Last(); !DS.Bof(); DS.Prior()) Back.push_back(FId->AsInteger());
  EXPECT_EQ(Back, (std::vector<int>{5, 4, 3, 2, 1}));
  // MoveBy returns how many rows it actually moved. After the backward loop the cursor is on 1, so
  // moving 3 lands on 4.
  EXPECT_EQ(DS.MoveBy(3), 3);
  EXPECT_EQ(FId->AsInteger(), 4);
  // From 4 only three rows lie behind, so -10 returns -3, stops on 1 and sets Bof.
  EXPECT_EQ(DS.MoveBy(-10), -3);
  EXPECT_TRUE(DS.Bof());
  EXPECT_EQ(FId->AsInteger(), 1);
  // From 1, four moves reach 5 and the fifth attempt sets Eof, so the result is 4; at Eof,
  // MoveBy(1) returns 0.
  EXPECT_EQ(DS.MoveBy(10), 4);
  EXPECT_TRUE(DS.Eof());
  EXPECT_EQ(DS.MoveBy(1), 0);
  // Editing in the middle of a window keeps the neighbours.
  DS.SetRecNo(3);
  DS.Edit();
  FName->SetAsString("three");
  DS.Post();
  EXPECT_EQ(FId->AsInteger(), 3);
  EXPECT_EQ(DS.RecNo(), 3);
  DS.Prior();
  EXPECT_EQ(FId->AsInteger(), 2);
  DS.Next();
  EXPECT_EQ(FName->AsString(), "three");
  // Growing and shrinking the window keeps the active row.
  Link.SetBufferCount(GetParam() + 2);
  EXPECT_EQ(FId->AsInteger(), 3);
  // A count of 1 is at or below every parameter, so this shrinks the window in every instance,
  // while the earlier +2 grows it in every instance.
  Link.SetBufferCount(1);
  EXPECT_EQ(FId->AsInteger(), 3);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_P(DataSetWindowTest, InsertAndDeleteInsideTheWindow) {
  TDataSource Source;
  TRecordingLink Link;
  Link.SetBufferCount(GetParam());
  Source.SetDataSet(&DS);
  Link.SetDataSource(&Source);
  OpenWith({1, 2, 3, 4, 5});
  DS.Last();
  DS.MoveBy(-2);  // on 3, with rows before it in the window
  // Insert places the new row before the active row 3, so after the post, Next reaches 3 and two
  // Priors reach 2.
  DS.Insert();
  FId->SetAsInteger(30);
  DS.Post();
  EXPECT_EQ(FId->AsInteger(), 30);
  DS.Next();
  EXPECT_EQ(FId->AsInteger(), 3);
  DS.Prior();
  DS.Prior();
  EXPECT_EQ(FId->AsInteger(), 2);
  // Insert followed by Cancel on row 2 leaves the rows unchanged and 2 still active.
  DS.Insert();
  DS.Cancel();
  EXPECT_EQ(FId->AsInteger(), 2);
  DS.Next();
  // This deletes 30; the row after it, 3, becomes active, and the original order 1 to 5 is back.
  DS.Delete();
  EXPECT_EQ(FId->AsInteger(), 3);
  DS.Prior();
  EXPECT_EQ(FId->AsInteger(), 2);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3, 4, 5}));
  DS.Last();
  DS.Insert();  // before the last row
  FId->SetAsInteger(40);
  DS.Post();
  // Append goes to the end wherever the cursor is, which gives 1, 2, 3, 4, 40, 5, 60.
  DS.Append();
  FId->SetAsInteger(60);
  DS.Post();
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3, 4, 40, 5, 60}));
}

INSTANTIATE_TEST_SUITE_P(Windows, DataSetWindowTest, ::testing::Values(1, 2, 3, 7));

TEST_F(DataSetTest, EditingEventsInOrder) {
  OpenWith({1, 2});
  // The cases run in order on the same dataset, and each starts where the last one ended. The
  // appended row is cancelled, and 9 is inserted before 1 and posted. That row is then edited, the
  // edit is cancelled, and the row is deleted before Next; this leaves 1 and 2.
  struct {
    const char* Name;
    std::function<void()> Action;
    TEvents Expected;
    TDataSetState State;
  } const Cases[] = {
      {"append",
       [&] { DS.Append(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
       dsInsert},
      {"cancel insert",
       [&] { DS.Cancel(); },
       {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"},
       dsBrowse},
      {"insert",
       [&] { DS.Insert(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
       dsInsert},
      {"post insert",
       [&] {
         FId->SetAsInteger(9);
         DS.Post();
       },
       {"BeforePost", "AfterPost"},
       dsBrowse},
      {"edit", [&] { DS.Edit(); }, {"BeforeEdit", "AfterEdit"}, dsEdit},
      {"cancel edit", [&] { DS.Cancel(); }, {"BeforeCancel", "AfterCancel"}, dsBrowse},
      {"delete",
       [&] { DS.Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"},
       dsBrowse},
      {"next", [&] { DS.Next(); }, {"BeforeScroll", "AfterScroll"}, dsBrowse},
  };
  // Insert, Append, Delete and a cancelled insert each add a BeforeScroll/AfterScroll pair, while
  // Edit, Post and a cancelled edit add none.
  for (const auto& C : Cases) {
    C.Action();
    EXPECT_EQ(TakeEvents(), C.Expected) << C.Name;
    EXPECT_EQ(DS.State(), C.State) << C.Name;
  }
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2}));
}

TEST_F(DataSetTest, InsertGoesBeforeTheActiveRowAndAppendToTheEnd) {
  OpenWith({1, 2, 3});
  DS.Next();
  DS.Insert();
  FId->SetAsInteger(10);
  DS.Post();
  EXPECT_EQ(FId->AsInteger(), 10);
  // The new row goes before 2, which stood at RecNo 2, so the new row takes RecNo 2 and 2 moves to
  // 3.
  EXPECT_EQ(DS.RecNo(), 2);
  DS.First();
  DS.Append();
  FId->SetAsInteger(20);
  DS.Post();
  EXPECT_EQ(FId->AsInteger(), 20);
  // InsertRecord from the appended row 20 puts 30 before it, so the order ends with 30, 20.
  DS.InsertRecord({Variant(30), Variant("x")});
  EXPECT_EQ(FId->AsInteger(), 30);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 10, 2, 3, 30, 20}));
}

TEST_F(DataSetTest, EditOnAnEmptyDatasetInserts) {
  OpenWith({});
  // Edit with no rows switches to dsInsert instead of dsEdit, so Post adds the row.
  DS.Edit();
  EXPECT_EQ(DS.State(), dsInsert);
  FId->SetAsInteger(5);
  DS.Post();
  EXPECT_EQ(Walk(), (std::vector<int>{5}));
}

TEST_F(DataSetTest, AnAbortBeforeAnOperationCancelsIt) {
  OpenWith({1});
  // An Abort in a Before handler comes out of the operation as EAbort, leaving the state at
  // dsBrowse and the rows unchanged.
  DS.BeforeInsert = [](TDataSet&) { Abort(); };
  DS.BeforeDelete = [](TDataSet&) { Abort(); };
  EXPECT_THROW(DS.Append(), EAbort);
  EXPECT_THROW(DS.Insert(), EAbort);
  EXPECT_THROW(DS.Delete(), EAbort);
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_EQ(Walk(), (std::vector<int>{1}));
  DS.BeforePost = [](TDataSet&) { Abort(); };
  DS.Edit();
  FId->SetAsInteger(2);
  EXPECT_THROW(DS.Post(), EAbort);
  EXPECT_EQ(DS.State(), dsEdit);  // the edit is still pending
  // Cancel drops the pending ID 2 and brings back the stored 1.
  DS.Cancel();
  EXPECT_EQ(FId->AsInteger(), 1);
}

TEST_F(DataSetTest, CheckBrowseModePostsModifiedAndCancelsUnmodifiedEdits) {
  OpenWith({1});
  DS.Edit();
  // Nothing changed during the edit, so CheckBrowseMode cancels instead of posting.
  DS.CheckBrowseMode();
  EXPECT_EQ(TakeEvents(), (TEvents{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
  DS.Edit();
  FName->SetAsString("new");
  EXPECT_TRUE(DS.Modified());
  DS.CheckBrowseMode();
  EXPECT_EQ(TakeEvents(), (TEvents{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  EXPECT_EQ(FName->AsString(), "new");
  DS.Append();
  DS.Next();  // navigation passes through CheckBrowseMode: the empty new row goes
  // The unmodified appended row was dropped on Next, so only row 1 remains.
  EXPECT_EQ(Walk(), (std::vector<int>{1}));
}

TEST_F(DataSetTest, PostErrorHandlerFailsAbortsOrRetries) {
  OpenWith({1});
  std::vector<TDataAction> Answers;
  // The handler answers with the front of Answers and removes it; at() throws if the handler is
  // called more times than there are queued answers.
  DS.OnPostError = [&](TDataSet&, EDatabaseError& E, TDataAction& Action) {
    EXPECT_EQ(E.Message(), "post failed");
    Action = Answers.at(0);
    Answers.erase(Answers.begin());
  };
  DS.Edit();
  FName->SetAsString("a");
  DS.FailingPosts = 1;
  // Each step arms FailingPosts with 1 and queues one answer; after a retry the post goes through,
  // leaving dsBrowse with "a" stored.
  Answers = {daRetry};
  DS.Post();
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_EQ(FName->AsString(), "a");

  DS.Edit();
  FName->SetAsString("b");
  DS.FailingPosts = 1;
  Answers = {daAbort};
  // daAbort turns the failure into EAbort and keeps the edit pending in dsEdit.
  EXPECT_THROW(DS.Post(), EAbort);
  EXPECT_EQ(DS.State(), dsEdit);
  Answers = {daFail};
  DS.FailingPosts = 1;
  EXPECT_THROW(DS.Post(), EDatabaseError);
  DS.OnPostError = nullptr;
  DS.FailingPosts = 1;
  // With no handler, the EDatabaseError passes straight to the caller.
  EXPECT_THROW(DS.Post(), EDatabaseError);
  // With no failure armed, this Post stores "b".
  DS.Post();
  EXPECT_EQ(FName->AsString(), "b");
  // Every queued answer was used exactly once, so the handler ran once for each of the three
  // handled failures.
  EXPECT_TRUE(Answers.empty());
}

TEST_F(DataSetTest, DeletingTheLastRowsEmptiesTheDataset) {
  OpenWith({1, 2});
  DS.Last();
  DS.Delete();
  EXPECT_EQ(FId->AsInteger(), 1);
  DS.Delete();
  EXPECT_TRUE(DS.IsEmpty());
  EXPECT_TRUE(DS.Bof() && DS.Eof());
  // Deleting from an empty dataset throws EDatabaseError.
  EXPECT_THROW(DS.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, BookmarksReturnToTheirRowAndCompare) {
  OpenWith({1, 2, 3, 4});
  DS.SetRecNo(3);
  const TBookmarkStr B3 = DS.GetBookmarkStr();
  DS.First();
  const TBookmarkStr B1 = DS.GetBookmarkStr();
  // For this dataset a bookmark string is expected to be 4 bytes long.
  EXPECT_EQ(B3.size(), 4u);
  TakeEvents();
  DS.SetBookmarkStr(B3);
  EXPECT_EQ(FId->AsInteger(), 3);
  EXPECT_EQ(TakeEvents(), (TEvents{"BeforeScroll", "AfterScroll"}));
  // B1 sorts before B3 as -1; an empty bookmark also compares as lower.
  EXPECT_EQ(DS.CompareBookmarks(B1, B3), -1);
  EXPECT_EQ(DS.CompareBookmarks(B3, B3), 0);
  // Moving to a bookmark fires the scroll events but no others.
  EXPECT_EQ(DS.CompareBookmarks(TBookmarkStr(), B3), -1);
  // A deleted row's bookmark leaves the cursor on the active row.
  DS.Delete();
  EXPECT_EQ(FId->AsInteger(), 4);
  EXPECT_FALSE(DS.BookmarkValid(B3));
  DS.SetBookmarkStr(B3);
  EXPECT_EQ(FId->AsInteger(), 4);
  // No bookmark for a row not yet posted.
  DS.Append();
  EXPECT_TRUE(DS.GetBookmarkStr().empty());
  DS.Cancel();
}

TEST_F(DataSetTest, CalculatedFieldsFollowTheRowAndTheEdit) {
  OpenWith({3, 4});
  // The calculated field has no FieldNo, and its slot starts at 0 in the calculated area, whose
  // size of 5 is one flag byte and one 4-byte integer.
  EXPECT_EQ(FTwice->FieldNo(), -1);
  EXPECT_EQ(FTwice->Offset(), 0);
  EXPECT_EQ(DS.CalcFieldsSize(), 5);
  EXPECT_EQ(FTwice->AsInteger(), 6);
  DS.Next();
  EXPECT_EQ(FTwice->AsInteger(), 8);
  DS.Edit();
  FId->SetAsInteger(21);
  EXPECT_EQ(FTwice->AsInteger(), 42);
  // With AutoCalcFields off, setting ID no longer recalculates, so Twice keeps 42.
  DS.AutoCalcFields = false;
  FId->SetAsInteger(1);
  EXPECT_EQ(FTwice->AsInteger(), 42);
  // Cancel returns to the stored row 4 and recalculates Twice as 8.
  DS.Cancel();
  EXPECT_EQ(FTwice->AsInteger(), 8);
}

TEST_F(DataSetTest, LookupFieldsReadTheOtherDataset) {
  TArrayDataSet Groups;
  Groups.CreateField<TIntegerField>("Code");
  Groups.CreateField<TStringField>("Title", fkData, 10);
  Groups.Open();
  Groups.AppendRecord({Variant(2), Variant("two")});
  Groups.AppendRecord({Variant(3), Variant("three")});
  DS.Close();
  // For each row, the field finds the Groups row whose Code equals ID and reads its Title; ID 1
  // has no match, so it reads as null, shown here as "-".
  auto* Title = DS.CreateField<TStringField>("GroupTitle", fkLookup, 10);
  Title->SetLookupDataSet(&Groups);
  Title->KeyFields = "ID";
  Title->LookupKeyFields = "Code";
  Title->LookupResultField = "Title";
  OpenWith({3, 1, 2});
  EXPECT_EQ(Title->FieldNo(), -1);
  // Lookup fields share the calculated area, so this slot follows Twice's five bytes.
  EXPECT_EQ(Title->Offset(), 5);  // after the calculated field's flag and value
  std::vector<std::string> Titles;
  for (DS.First(); !DS.Eof(); DS.Next())
    Titles.push_back(Title->IsNull() ? "-" : Title->AsString());
  EXPECT_EQ(Titles, (std::vector<std::string>{"three", "-", "two"}));
  DS.Close();
  Title->LookupResultField.clear();
  DS.Open();
  // With no result field named, the lookup fails when a row is added, and AppendRecord throws
  // EDatabaseError.
  EXPECT_THROW(DS.AppendRecord({Variant(1)}), EDatabaseError);
}

TEST_F(DataSetTest, TempStateSwitchesWithoutNotifyingControls) {
  TDataSource Source;
  TRecordingLink Link;
  Source.SetDataSet(&DS);
  Link.SetDataSource(&Source);
  OpenWith({1});
  Link.Log.clear();
  {
    // For its scope the guard switches to dsFilter with controls disabled; when it is destroyed
    // dsBrowse is back and the link has logged nothing.
    TTempStateGuard Guard(DS, dsFilter);
    EXPECT_EQ(DS.State(), dsFilter);
    EXPECT_TRUE(DS.ControlsDisabled());
  }
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_FALSE(DS.ControlsDisabled());
  EXPECT_TRUE(Link.Log.empty());
}

TEST_F(DataSetTest, DataLinksHearOfEveryChange) {
  TDataSource Source;
  TRecordingLink Link;
  Source.SetDataSet(&DS);
  Link.SetDataSource(&Source);
  DS.Open();
  EXPECT_EQ(Link.Log, (TEvents{"active"}));
  DS.AppendRecord({Variant(1)});
  DS.AppendRecord({Variant(2)});
  Link.Log.clear();
  // Post is expected to call UpdateData before CheckBrowseMode, and Next reports "scrolled 1"
  // where First reports "changed".
  struct {
    const char* Name;
    std::function<void()> Action;
    TEvents Expected;
  } const Cases[] = {
      {"first", [&] { DS.First(); }, {"check", "changed"}},
      {"next", [&] { DS.Next(); }, {"check", "scrolled 1"}},
      {"edit", [&] { DS.Edit(); }, {"check", "editing", "record *"}},
      {"set", [&] { FName->SetAsString("z"); }, {"record Name"}},
      {"post", [&] { DS.Post(); }, {"update", "check", "not editing", "changed"}},
      {"close", [&] { DS.Close(); }, {"inactive"}},
  };
  for (const auto& C : Cases) {
    Link.Log.clear();
    C.Action();
    EXPECT_EQ(Link.Log, C.Expected) << C.Name;
  }
}

TEST_F(DataSetTest, DisableControlsNestsAndReportsOnceAtZero) {
  TDataSource Source;
  TRecordingLink Link;
  Source.SetDataSet(&DS);
  Link.SetDataSource(&Source);
  OpenWith({1, 2, 3});
  Link.Log.clear();
  DS.DisableControls();
  // Disabling nests, so two Enables are needed before anything is reported.
  DS.DisableControls();
  DS.Next();
  DS.Edit();
  FName->SetAsString("q");
  // This brings the count to 1: controls are still disabled and nothing is reported yet.
  DS.EnableControls();
  EXPECT_TRUE(Link.Log.empty());
  EXPECT_TRUE(DS.ControlsDisabled());
  DS.EnableControls();
  // The state changed to edit while disabled: the state first, then one dataset change.
  EXPECT_EQ(Link.Log, (TEvents{"editing", "changed"}));
  DS.EnableControls();  // one too many does nothing
  EXPECT_FALSE(DS.ControlsDisabled());
  Link.Log.clear();
  {
    DS.DisableControls();
    // Enable is destroyed at the end of the block, after Cancel, and only then are the state
    // change and one dataset change reported.
    TFinally Enable([&] { DS.EnableControls(); });
    DS.Cancel();
  }
  EXPECT_EQ(Link.Log, (TEvents{"not editing", "changed"}));
}

TEST_F(DataSetTest, FieldLookupByNameAndLists) {
  OpenWith({7});
  // Field lookup by name ignores case, and FindField returns null where FieldByName throws.
  EXPECT_EQ(DS.FieldByName("name"), FName);
  EXPECT_EQ(DS.FindField("nope"), nullptr);
  try {
    DS.FieldByName("Nope");
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 'Nope' not found");
  }
  std::vector<TField*> List;
  // Names are split on ';' with the spaces around them trimmed, and a trailing ';' is allowed; a
  // leading or doubled separator throws.
  DS.GetFieldList(List, " ID ; Name;");
  EXPECT_EQ(List, (std::vector<TField*>{FId, FName}));
  EXPECT_THROW(DS.GetFieldList(List, ";ID"), EDatabaseError);
  EXPECT_THROW(DS.GetFieldList(List, "ID;;Name"), EDatabaseError);
  // Several names give a Variant array in the order of the names; a single name gives the plain
  // value.
  const Variant Values = DS.GetFieldValue("ID;Name");
  ASSERT_TRUE(VarIsArray(Values));
  EXPECT_EQ(VarToInt(Values.Elements()[0]), 7);
  EXPECT_EQ(VarToStr(Values.Elements()[1]), "n7");
  EXPECT_EQ(VarToInt(DS.GetFieldValue("ID")), 7);
  EXPECT_EQ(FName->Index(), 1);
  EXPECT_EQ(FId->FieldNo(), 1);
  EXPECT_EQ(FName->FieldNo(), 2);
}

TEST_F(DataSetTest, FieldsCannotBeAddedTwiceOrWhileOpen) {
  // The duplicate check ignores case, so "id" clashes with "ID"; adding any field while the
  // dataset is open also throws.
  EXPECT_THROW(DS.CreateField<TIntegerField>("id"), EDatabaseError);
  DS.Open();
  EXPECT_THROW(DS.CreateField<TIntegerField>("Other"), EDatabaseError);
}

TEST_F(DataSetTest, DefaultFieldsComeFromTheDefinitionsAndGoAtClose) {
  TArrayDataSet Plain;
  // No fields are created, so Open builds default fields from these definitions. B has size 5,
  // which cuts "abcdefgh" to "abcde", and Close removes the fields again.
  Plain.FieldDefs().Add("A", ftInteger);
  Plain.FieldDefs().Add("B", ftString, 5);
  Plain.Open();
  EXPECT_TRUE(Plain.DefaultFields());
  ASSERT_EQ(Plain.FieldCount(), 2);
  EXPECT_NE(dynamic_cast<TStringField*>(Plain.FieldByName("B")), nullptr);
  Plain.AppendRecord({Variant(1), Variant("abcdefgh")});
  EXPECT_EQ(Plain.FieldByName("B")->AsString(), "abcde");
  Plain.Close();
  EXPECT_EQ(Plain.FieldCount(), 0);
}

TEST_F(DataSetTest, ResyncRereadsTheCurrentRowOrItsNeighbour) {
  OpenWith({1, 2, 3});
  DS.Last();
  // The row under the cursor goes behind the framework's back: the prior one is shown.
  DS.Records().pop_back();
  DS.UpdateCursorPos();
  DS.Resync(0);
  EXPECT_EQ(FId->AsInteger(), 2);
  // rmExact succeeds here because row 2, now the active row, still exists.
  DS.Resync(rmExact);
  EXPECT_EQ(FId->AsInteger(), 2);
  DS.Records().clear();
  // With no rows left, rmExact throws, while mode 0 leaves an empty dataset with both Bof and Eof
  // set.
  EXPECT_THROW(DS.Resync(rmExact), EDatabaseError);
  DS.Resync(0);
  EXPECT_TRUE(DS.IsEmpty());
  EXPECT_TRUE(DS.Bof() && DS.Eof());
}

TEST_F(DataSetTest, CursorAlignmentIsRememberedUntilItMoves) {
  OpenWith({1, 2, 3});
  DS.Next();
  // SetToRecordCalls counts how often the test dataset moves its cursor to the active row.
  const int Before = DS.SetToRecordCalls;
  DS.UpdateCursorPos();
  DS.UpdateCursorPos();
  EXPECT_EQ(DS.SetToRecordCalls, Before);  // the cursor is already on the active row
  // CursorPosChanged forgets the alignment, so the next UpdateCursorPos moves the cursor exactly
  // once, to 1 with the second row active.
  DS.CursorPosChanged();
  DS.UpdateCursorPos();
  EXPECT_EQ(DS.SetToRecordCalls, Before + 1);
  EXPECT_EQ(DS.Cursor(), 1);
}

}  // namespace
}  // namespace vellum
