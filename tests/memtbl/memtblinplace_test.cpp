// Work on stored rows by record number: reads that move nothing (GetRecordValue and the in-place
// readers), finding rows by key (the same rows Locate finds), edits in place that keep the
// table's order, rights and buffers right without moving the cursor, and the access lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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

// The k-th row holding an ID in arrival order, and the row of a record ID, whatever the order:
// rows are posted with their arrival number as text, so the answer can be checked by reading it.
TEST_F(MemInPlaceTest, RowsByOccurrenceAndByRecordIdWhateverTheOrder) {
  const std::vector<std::optional<int>> Ids = {5, 5, 1, std::nullopt, 3, 5, 1, 9, 3, 5};
  for (const char* Index : {"ID", "ID DESC", "ID;Group", "", "Group", "Message"}) {
    SCOPED_TRACE(Index);
    auto T = MakeMsgTable(Index);
    PostAll(*T, Ids);
    TField* Id = T->FieldByName("ID");
    for (int Key : {1, 3, 5, 9, 4}) {
      int Seen = 0;
      for (size_t Arrival = 0; Arrival < Ids.size(); ++Arrival) {
        if (Ids[Arrival] != Key) continue;
        const int RecNo = T->RecNoOfOccurrence(Id, Key, ++Seen);
        ASSERT_GT(RecNo, 0) << Key << " #" << Seen;
        EXPECT_EQ(MessageAt(*T, RecNo), "#" + std::to_string(Arrival)) << Key << " #" << Seen;
      }
      EXPECT_EQ(T->RecNoOfOccurrence(Id, Key, Seen + 1), 0) << Key;
      EXPECT_EQ(T->RecNoOfOccurrence(Id, Key, 0), 0) << Key;
    }
    for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo)
      EXPECT_EQ(T->RecNoOfRecordId(T->GetRecordId(RecNo)), RecNo);
    EXPECT_EQ(T->RecNoOfRecordId(T->LastRecordId() + 1), 0);
    EXPECT_EQ(T->RecNoOfRecordId(INT32_MIN), 0);
    EXPECT_THROW(T->RecNoOfOccurrence(T->FieldByName("Message"), 1, 1), EDatabaseError);
  }
}

// While the rows are in another order than by ID, the answers by occurrence come from an index
// of the IDs that the table keeps between questions: it must follow every change of the rows
// that could change an answer (an ID posted or written in place, rows appended, deleted or
// written through their bytes, the order changed) and outlive the changes that cannot (texts
// posted or written in place). After each random change every answer is checked against a walk
// over the rows in record-ID order.
TEST_F(MemInPlaceTest, OccurrencesFollowEveryChangeOfTheRows) {
  auto T = MakeMsgTable("Message");
  T->SetAllowedOperations(TAllowedOperations::All());
  TField* Id = T->FieldByName("ID");
  TField* Message = T->FieldByName("Message");
  std::mt19937 Rng(23);
  auto RandomId = [&]() -> std::optional<int> {
    if (Rng() % 10 == 0) return std::nullopt;
    return static_cast<int>(Rng() % 8);
  };
  auto RandomText = [&] { return std::string(1, static_cast<char>('a' + Rng() % 6)); };
  for (int I = 0; I < 40; ++I) Post(*T, RandomId(), RandomText());
  auto ExpectAnswers = [&](int Round) {
    std::vector<std::pair<int32_t, int>> ByArrival;  // record ID, record number
    for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo)
      ByArrival.emplace_back(T->GetRecordId(RecNo), RecNo);
    std::sort(ByArrival.begin(), ByArrival.end());
    for (int Key = -1; Key <= 8; ++Key) {
      int Seen = 0;
      for (const auto& [RecordId, RecNo] : ByArrival)
        if (T->RecordInteger(RecNo, Id) == Key)
          ASSERT_EQ(T->RecNoOfOccurrence(Id, Key, ++Seen), RecNo)
              << "round " << Round << " key " << Key << " #" << Seen;
      ASSERT_EQ(T->RecNoOfOccurrence(Id, Key, Seen + 1), 0) << "round " << Round << " key " << Key;
    }
  };
  ExpectAnswers(-1);
  for (int Round = 0; Round < 300; ++Round) {
    const int RecNo = static_cast<int>(Rng() % static_cast<uint32_t>(T->RowCount())) + 1;
    switch (Rng() % 9) {
      case 0:  // an ID posted
        T->SetRecNo(RecNo);
        T->Edit();
        if (auto V = RandomId())
          Id->SetAsInteger(*V);
        else
          Id->Clear();
        T->Post();
        break;
      case 1:  // a text posted
        T->SetRecNo(RecNo);
        T->Edit();
        Message->SetAsString(RandomText());
        T->Post();
        break;
      case 2:  // an ID written in place
        T->EditInPlace(RecNo, [&] { Id->SetAsInteger(static_cast<int>(Rng() % 8)); });
        break;
      case 3:  // a text written in place
        T->EditInPlace(RecNo, [&] { Message->SetAsString(RandomText()); });
        break;
      case 4:  // a row appended, posted or in place
        if (Rng() % 2)
          Post(*T, RandomId(), RandomText());
        else
          T->AppendInPlace([&] {
            Id->SetAsInteger(static_cast<int>(Rng() % 8));
            Message->SetAsString(RandomText());
          });
        break;
      case 5:  // a row deleted
        if (T->RowCount() > 5) {
          T->SetRecNo(RecNo);
          T->Delete();
        }
        break;
      case 6: {  // an ID written through the row's bytes
        uint8_t* Slot = T->FieldSlot(T->WideRow(RecNo - 1), Id);
        TRowLayout::WriteInt32(Slot, static_cast<int32_t>(Rng() % 8));
        break;
      }
      case 7:  // another order, by ID or back by text
        T->SetIndexFieldNames(Rng() % 2 ? "ID" : (Rng() % 2 ? "Message DESC" : "Message"));
        break;
      default:  // nothing changed: the answers stay
        break;
    }
    ExpectAnswers(Round);
  }
}

// FindText visits the rows from Start in either direction, wrapping around, as a plain loop
// over RecordText does, and reads a field given by its object as GetRecordValue by name does.
TEST_F(MemInPlaceTest, FindTextAndReadsByFieldAnswerAsThePlainReads) {
  auto T = MakeMsgTable("ID");
  std::mt19937 Rng(5);
  for (int I = 0; I < 200; ++I)
    Post(*T, static_cast<int>(Rng() % 50), Rng() % 9 == 0 ? "needle " + std::to_string(I) : "hay");
  TField* Message = T->FieldByName("Message");
  const int Rows = T->RowCount();
  for (int Start = 1; Start <= Rows; Start += 13) {
    for (int Step : {1, -1}) {
      for (int Count : {0, 5, Rows, Rows + 3}) {
        int Expected = 0;
        for (int I = 0; I < std::min(Count, Rows) && !Expected; ++I) {
          const int RecNo = ((Start - 1 + Step * I) % Rows + Rows) % Rows + 1;
          if (T->RecordText(RecNo, Message).starts_with("needle")) Expected = RecNo;
        }
        EXPECT_EQ(T->FindText(Message, Start, Step, Count,
                              [](std::string_view Text) { return Text.starts_with("needle"); }),
                  Expected)
            << Start << " " << Step << " " << Count;
      }
    }
  }
  EXPECT_THROW(T->FindText(Message, Rows + 1, 1, 1, [](std::string_view) { return true; }),
               EListError);
  EXPECT_THROW(T->FindText(T->FieldByName("ID"), 1, 1, 1, [](std::string_view) { return true; }),
               EDatabaseError);
  for (int RecNo = 1; RecNo <= Rows; RecNo += 7) {
    for (const char* Name : {"ID", "Group", "Message", "Color"}) {
      Variant ByName, ByField;
      T->GetRecordValue(RecNo, Name, ByName);
      T->GetRecordValue(RecNo, T->FieldByName(Name), ByField);
      EXPECT_EQ(VarIsNull(ByField) ? "null" : VarToStr(ByField),
                VarIsNull(ByName) ? "null" : VarToStr(ByName));
    }
  }
  auto Other = MakeMsgTable();
  Variant V;
  EXPECT_THROW(T->GetRecordValue(1, Other->FieldByName("ID"), V), EDatabaseError);
  EXPECT_THROW(T->GetRecordValue(Rows + 1, Message, V), EListError);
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

// A refused index text, on an empty table or on one with rows, leaves FindRecNo answering
// what a scan from the first row finds, whatever the hint, and never reading a field list that
// the refusal left empty.
TEST_F(MemInPlaceTest, FindRecNoAfterARefusedIndexTextAnswersAsAScan) {
  for (const char* Refused : {"Bogus", ";ID", "Bogus;ID", "ID;Bogus", "ID DESC;Bogus"}) {
    for (const bool RowsFirst : {false, true}) {
      SCOPED_TRACE(std::string(Refused) + (RowsFirst ? " with rows" : " on an empty table"));
      auto T = MakeMsgTable("ID");
      if (RowsFirst) PostAll(*T, {3, 1, 2});
      EXPECT_THROW(T->SetIndexFieldNames(Refused), EDatabaseError);
      TField* Id = T->FieldByName("ID");
      if (!RowsFirst) {
        EXPECT_EQ(T->FindRecNo(Id, 2, 0, 2), 0);
      }
      PostAll(*T, {5, 2, 0, 4, 2});
      const std::vector<std::string> Ids = Column(*T);
      const int Count = T->RowCount();
      for (int Key = -1; Key <= 6; ++Key) {
        const auto First = std::find(Ids.begin(), Ids.end(), std::to_string(Key));
        const int Expected = First == Ids.end() ? 0 : static_cast<int>(First - Ids.begin()) + 1;
        for (int Hint = 0; Hint <= Count + 1; ++Hint)
          ASSERT_EQ(T->FindRecNo(Id, Key, 0, Hint), Expected) << "key " << Key << " hint " << Hint;
      }
    }
  }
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
  const uint8_t* Slot = T->FieldSlot(T->WideRow(0), T->FieldByName("Message"));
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

// A row appended in place where the window shows rows, or past the end the window stands at,
// comes into the window at once: a walk reaches it and a grid's rows include it.
TEST_F(MemInPlaceTest, ARowAppendedInPlaceBesideTheWindowJoinsIt) {
  struct TCase {
    const char* Name;
    int Rows;     // IDs 10, 20, ...
    bool AtLast;  // the cursor at the last row with Eof set, else at the first row
    int NewId;
    std::vector<int> Window;  // the window's IDs afterwards
  } const Cases[] = {
      {"past the last row, at Eof", 6, true, 99, {30, 40, 50, 60}},
      {"between the rows shown", 6, false, 25, {10, 20, 25, 30}},
      {"into a window with room", 2, false, 99, {10, 20, 99}},
      {"after the rows shown, out of sight", 6, false, 55, {10, 20, 30, 40}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto T = MakeMsgTable();
    for (int I = 1; I <= C.Rows; ++I) Post(*T, 10 * I);
    TDataSource Source;
    Source.SetDataSet(T.get());
    TCountingLink Grid;
    Grid.SetBufferCount(4);
    Grid.SetDataSource(&Source);
    T->First();
    if (C.AtLast) {
      T->Last();
      T->Next();
      ASSERT_TRUE(T->Eof());
    }
    T->AppendInPlace([&] { T->FieldByName("ID")->SetAsInteger(C.NewId); });
    std::vector<int> Window;
    for (int W = 0; W < T->WindowRecordCount(); ++W) {
      const int Saved = T->SetActiveRecord(W);
      Window.push_back(CurrentId(*T));
      T->SetActiveRecord(Saved);
    }
    EXPECT_EQ(Window, C.Window);
    if (C.AtLast) {
      T->Next();
      EXPECT_FALSE(T->Eof());
      EXPECT_EQ(CurrentId(*T), C.NewId);
    }
    Grid.SetDataSource(nullptr);
  }
}

// The window is re-read around the row it shows, wherever reading it left the cursor.
TEST_F(MemInPlaceTest, AnEditInPlaceOfARowShownKeepsTheActiveRow) {
  auto T = MakeMsgTable();
  for (int I = 1; I <= 6; ++I) Post(*T, 10 * I);
  TDataSource Source;
  Source.SetDataSet(T.get());
  TCountingLink Grid;
  Grid.SetBufferCount(4);
  Grid.SetDataSource(&Source);
  T->Last();
  for (const int RecNo : {6, 4}) {
    T->EditInPlace(RecNo, [&] { T->FieldByName("Message")->SetAsString("changed"); });
    EXPECT_EQ(CurrentId(*T), 60) << RecNo;
    EXPECT_EQ(T->ActiveRecord(), 3) << RecNo;
  }
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "changed");
  Grid.SetDataSource(nullptr);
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

// ------------------------------------------------------------------------------ readers
TEST_F(MemInPlaceTest, GetRecordValueReadsOneRowWithoutTouchingTheCursor) {
  auto T = MakeMsgTable("ID");
  Post(*T, 1, "one");
  Post(*T, 2, "two");
  T->SetRecNo(1);
  T->Edit();
  T->FieldByName("Message")->SetAsString("pending");
  Variant V;
  T->GetRecordValue(0, "Message", V);  // the active buffer
  EXPECT_EQ(VarToStr(V), "pending");
  T->GetRecordValue(1, "Message", V);  // the stored row
  EXPECT_EQ(VarToStr(V), "one");
  T->GetRecordValue(2, "ID", V);
  EXPECT_EQ(VarToInt(V), 2);
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "pending");
  T->Cancel();

  for (int Bad : {3, -1}) {
    EXPECT_THROW(T->GetRecordValue(Bad, "ID", V), EListError) << Bad;
    EXPECT_EQ(T->DirectRecNo(), 0);
  }
  EXPECT_THROW(T->GetRecordValue(1, "Nope", V), EDatabaseError);
  EXPECT_EQ(T->DirectRecNo(), 0);
}

TEST_F(MemInPlaceTest, OneVariantReadRowAfterRowTakesEachValueWhole) {
  // A search reads every row into the same variant; the text of one row must not survive
  // into the next, whatever the variant held before.
  TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TStringField>("Text", fkData, 40);
  T.CreateField<TWideStringField>("Wide", fkData, 8);
  T.Open();
  const std::vector<std::string> Texts = {"a long text that needs the heap", "", "short", ""};
  for (size_t I = 0; I < Texts.size(); ++I) {
    T.Append();
    T.FieldByName("ID")->SetAsInteger(static_cast<int>(I));
    if (!Texts[I].empty()) T.FieldByName("Text")->SetAsString(Texts[I]);
    T.FieldByName("Wide")->SetAsString("w" + std::to_string(I));
    T.Post();
  }
  Variant V = VarArrayOf({Variant(1), Variant(std::u16string(u"x"))});
  for (int RecNo = 1; RecNo <= T.RowCount(); ++RecNo) {
    SCOPED_TRACE(RecNo);
    const std::string& Expected = Texts[static_cast<size_t>(RecNo - 1)];
    T.GetRecordValue(RecNo, "Text", V);
    if (Expected.empty()) {
      EXPECT_TRUE(VarIsNull(V));
    } else {
      EXPECT_EQ(VarType(V), varString);
      EXPECT_EQ(V.StrValue(), Expected);
      EXPECT_TRUE(V.WideValue().empty());
      EXPECT_TRUE(V.Elements().empty());
    }
    Variant Fresh;
    T.GetRecordValue(RecNo, "Text", Fresh);
    EXPECT_EQ(VarType(V), VarType(Fresh));
    EXPECT_TRUE(VarEquals(V, Fresh));
    T.GetRecordValue(RecNo, "Wide", V);
    EXPECT_EQ(VarToStr(V), "w" + std::to_string(RecNo - 1));
  }
}

TEST_F(MemInPlaceTest, GetRecordValueRefusesCalculatedFieldsWithAGeneralError) {
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("ID");
  T->CreateField<TIntegerField>("Calc", fkCalculated);
  T->Open();
  T->AppendRecord({1});
  Variant V;
  try {
    T->GetRecordValue(1, "Calc", V);
    FAIL();
  } catch (const EDatabaseError&) {
    FAIL() << "a database error";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Невозможно получить значение калькулируемого или lookup-поля");
  }
  EXPECT_EQ(T->DirectRecNo(), 0);
}

// Every row of a table with nulls, empty texts, texts filling their field and every integer
// width: the in-place readers answer what GetRecordValue answers, by the same null rule.
TEST_F(MemInPlaceTest, InPlaceReadersGiveWhatTheFieldsGive) {
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("ID");
  T->CreateField<TSmallintField>("Small");
  T->CreateField<TWordField>("Word");
  T->CreateField<TLargeintField>("Large");
  T->CreateField<TStringField>("Message", fkData, 16);
  T->SetIndexFieldNames("ID");
  T->Open();
  const std::string Full(16, 'x');
  struct TRow {
    std::optional<int64_t> Small, Word, Large;
    std::string Message;
  };
  const std::vector<TRow> Rows = {
      {-32768, 65535, INT64_MIN, "hello"},
      {32767, 0, INT64_MAX, Full},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {0, 1, -1, "a\xff\x01z"},
  };
  for (size_t I = 0; I < Rows.size(); ++I) {
    T->Append();
    T->FieldByName("ID")->SetAsInteger(static_cast<int>(10 - I));
    if (Rows[I].Small) T->FieldByName("Small")->SetAsInteger(static_cast<int>(*Rows[I].Small));
    if (Rows[I].Word) T->FieldByName("Word")->SetAsInteger(static_cast<int>(*Rows[I].Word));
    if (Rows[I].Large) T->FieldByName("Large")->SetAsLargeInt(*Rows[I].Large);
    T->FieldByName("Message")->SetAsString(Rows[I].Message);
    T->Post();
  }
  // A text present by its flag but empty reads as null, as it does through the field.
  const int Flag = T->FieldSlotOffsets()[4];
  T->WideRow(1)[Flag] = 1;  // ID 8, the row posted with an empty text
  T->WideRow(1)[Flag + 1] = 0;
  const int Cursor = T->RecNo();
  for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo) {
    for (const char* Name : {"ID", "Small", "Word", "Large"}) {
      Variant V;
      T->GetRecordValue(RecNo, Name, V);
      const std::optional<int64_t> Read = T->RecordInteger(RecNo, T->FieldByName(Name));
      ASSERT_EQ(Read.has_value(), !VarIsNull(V)) << Name << " of row " << RecNo;
      if (Read) {
        EXPECT_EQ(*Read, V.IntValue()) << Name << " of row " << RecNo;
      }
    }
    Variant V;
    T->GetRecordValue(RecNo, "Message", V);
    EXPECT_EQ(std::string(T->RecordText(RecNo, T->FieldByName("Message"))),
              VarIsNull(V) ? std::string() : VarToStr(V))
        << "row " << RecNo;
  }
  EXPECT_EQ(T->RecordText(1, T->FieldByName("Message")), "a\xff\x01z")
      << "the row sorted first (ID 7) was posted last";
  EXPECT_EQ(T->RecordText(2, T->FieldByName("Message")), "") << "an empty text set by its flag";
  EXPECT_EQ(T->RecordText(3, T->FieldByName("Message")), Full) << "a text filling its field";
  EXPECT_EQ(T->RecordText(4, T->FieldByName("Message")), "hello");
  EXPECT_EQ(T->RecNo(), Cursor);
}

TEST_F(MemInPlaceTest, InPlaceReadersRefuseWhatTheyCannotRead) {
  auto T = MakeMsgTable();
  Post(*T, 1, "one");
  auto Other = MakeMsgTable();
  Post(*Other, 1, "other");
  TField* Message = T->FieldByName("Message");
  TField* Color = T->FieldByName("Color");
  auto Raises = [](auto&& Read, const std::string& Expected) {
    try {
      Read();
      return std::string("nothing raised");
    } catch (const EDatabaseError& E) {
      return E.Message() == Expected ? std::string() : "raised " + E.Message();
    }
  };
  EXPECT_EQ(Raises([&] { T->RecordText(1, Color); }, "Field 'Color' is not a text data field"), "");
  EXPECT_EQ(
      Raises([&] { T->RecordInteger(1, Message); }, "Field 'Message' is not an integer data field"),
      "");
  EXPECT_EQ(Raises([&] { T->RecordText(1, Other->FieldByName("Message")); },
                   "Field 'Message' is not a text data field"),
            "")
      << "a field of another table";
  EXPECT_EQ(Raises([&] { T->RecordInteger(1, nullptr); }, "Field '' is not an integer data field"),
            "");
  EXPECT_EQ(Raises([&] { T->GetRecordText(1, Other->FieldByName("Message"), true); },
                   "Field 'Message' does not belong to this table"),
            "");
  for (int RecNo : {0, 2, -1}) {
    EXPECT_THROW(T->RecordText(RecNo, Message), EListError) << RecNo;
    EXPECT_THROW(T->RecordInteger(RecNo, Color), EListError) << RecNo;
    EXPECT_THROW(T->GetRecordId(RecNo), EListError) << RecNo;
  }
  EXPECT_THROW(T->GetRecordText(2, Message, true), EListError);
}

// A text handler that reads another field: GetRecordText gives, for every row, the text the
// field gives with the cursor on that row, without moving the cursor, firing an event or
// touching the row being edited; record number 0 reads the edit buffer.
TEST_F(MemInPlaceTest, GetRecordTextGoesThroughTheHandlerWithoutMovingAnything) {
  auto T = MakeMsgTable();
  for (int Id : {3, 1, 2}) {
    T->Append();
    T->FieldByName("ID")->SetAsInteger(Id);
    T->FieldByName("Message")->SetAsString("m" + std::to_string(Id));
    T->FieldByName("Color")->SetAsInteger(Id * 100);
    T->Post();
  }
  TField* Message = T->FieldByName("Message");
  Message->OnGetText = [&T](TField& Sender, std::string& Text, bool DisplayText) {
    Text = Sender.AsString() + "/" + T->FieldByName("Color")->AsString() +
           (DisplayText ? "/display" : "/edit");
  };
  std::vector<std::string> AtCursor;
  for (int RecNo = 1; RecNo <= 3; ++RecNo) {
    T->SetRecNo(RecNo);
    AtCursor.push_back(Message->DisplayText() + "|" + Message->Text());
  }
  EXPECT_EQ(AtCursor[0], "m1/100/display|m1/100/edit");

  T->SetRecNo(2);
  T->Edit();
  T->FieldByName("Color")->SetAsInteger(7);
  TEventLog Events;
  Events.Attach(*T);
  int Changes = 0;
  TDataSource Source;
  Source.SetDataSet(T.get());
  struct TCounter : TDataLink {
    int& Count;
    explicit TCounter(int& C) : Count(C) {}
    void DataSetChanged() override { ++Count; }
    void RecordChanged(TField*) override { ++Count; }
  } Counter(Changes);
  Counter.SetDataSource(&Source);
  for (int RecNo = 1; RecNo <= 3; ++RecNo)
    EXPECT_EQ(
        T->GetRecordText(RecNo, Message, true) + "|" + T->GetRecordText(RecNo, Message, false),
        AtCursor[static_cast<size_t>(RecNo - 1)])
        << "row " << RecNo << ": the stored row, not the edit buffer";
  EXPECT_EQ(T->GetRecordText(0, Message, true), "m2/7/display") << "the edit buffer";
  EXPECT_EQ(T->State(), dsEdit);
  EXPECT_EQ(T->FieldByName("Color")->AsInteger(), 7);
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Events.BeforeScroll + Events.AfterScroll, 0);
  T->Post();
  EXPECT_EQ(T->RecNo(), 2);
  EXPECT_EQ(T->GetRecordText(2, Message, false), "m2/7/edit");
  Message->OnGetText = nullptr;
  EXPECT_EQ(T->GetRecordText(3, Message, true), "m3") << "without a handler, the field's text";
}

TEST_F(MemInPlaceTest, RecordIdsByRecordNumberAreTheBookmarks) {
  auto T = MakeMsgTable();
  for (int Id : {5, 3, 9}) Post(*T, Id);
  for (int RecNo = 1; RecNo <= 3; ++RecNo) {
    T->SetRecNo(RecNo);
    const TBookmarkStr Bookmark = T->Bookmark();
    int32_t Id;
    ASSERT_EQ(Bookmark.size(), sizeof Id);
    std::memcpy(&Id, Bookmark.data(), sizeof Id);
    EXPECT_EQ(T->GetRecordId(RecNo), Id) << RecNo;
  }
  EXPECT_EQ(T->GetRecordId(1), INT32_MIN + 2) << "ID 3 was the second row posted";
}

// ------------------------------------------------------------------------------ access lock

TEST_F(MemInPlaceTest, MultithreadedCreatesOneLockAndDropsIt) {
  auto T = MakeMsgTable("ID", false);
  EXPECT_FALSE(T->Multithreaded());
  T->SetMultithreaded(false);  // nothing to drop
  EXPECT_EQ(T->AccessLock(), nullptr);
  T->SetMultithreaded(true);
  std::recursive_mutex* Lock = T->AccessLock();
  ASSERT_NE(Lock, nullptr);
  T->SetMultithreaded(true);
  EXPECT_EQ(T->AccessLock(), Lock);
  T->Open();
  T->Append();
  T->FieldByName("ID")->SetAsInteger(1);
  T->FieldByName("Color")->SetAsInteger(2);
  T->Post();
  Variant V;
  // The lock is recursive: a reader that holds it may read by record number.
  Lock->lock();
  T->GetRecordValue(1, "Color", V);
  Lock->unlock();
  EXPECT_EQ(VarToInt(V), 2);
  T->SetMultithreaded(false);
  EXPECT_FALSE(T->Multithreaded());
  T->SetMultithreaded(true);  // switched on again for the destructor to switch off
}

}  // namespace
}  // namespace vellum::test
