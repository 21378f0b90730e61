/*
 * Checks the in-memory table's blob stream: how it opens in each dataset state, how reads, writes,
 * seeks and clears act on the blob slot of the active record buffer, and how posting, cancelling
 * and closing move that slot's value to or from the stored rows. A fixture builds a three-row
 * table with a blob and a memo; helpers open streams as TMemBlobStream, read the active slot, and
 * read stored values by record number, apart from the cursor. Standalone tests cover calculated
 * fields, a row attached before opening, every blob field type, and lookups that read memo values.
 */
#include "memtbl/memblobstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/memtbl_internal.h"
#include "rtl/errordisplay.h"

namespace vellum {
namespace {

using namespace std::string_literals;

// Exposes the protected CloseBlob so the tests can call it.
class TBlobTable : public TMemTable {
 public:
  using TMemTable::CloseBlob;
};

// A table of ID, Data (blob) and Note (memo) with rows 1 "one", 2 "two", 3 "three" in Data.
class MemBlobStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    T.CreateField<TIntegerField>("ID");
    Data = T.CreateField<TBlobField>("Data");
    Note = T.CreateField<TMemoField>("Note");
    T.Open();
    for (const auto& [Id, Value] :
         std::vector<std::pair<int, std::string>>{{1, "one"}, {2, "two"}, {3, "three"}}) {
      T.Append();
      T.FieldByName("ID")->SetAsInteger(Id);
      Data->SetAsString(Value);
      T.Post();
    }
    T.First();
  }

  std::unique_ptr<TMemBlobStream> Stream(TBlobStreamMode Mode, TBlobField* Field = nullptr) {
    // CreateBlobStream returns a plain TStream; the cast assumes the table made a TMemBlobStream,
    // which the tests need for IsOpen, UsesBuffer and IsModified.
    std::unique_ptr<TStream> S = T.CreateBlobStream(Field ? Field : Data, Mode);
    return std::unique_ptr<TMemBlobStream>(static_cast<TMemBlobStream*>(S.release()));
  }
  // The active buffer's Data slot.
  std::string Slot() { return T.GetBufferBlobValue(Data, T.ActiveBuffer()); }
  static std::string ReadAll(TStream& S) {
    std::string Result(static_cast<size_t>(S.Size()), '\0');
    S.SetPosition(0);
    // Size bytes are read from position 0; the string is cut to what Read returns, so a short read
    // gives a shorter result rather than trailing zero bytes.
    Result.resize(static_cast<size_t>(S.Read(Result.data(), S.Size())));
    return Result;
  }
  // The Data value of every row, read by record number.
  std::vector<std::string> StoredValues() {
    // Values come from GetRecordValue by record number, not from the cursor, so they show what was
    // posted; a null becomes the text "null".
    std::vector<std::string> Result;
    for (int RecNo = 1; RecNo <= T.RowCount(); ++RecNo) {
      Variant V;
      T.GetRecordValue(RecNo, "Data", V);
      Result.push_back(VarIsNull(V) ? "null" : VarToStr(V));
    }
    return Result;
  }

  TBlobTable T;
  TBlobField* Data = nullptr;
  TBlobField* Note = nullptr;
};

TEST_F(MemBlobStreamTest, AWriteStreamEmptiesTheValueBeforeTheFirstByte) {
  // bmWrite empties the slot as soon as the stream opens, before any byte, and counts as modified;
  // after Cancel, a bmReadWrite stream still sees the stored three bytes of "one".
  T.Edit();
  auto S = Stream(bmWrite);
  EXPECT_TRUE(S->IsOpen());
  EXPECT_TRUE(S->UsesBuffer());
  EXPECT_TRUE(S->IsModified());
  EXPECT_EQ(S->Size(), 0);
  EXPECT_EQ(Slot(), "");
  // Read-write keeps the value.
  S.reset();
  T.Cancel();
  T.Edit();
  EXPECT_EQ(Stream(bmReadWrite)->Size(), 3);
}

struct TWriteCase {
  const char* Name;
  int64_t Position;
  std::string Bytes;
  std::string Expected;
};

TEST_F(MemBlobStreamTest, WritesOverwriteAndLengthenWithZeroBytesInTheGap) {
  // Each case writes Bytes at Position over "one", checks the stream and the buffer slot, then
  // cancels to restore "one". "XY" at 6 fills positions 3 to 5 with zero bytes, giving 8 bytes; an
  // empty write at 5 still lengthens the value to 5.
  const TWriteCase Cases[] = {
      {"at the start", 0, "O", "One"},
      {"across the end", 2, "eee", "oneee"},
      {"at the end", 3, "!", "one!"},
      {"past the end", 6, "XY", "one\0\0\0XY"s},
      {"nothing past the end", 5, "", "one\0\0"s},
  };
  for (const TWriteCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    T.Edit();
    {
      auto S = Stream(bmReadWrite);
      EXPECT_EQ(S->Seek(C.Position, TSeekOrigin::soBeginning), C.Position);
      EXPECT_EQ(S->Write(C.Bytes.data(), static_cast<int64_t>(C.Bytes.size())),
                static_cast<int64_t>(C.Bytes.size()));
      EXPECT_EQ(S->Position(), C.Position + static_cast<int64_t>(C.Bytes.size()));
      EXPECT_EQ(ReadAll(*S), C.Expected);
    }
    EXPECT_EQ(Slot(), C.Expected);
    T.Cancel();
  }
}

TEST_F(MemBlobStreamTest, ClearValueEmptiesTheWholeValueFromTheMiddle) {
  T.Edit();
  auto S = Stream(bmReadWrite);
  S->Seek(2, TSeekOrigin::soBeginning);
  // ClearValue drops every byte, not only those after the position, and leaves the position at 2,
  // past the new end.
  S->ClearValue();
  EXPECT_EQ(S->Size(), 0);
  EXPECT_EQ(S->Position(), 2);
  EXPECT_TRUE(S->IsModified());
  EXPECT_EQ(Slot(), "");
}

struct TSeekCase {
  int64_t Offset;
  TSeekOrigin Origin;
  int64_t Expected;
};

TEST_F(MemBlobStreamTest, SeekIsNotClampedAndReadsOutsideTheValueGiveNothing) {
  auto S = Stream(bmRead);
  S->Seek(1, TSeekOrigin::soBeginning);
  // Seeks are not clamped: from 1, to 10; current −4 gives 6; end +2 gives 5 on a size of 3; end
  // −5 gives −2; current +3 gives 1.
  const TSeekCase Cases[] = {
      {10, TSeekOrigin::soBeginning, 10}, {-4, TSeekOrigin::soCurrent, 6},
      {2, TSeekOrigin::soEnd, 5},         {-5, TSeekOrigin::soEnd, -2},
      {3, TSeekOrigin::soCurrent, 1},
  };
  for (const TSeekCase& C : Cases) EXPECT_EQ(S->Seek(C.Offset, C.Origin), C.Expected);
  char Byte = 0;
  ASSERT_EQ(S->Read(&Byte, 1), 1);
  EXPECT_EQ(Byte, 'n');
  char Bytes[8] = {};
  // From position 1 of "one", 'n' was read, so only 'e' is left.
  EXPECT_EQ(S->Read(Bytes, 8), 1);  // only the rest
  // At the end, past it or below zero, Read returns 0 and leaves the position where it was.
  for (int64_t Position : {int64_t{3}, int64_t{4}, int64_t{100}, int64_t{-1}}) {
    S->Seek(Position, TSeekOrigin::soBeginning);
    EXPECT_EQ(S->Read(Bytes, 8), 0) << Position;
    EXPECT_EQ(S->Position(), Position);
  }
}

TEST_F(MemBlobStreamTest, AWriteBeforeTheStartOrPastThe32BitRangeWritesNothing) {
  T.Edit();
  auto S = Stream(bmReadWrite);
  // At −1, INT32_MAX and 2^40 the write returns 0 and changes neither the slot nor the modified
  // flag.
  for (int64_t Position : {int64_t{-1}, int64_t{INT32_MAX}, int64_t{1} << 40}) {
    S->Seek(Position, TSeekOrigin::soBeginning);
    EXPECT_EQ(S->Write("ab", 2), 0) << Position;
  }
  EXPECT_EQ(Slot(), "one");
  EXPECT_FALSE(S->IsModified());
}

struct TOpenCase {
  const char* Name;
  TDataSetState State;  // dsBrowse, dsEdit or dsInsert
  bool ReadOnly;
  bool Pending;  // the field has a change of its own
  TBlobStreamMode Mode;
  const char* Error;  // nullptr: the stream opens
  bool UsesBuffer;
};

TEST_F(MemBlobStreamTest, OpeningChecksReadOnlyFieldsAndTheStateForStreamsThatMayWrite) {
  const std::string ReadOnlyText = "Поле 'Data' не может быть изменено";
  // Streams that may write need edit or insert state, else SMemNotEditing; a read-only field
  // refuses a write stream with the dataset's message unless the field already has a pending
  // change. Read streams open in any state shown.
  const TOpenCase Cases[] = {
      {"read in browse", dsBrowse, false, false, bmRead, nullptr, true},
      {"write in browse", dsBrowse, false, false, bmWrite, SMemNotEditing, false},
      {"read-write in browse", dsBrowse, false, false, bmReadWrite, SMemNotEditing, false},
      {"write in edit", dsEdit, false, false, bmWrite, nullptr, true},
      {"write in insert", dsInsert, false, false, bmReadWrite, nullptr, true},
      {"write to read-only", dsEdit, true, false, bmWrite, ReadOnlyText.c_str(), false},
      {"read of read-only", dsEdit, true, false, bmRead, nullptr, true},
      {"pending change, read-only", dsEdit, true, true, bmReadWrite, nullptr, true},
  };
  for (const TOpenCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Browse cases change no state; flags are reset and Cancel runs after each case, so the next
    // one starts in browse with a writable field.
    if (C.State == dsEdit) T.Edit();
    if (C.State == dsInsert) T.Append();
    Data->SetReadOnly(C.ReadOnly);
    Data->SetModified(C.Pending);
    if (C.Error) {
      try {
        Stream(C.Mode);
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), C.Error);
      }
    } else {
      auto S = Stream(C.Mode);
      EXPECT_TRUE(S->IsOpen());
      EXPECT_EQ(S->UsesBuffer(), C.UsesBuffer);
    }
    Data->SetReadOnly(false);
    Data->SetModified(false);
    T.Cancel();
  }
}

TEST_F(MemBlobStreamTest, AReadStreamRefusesWrites) {
  // A read stream ignores Write, ClearValue and SetSize even in edit state, so the slot keeps
  // "one".
  T.Edit();
  auto S = Stream(bmRead);
  EXPECT_EQ(S->Write("xyz", 3), 0);
  S->ClearValue();
  S->SetSize(0);
  EXPECT_FALSE(S->IsModified());
  EXPECT_EQ(Slot(), "one");
}

TEST_F(MemBlobStreamTest, WithoutARecordBufferTheStreamIsClosedAndEmpty) {
  TBlobTable Empty;
  Empty.CreateField<TIntegerField>("ID");
  auto* Blob = Empty.CreateField<TBlobField>("Data");
  Empty.Open();
  // The empty table has no record buffer, so the stream is created without a state check but is
  // closed, has no buffer, and reads, writes and sizes as nothing.
  std::unique_ptr<TStream> S = Empty.CreateBlobStream(Blob, bmReadWrite);  // no state check
  auto* M = static_cast<TMemBlobStream*>(S.get());
  EXPECT_FALSE(M->IsOpen());
  EXPECT_EQ(M->Buffer(), nullptr);
  char Bytes[4];
  EXPECT_EQ(S->Size(), 0);
  EXPECT_EQ(S->Read(Bytes, 4), 0);
  EXPECT_EQ(S->Write("ab", 2), 0);
}

TEST_F(MemBlobStreamTest, ABrowseReadStreamReadsTheRowUnderTheCursor) {
  T.Next();
  EXPECT_EQ(ReadAll(*Stream(bmRead)), "two");
  T.Last();
  EXPECT_EQ(Data->AsString(), "three");
  EXPECT_TRUE(Note->IsNull());
}

TEST(MemBlobCursorRowTest, AStreamOffTheActiveBufferReadsTheStoredRowAtTheCursor) {
  // Calculated fields are computed in the buffer being filled, while the cursor stands on the
  // row being read: the stream reads that row.
  TMemTable T;
  auto* Data = T.CreateField<TBlobField>("Data");
  auto* Length = T.CreateField<TIntegerField>("Length", fkCalculated);
  std::vector<bool> UsedBuffer;
  // OnCalcFields opens a read stream while the table fills another buffer; lengths 1, 3 and 2 show
  // each stream read the row under the cursor, and at least one recorded flag shows a stream that
  // did not use the active buffer.
  T.OnCalcFields = [&](TDataSet&) {
    std::unique_ptr<TStream> S = T.CreateBlobStream(Data, bmRead);
    UsedBuffer.push_back(static_cast<TMemBlobStream*>(S.get())->UsesBuffer());
    Length->SetAsInteger(static_cast<int32_t>(S->Size()));
  };
  T.Open();
  for (const char* Value : {"a", "bbb", "cc"}) {
    T.Append();
    Data->SetAsString(Value);
    T.Post();
  }
  std::vector<int> Lengths;
  UsedBuffer.clear();
  for (T.First(); !T.Eof(); T.Next()) Lengths.push_back(Length->AsInteger());
  EXPECT_EQ(Lengths, (std::vector<int>{1, 3, 2}));
  EXPECT_NE(std::find(UsedBuffer.begin(), UsedBuffer.end(), false), UsedBuffer.end());
}

// Regression: Locate and Lookup read, for every row they tested, the blob of the row at the
// cursor, and so did a lookup field whose result is a memo.
TEST_F(MemBlobStreamTest, LocateAndLookupReadTheBlobOfEachRowTheyTest) {
  const std::vector<std::string> Notes = {"alpha", "beta", "gamma"};
  // The memos alpha, beta and gamma are posted to rows 1 to 3 through SetRecNo, so each row Locate
  // and Lookup test has its own memo.
  for (int RecNo = 1; RecNo <= 3; ++RecNo) {
    T.SetRecNo(RecNo);
    T.Edit();
    Note->SetAsString(Notes[static_cast<size_t>(RecNo - 1)]);
    T.Post();
  }
  TField* Id = T.FieldByName("ID");
  T.First();
  EXPECT_TRUE(T.Locate("Note", "gamma", 0));
  EXPECT_EQ(Id->AsInteger(), 3);
  T.First();
  EXPECT_TRUE(T.Locate("Data;ID", VarArrayOf({Variant("two"), Variant(2)}), 0));
  EXPECT_EQ(Id->AsInteger(), 2);
  // A failed Locate leaves the cursor on the row found before, ID 2.
  EXPECT_FALSE(T.Locate("Note", "delta", 0));
  EXPECT_EQ(Id->AsInteger(), 2);

  T.First();
  EXPECT_EQ(VarToStr(T.Lookup("ID", 3, "Note")), "gamma");
  EXPECT_EQ(VarToStr(T.Lookup("Note", "beta", "Data")), "two");
  // Lookup reads other rows' memos without moving the cursor off row 1.
  EXPECT_EQ(Id->AsInteger(), 1) << "a lookup leaves the cursor where it was";

  // A lookup field of another table showing the memo of the row its key names.
  TMemTable Master;
  // Master's Ref values 3 and 2 resolve through ID to those rows' memos, in that order.
  Master.CreateField<TIntegerField>("Ref");
  TField* Shown = Master.CreateField<TStringField>("Shown", fkLookup, 20);
  Shown->SetLookupDataSet(&T);
  Shown->KeyFields = "Ref";
  Shown->LookupKeyFields = "ID";
  Shown->LookupResultField = "Note";
  Master.Open();
  for (int Ref : {3, 2}) Master.AppendRecord({Ref});
  std::vector<std::string> Seen;
  for (Master.First(); !Master.Eof(); Master.Next()) Seen.push_back(Shown->AsString());
  EXPECT_EQ(Seen, (std::vector<std::string>{"gamma", "beta"}));
}

// Regression: a row attached while its table was closed got no blob values, and a blob posted
// to it after the open went nowhere.
TEST(MemBlobAttachTest, ARowAttachedWhileClosedKeepsTheBlobPostedToIt) {
  TMemTable T;
  TField* Id = T.CreateField<TIntegerField>("ID");
  TField* Note = T.CreateField<TMemoField>("Note");
  // The row is created before Open; Open must give it one blob slot for the memo, so the value
  // posted later lands in it and reads back both through the cursor and by record number.
  auto* Row = new TMemoryRecord(&T);  // listed, so the table owns it
  T.Open();
  ASSERT_EQ(T.RowCount(), 1);
  EXPECT_EQ(Row->BlobValues().size(), 1u);
  T.First();
  T.Edit();
  Id->SetAsInteger(1);
  Note->SetAsString("kept");
  T.Post();
  ASSERT_EQ(Row->BlobValues().size(), 1u);
  EXPECT_EQ(Row->BlobValues()[0], "kept");
  T.First();
  EXPECT_EQ(Note->AsString(), "kept");
  Variant V;
  T.GetRecordValue(1, "Note", V);
  EXPECT_EQ(VarToStr(V), "kept");
}

// Regression: clearing a blob field (Clear, or a null variant) wrote a null through the
// field's native buffer, which a blob has not: the value stayed.
TEST_F(MemBlobStreamTest, ClearingABlobFieldEmptiesItsValue) {
  T.Edit();
  // Clear and a null variant both empty the value, so rows 1 and 2 read back as null.
  Data->Clear();
  EXPECT_TRUE(Data->IsNull());
  T.Post();
  T.Next();
  T.Edit();
  Data->SetAsVariant(Variant::Null());
  T.Post();
  EXPECT_EQ(StoredValues(), (std::vector<std::string>{"null", "null", "three"}));
}

TEST_F(MemBlobStreamTest, PostingStoresTheValueAndClearsThePendingChange) {
  // Post copies the slot into row 2 and clears Data's pending change; the memo set in the same
  // edit is stored as well.
  T.Next();
  T.Edit();
  Data->SetAsString("deux");
  EXPECT_TRUE(Data->Modified());
  Note->SetAsString("a memo");
  T.Post();
  EXPECT_FALSE(Data->Modified());
  EXPECT_EQ(StoredValues(), (std::vector<std::string>{"one", "deux", "three"}));
  Variant V;
  T.GetRecordValue(2, "Note", V);
  EXPECT_EQ(VarToStr(V), "a memo");
}

TEST_F(MemBlobStreamTest, CancellingAnEditRestoresTheStoredValueAndAnInsertEmptiesIt) {
  // CloseBlob drops the unposted change, restoring the stored "one" in edit and an empty slot in
  // insert; Cancel then leaves all three stored values unchanged and removes the appended row.
  T.Edit();
  Data->SetAsString("changed");
  T.CloseBlob(Data);
  EXPECT_EQ(Slot(), "one");
  Data->SetAsString("changed again");
  T.Cancel();
  EXPECT_EQ(Data->AsString(), "one");

  T.Append();
  Data->SetAsString("new");
  T.CloseBlob(Data);
  EXPECT_EQ(Slot(), "");
  Data->SetAsString("new again");
  T.Cancel();
  EXPECT_EQ(StoredValues(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(MemBlobStreamTest, ClosingAModifiedStreamAnnouncesTheChangeOnce) {
  // A stream closed without writing announces nothing and leaves Modified false; two writes
  // through one stream raise OnChange once, on close, and mark both field and table modified.
  int Changes = 0;
  Data->OnChange = [&](TField&) { ++Changes; };
  T.Edit();
  Stream(bmReadWrite).reset();
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(Data->Modified());
  {
    auto S = Stream(bmReadWrite);
    S->Write("x", 1);
    S->Write("y", 1);
  }
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Data->Modified());
  EXPECT_TRUE(T.Modified());
}

TEST_F(MemBlobStreamTest, AFailingChangeAnnouncementGoesToTheErrorDisplay) {
  // An exception thrown by OnChange on close does not escape the stream's destruction; it goes to
  // the error display in scope instead.
  std::vector<std::string> Shown;
  TErrorDisplayScope Recorder([&](const std::exception& E) { Shown.push_back(E.what()); });
  Data->OnChange = [](TField&) { throw Exception("refused in OnChange"); };
  T.Edit();
  EXPECT_NO_THROW(Stream(bmWrite).reset());
  EXPECT_EQ(Shown, std::vector<std::string>{"refused in OnChange"});
}

TEST_F(MemBlobStreamTest, ABlobReadByRecordNumberIsThatRowsBlob) {
  // Record numbers read stored rows regardless of the cursor, while record number 0 reads the
  // active buffer, here row 2.
  T.Next();  // the cursor on row 2 must not matter
  EXPECT_EQ(StoredValues(), (std::vector<std::string>{"one", "two", "three"}));
  Variant V;
  T.GetRecordValue(0, "Data", V);  // 0: the active buffer
  EXPECT_EQ(VarToStr(V), "two");
}

TEST_F(MemBlobStreamTest, SlotWritesReachOnlyTheActiveBufferAndNeverWhileFiltering) {
  // A slot write to a buffer other than the active one is dropped, and in dsFilter state a slot
  // write raises EDatabaseError.
  T.Edit();
  T.SetBufferBlobValue(Data, T.TempBuffer(), "elsewhere");
  EXPECT_EQ(T.GetBufferBlobValue(Data, T.TempBuffer()), "");
  T.SetBufferBlobValue(Data, T.ActiveBuffer(), "here");
  EXPECT_EQ(Slot(), "here");
  TTempStateGuard Filtering(T, dsFilter);
  EXPECT_THROW(T.SetBufferBlobValue(Data, T.ActiveBuffer(), "x"), EDatabaseError);
}

TEST(MemBlobFieldKindsTest, EveryBlobKindWritesAndReadsThroughTheStream) {
  // Every type from ftBlob to ftTypedBinary is made a field; the value holds an embedded zero
  // byte, so all 14 bytes must survive posting and reading back.
  for (int Type = ftBlob; Type <= ftTypedBinary; ++Type) {
    SCOPED_TRACE(FieldTypeName(static_cast<TFieldType>(Type)));
    TMemTable T;
    T.CreateField<TIntegerField>("ID");
    std::unique_ptr<TField> Owned = CreateFieldOfType(static_cast<TFieldType>(Type));
    Owned->SetFieldName("Value");
    auto* Blob = dynamic_cast<TBlobField*>(T.AddField(std::move(Owned)));
    ASSERT_NE(Blob, nullptr);
    T.Open();
    T.Append();
    Blob->SetAsString("bytes\0and more"s);
    T.Post();
    Variant V;
    T.GetRecordValue(1, "Value", V);
    EXPECT_EQ(VarToStr(V), "bytes\0and more"s);
    EXPECT_EQ(Blob->BlobSize(), 14);
  }
}

TEST_F(MemBlobStreamTest, OnlyBlobFieldsOfTheTableGetAStream) {
  // A non-blob field and a blob field of another table are both refused with EDatabaseError.
  EXPECT_THROW(T.CreateBlobStream(T.FieldByName("ID"), bmRead), EDatabaseError);
  TBlobTable Other;
  auto* Foreign = Other.CreateField<TBlobField>("Data");
  EXPECT_THROW(T.CreateBlobStream(Foreign, bmRead), EDatabaseError);
}

}  // namespace
}  // namespace vellum
