// Finding rows by key and editing them in place: the same rows Locate finds, and edits that keep
// the table's order, rights and buffers right without moving the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "db/datasource.h"
#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemInPlaceTest : public MemTableTest {
 protected:
  // Rows with IDs 0..29 mostly, some repeated, some null, in a random arrival order.
  static void FillWithDuplicatesAndNulls(TMemTable& T) {
    std::mt19937 Rng(11);
    for (int I = 0; I < 120; ++I) {
      std::optional<int> Id;
      if (Rng() % 12 != 0) Id = static_cast<int>(Rng() % 30);
      Post(T, Id, "m" + std::to_string(I), static_cast<int>(Rng() % 3));
    }
  }
  static std::string MessageAt(TMemTable& T, int RecNo) {
    Variant V;
    T.GetRecordValue(RecNo, "Message", V);
    return VarIsNull(V) ? "null" : VarToStr(V);
  }
};

// For every key, every cursor row and a spread of hints, FindRecNo answers the record number
// Locate lands on from that cursor row: the current row when it holds the key, else the first.
TEST_F(MemInPlaceTest, FindRecNoFindsTheRowLocateFinds) {
  for (const char* Index : {"ID", "ID DESC", "ID;Group", "", "Group"}) {
    auto T = MakeMsgTable(Index);
    FillWithDuplicatesAndNulls(*T);
    TField* Id = T->FieldByName("ID");
    const int Count = T->RowCount();
    for (int Current = 1; Current <= Count; Current += 7) {
      for (int Key = -1; Key <= 31; ++Key) {
        T->SetRecNo(Current);
        const bool Found = T->Locate("ID", Key, 0);
        const int Expected = Found ? T->RecNo() : 0;
        for (int Hint : {0, 1, Current, Current + 1, Count / 2, Count, Count + 5}) {
          ASSERT_EQ(T->FindRecNo(Id, Key, Current, Hint), Expected)
              << Index << " key " << Key << " current " << Current << " hint " << Hint;
        }
      }
    }
    // With the cursor nowhere, the first row holding the key.
    const std::vector<std::string> Ids = Column(*T);
    for (int Key = 0; Key < 30; ++Key) {
      const auto First = std::find(Ids.begin(), Ids.end(), std::to_string(Key));
      const int Expected = First == Ids.end() ? 0 : static_cast<int>(First - Ids.begin()) + 1;
      ASSERT_EQ(T->FindRecNo(Id, Key), Expected) << Index << " key " << Key;
    }
  }
}

TEST_F(MemInPlaceTest, FindRecNoNeedsAnIntegerDataFieldAndAnOpenTable) {
  auto T = MakeMsgTable();
  Post(*T, 1, "one");
  EXPECT_THROW(T->FindRecNo(T->FieldByName("Message"), 1), EDatabaseError);
  EXPECT_THROW(T->FindRecNo(nullptr, 1), EDatabaseError);
  EXPECT_EQ(T->FindRecNo(T->FieldByName("ID"), int64_t(1) << 40), 0) << "beyond the field's range";
  T->Close();
  EXPECT_THROW(T->FindRecNo(T->FieldByName("ID"), 1), EDatabaseError);
}

TEST_F(MemInPlaceTest, AnEditInPlaceChangesTheRowWithoutMovingTheCursorOrFiringEvents) {
  auto T = MakeMsgTable();
  for (int I = 1; I <= 5; ++I) Post(*T, I * 10, "row " + std::to_string(I));
  int Events = 0;
  T->BeforeEdit = T->AfterEdit = T->BeforePost = T->AfterPost = T->BeforeScroll =
      T->AfterScroll = [&](TDataSet&) { ++Events; };
  T->SetRecNo(2);
  T->EditInPlace(4, [&] {
    EXPECT_EQ(T->FieldByName("Message")->AsString(), "row 4") << "fields read the row edited";
    T->FieldByName("Message")->SetAsString("four");
    T->FieldByName("Color")->SetAsInteger(7);
  });
  EXPECT_EQ(Events, 0);
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "row 2") << "the cursor's row is untouched";
  EXPECT_EQ(MessageAt(*T, 4), "four");
  Variant Color;
  T->GetRecordValue(4, "Color", Color);
  EXPECT_EQ(VarToInt(Color), 7);
  // The row the cursor stands on: its buffer shows the edit at once.
  T->EditInPlace(2, [&] { T->FieldByName("Message")->SetAsString("two"); });
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "two");
}

TEST_F(MemInPlaceTest, AShorterTextLeavesNothingOfTheLongerOneInTheRow) {
  auto T = MakeMsgTable();
  Post(*T, 1, std::string(300, 'x'));
  T->EditInPlace(1, [&] { T->FieldByName("Message")->SetAsString("ab"); });
  EXPECT_EQ(MessageAt(*T, 1), "ab");
  const uint8_t* Slot = T->FieldSlot(T->Rows(0)->Data(), T->FieldByName("Message"));
  EXPECT_TRUE(std::all_of(Slot + 3, Slot + 1 + 1024, [](uint8_t B) { return B == 0; }))
      << "stored rows must not carry the old text past the new one";
  T->EditInPlace(1, [&] { T->FieldByName("Message")->Clear(); });
  EXPECT_EQ(MessageAt(*T, 1), "null");
}

TEST_F(MemInPlaceTest, AChangedKeyPutsTheRowInOrderAndTheCursorStaysOnItsRow) {
  auto T = MakeMsgTable();
  for (int I = 1; I <= 5; ++I) Post(*T, I * 10, "row " + std::to_string(I));
  T->SetRecNo(3);  // ID 30
  T->EditInPlace(1, [&] { T->FieldByName("ID")->SetAsInteger(45); });
  EXPECT_EQ(Column(*T), Strings({"20", "30", "40", "45", "50"}));
  EXPECT_EQ(CurrentId(*T), 30);
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_EQ(T->FindRecNo(T->FieldByName("ID"), 45), 4) << "the search sees the new key";
  // The cursor's own row moving takes the cursor along.
  T->EditInPlace(2, [&] { T->FieldByName("ID")->SetAsInteger(5); });
  EXPECT_EQ(CurrentId(*T), 5);
  EXPECT_EQ(T->RecNo(), 1);
}

// Regression: a read by record number inside the edit reset the edited row's number, so the
// end of the edit failed with "List index out of bounds (-1)" and left a changed key out of
// order.
TEST_F(MemInPlaceTest, AReadByRecordNumberInsideTheEditLeavesTheEditedRowInForce) {
  auto T = MakeMsgTable();
  for (int I = 1; I <= 5; ++I) Post(*T, I * 10, "row " + std::to_string(I));
  T->EditInPlace(1, [&] {
    Variant Last;
    T->GetRecordValue(5, "ID", Last);
    T->FieldByName("ID")->SetAsInteger(VarToInt(Last) + 5);
    T->FieldByName("Message")->SetAsString("moved");
  });
  EXPECT_EQ(Column(*T), Strings({"20", "30", "40", "50", "55"}));
  EXPECT_EQ(MessageAt(*T, 5), "moved");
  EXPECT_EQ(MessageAt(*T, 4), "row 5") << "the row read was not written";
  EXPECT_EQ(T->DirectRecNo(), 0);
}

// Regression: writes in place announced field changes: OnChange ran, data links heard of a
// field change and the dataset counted as modified.
TEST_F(MemInPlaceTest, WritesInPlaceAnnounceNoFieldChange) {
  auto T = MakeMsgTable();
  for (int I = 1; I <= 3; ++I) Post(*T, I, "row " + std::to_string(I));
  class TFieldChangeLink : public TDataLink {
   public:
    int FieldChanges = 0;

   protected:
    void RecordChanged(TField* Field) override { FieldChanges += Field != nullptr; }
  } Link;
  TDataSource Source;
  Source.SetDataSet(T.get());
  Link.SetDataSource(&Source);
  int Changes = 0, Validations = 0;
  TField* Message = T->FieldByName("Message");
  Message->OnChange = [&](TField&) { ++Changes; };
  Message->OnValidate = [&](TField&) { ++Validations; };
  T->EditInPlace(2, [&] { Message->SetAsString("two"); });
  T->AppendInPlace([&] {
    T->FieldByName("ID")->SetAsInteger(4);
    Message->SetAsString("four");
  });
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Link.FieldChanges, 0);
  EXPECT_FALSE(T->Modified());
  EXPECT_EQ(Validations, 2) << "OnValidate is still heard";
  EXPECT_EQ(MessageAt(*T, 2), "two");
  Link.SetDataSource(nullptr);
}

TEST_F(MemInPlaceTest, RightsPendingEditsAndRefusals) {
  auto T = MakeMsgTable();
  Post(*T, 1, "one");
  Post(*T, 2, "two");
  // A pending edit is posted first, as a move would post it.
  T->SetRecNo(1);
  T->Edit();
  T->FieldByName("Message")->SetAsString("posted");
  T->EditInPlace(2, [&] { T->FieldByName("Message")->SetAsString("deux"); });
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(MessageAt(*T, 1), "posted");
  EXPECT_EQ(MessageAt(*T, 2), "deux");

  T->SetAllowedOperations({TAllowedOperation::opInsert});
  EXPECT_THROW(T->EditInPlace(2, [&] { T->FieldByName("Message")->SetAsString("x"); }), EAbort);
  EXPECT_EQ(MessageAt(*T, 2), "deux");
  T->SetAllowedOperations(TAllowedOperations::All());

  EXPECT_THROW(T->EditInPlace(3, [] {}), EListError);
  EXPECT_THROW(T->EditInPlace(0, [] {}), EListError);
  EXPECT_THROW(T->EditInPlace(1, [&] { T->EditInPlace(2, [] {}); }), EDatabaseError)
      << "edits do not nest";

  T->FieldByName("Color")->SetReadOnly(true);
  EXPECT_THROW(T->EditInPlace(1, [&] { T->FieldByName("Color")->SetAsInteger(1); }),
               EDatabaseError);
  T->FieldByName("Color")->SetReadOnly(false);

  // What the change wrote before it failed stays written, and the table is usable after it.
  EXPECT_THROW(T->EditInPlace(1,
                              [&] {
                                T->FieldByName("Message")->SetAsString("half");
                                throw EConvertError("bad value");
                              }),
               EConvertError);
  EXPECT_EQ(MessageAt(*T, 1), "half");
  EXPECT_EQ(T->DirectRecNo(), 0);
  T->EditInPlace(1, [&] { T->FieldByName("Message")->SetAsString("whole"); });
  EXPECT_EQ(MessageAt(*T, 1), "whole");
}

TEST_F(MemInPlaceTest, UnderAFilterAnEditedRowComesAndGoesFromTheWalk) {
  THidingTable T;  // rows with an odd Group are hidden
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TIntegerField>("Group");
  T.CreateField<TStringField>("Message", fkData, 1024);
  T.CreateField<TIntegerField>("Color");
  T.SetIndexFieldNames("ID");
  T.Hiding = false;
  T.Open();
  for (int I = 1; I <= 4; ++I) Post(T, I, "", 0);
  T.Hiding = true;
  T.First();
  T.EditInPlace(1, [&] { T.FieldByName("Group")->SetAsInteger(1); });
  std::vector<int> Visible;
  for (T.First(); !T.Eof(); T.Next()) Visible.push_back(CurrentId(T));
  EXPECT_EQ(Visible, (std::vector<int>{2, 3, 4}));
}

// Rows appended in place take the places posts give them, equal keys before the rows already
// there, and carry what Fill wrote; the cursor stays where it was.
TEST_F(MemInPlaceTest, AppendedRowsTakeThePlacesPostsGiveThem) {
  auto Posted = MakeMsgTable();
  auto Appended = MakeMsgTable();
  std::mt19937 Rng(4);
  int Events = 0;
  Appended->BeforeInsert = Appended->AfterInsert = Appended->BeforePost = Appended->AfterPost =
      Appended->AfterScroll = [&](TDataSet&) { ++Events; };
  for (int I = 0; I < 300; ++I) {
    std::optional<int> Id;
    if (Rng() % 10 != 0) Id = static_cast<int>(Rng() % 40);
    const std::string Text = "m" + std::to_string(I);
    Post(*Posted, Id, Text);
    const int32_t RowId = Appended->AppendInPlace([&] {
      if (Id) Appended->FieldByName("ID")->SetAsInteger(*Id);
      Appended->FieldByName("Group")->SetAsInteger(0);
      Appended->FieldByName("Message")->SetAsString(Text);
    });
    ASSERT_EQ(RowId, Appended->LastRecordId());
  }
  EXPECT_EQ(Column(*Appended, "Message"), Column(*Posted, "Message"));
  EXPECT_EQ(Events, 0);
  EXPECT_EQ(Appended->FieldByName("Message")->AsString(), "m0")
      << "a table that showed no row shows the first row added";
  // A row placed before the cursor's row leaves the cursor on its row, one place further on.
  const int Before = Appended->RecNo();
  Appended->AppendInPlace([] {});  // a null ID: before every other row
  EXPECT_EQ(Appended->FieldByName("Message")->AsString(), "m0");
  EXPECT_EQ(Appended->RecNo(), Before + 1);
  EXPECT_EQ(Column(*Appended)[0], "null");
}

TEST_F(MemInPlaceTest, AnAppendNeedsTheRightAndAFailedFillLeavesNoTrace) {
  auto T = MakeMsgTable();
  Post(*T, 1, "one");
  const int32_t LastId = T->LastRecordId();
  EXPECT_THROW(T->AppendInPlace([&] {
    T->FieldByName("ID")->SetAsInteger(0);
    throw EConvertError("bad value");
  }),
               EConvertError);
  EXPECT_EQ(Column(*T), Strings({"1"}));
  EXPECT_EQ(T->LastRecordId(), LastId) << "the dropped row's ID is issued again";
  T->AppendInPlace([&] { T->FieldByName("ID")->SetAsInteger(2); });
  EXPECT_EQ(T->LastRecordId(), LastId + 1);

  T->SetAllowedOperations({TAllowedOperation::opEdit});
  EXPECT_THROW(T->AppendInPlace([] {}), EAbort);
  EXPECT_EQ(T->RowCount(), 2);

  auto Counted = std::make_unique<TTestMemTable>();
  Counted->CreateField<TAutoIncField>("N");
  Counted->CreateField<TStringField>("S", fkData, 10);
  Counted->Open();
  Counted->AppendInPlace([&] { Counted->FieldByName("S")->SetAsString("a"); });
  Counted->AppendInPlace([&] { Counted->FieldByName("S")->SetAsString("b"); });
  EXPECT_EQ(Column(*Counted, "N"), Strings({"1", "2"})) << "auto-increment fields are filled";
}

TEST_F(MemInPlaceTest, PrefetchingAnyRowIsHarmless) {
  auto T = MakeMsgTable();
  Post(*T, 1, "one");
  for (int RecNo : {-5, 0, 1, 2, 1000})
    T->PrefetchRecord(RecNo, {T->FieldByName("Message"), T->FieldByName("Color"), nullptr});
  T->PrefetchRecord(1);
  EXPECT_EQ(MessageAt(*T, 1), "one");
}

}  // namespace
}  // namespace vellum::test
