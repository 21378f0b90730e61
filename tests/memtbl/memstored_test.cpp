// The "Records" property of TMemTable and its loading at open.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbltest.h"
#include "rtl/filer.h"

namespace vellum {
namespace {

using test::MemTableTest;

// Builds tables of ID, Color and Message and moves the "Records" property between them through
// DefineProperties, the same call the component streaming makes.
class MemStoredTest : public MemTableTest {
 protected:
  // ID and Color integers, Message a 7-character text.
  static std::unique_ptr<test::TTestMemTable> MakeTable(const std::string& IndexFieldNames = "") {
    auto T = std::make_unique<test::TTestMemTable>();
    T->CreateField<TIntegerField>("ID");
    T->CreateField<TIntegerField>("Color");
    T->CreateField<TStringField>("Message", fkData, 7);
    // An empty text leaves the rows unordered; passing "ID" lets a test check that loading ignores
    // the index order.
    T->SetIndexFieldNames(IndexFieldNames);
    return T;
  }
  static void AddRow(TMemTable& T, int Id, int Color, const std::string& Message) {
    T.Append();
    T.FieldByName("ID")->SetAsInteger(Id);
    T.FieldByName("Color")->SetAsInteger(Color);
    T.FieldByName("Message")->SetAsString(Message);
    T.Post();
  }
  // What the component streaming keeps of T.
  static TBinaryProperties Write(TMemTable& T) {
    TPropertyWriter Writer;
    T.DefineProperties(Writer);
    // An inactive table adds no "Records" entry, so callers use count or at depending on whether
    // the table was open.
    return Writer.Properties();
  }
  static void Read(TMemTable& T, TBinaryProperties Properties) {
    TPropertyReader Reader(std::move(Properties));
    // The rows are not loaded here: they wait in PendingRecords until Open loads and releases
    // them.
    T.DefineProperties(Reader);
  }
  // Builds the stored layout: a 4-byte next auto-increment value, a 4-byte row count, both in host
  // byte order, then the raw rows. Payload(1, 0) is the 8 bytes an open, empty table writes.
  static std::string Payload(int32_t NextAutoInc, int32_t Count, const std::string& Rows = "") {
    std::string P(8, '\0');
    std::memcpy(P.data(), &NextAutoInc, 4);
    std::memcpy(P.data() + 4, &Count, 4);
    return P + Rows;
  }
  // Joins the three columns of each row as "ID/Color/Message", with "null" for a null value, so a
  // whole table compares as one vector.
  static std::vector<std::string> Values(TMemTable& T) {
    std::vector<std::string> Result;
    const std::vector<std::string> Ids = Column(T, "ID"), Colors = Column(T, "Color"),
                                   Texts = Column(T, "Message");
    for (size_t I = 0; I < Ids.size(); ++I)
      Result.push_back(Ids[I] + "/" + Colors[I] + "/" + Texts[I]);
    return Result;
  }
};

TEST_F(MemStoredTest, AnInactiveTableWritesNoRecordsAndAnEmptyActiveOneEightBytes) {
  auto T = MakeTable();
  EXPECT_EQ(Write(*T).count("Records"), 0u);
  T->Open();
  EXPECT_EQ(Write(*T).at("Records"), Payload(1, 0));
}

TEST_F(MemStoredTest, RowsComeBackInStoredOrderWithFreshRecordIdsAndTheStoredAutoInc) {
  auto Source = MakeTable();
  Source->CreateField<TAutoIncField>("Seq");
  Source->Open();
  AddRow(*Source, 5, 0xFF00, "five");
  AddRow(*Source, 3, 0x00FF, "three");
  AddRow(*Source, 9, 7, "");
  Source->First();
  Source->Next();
  Source->Delete();  // record IDs now have a gap
  // Three appends took Seq 1, 2 and 3, and deleting the row with Seq 2 does not lower the counter.
  ASSERT_EQ(Source->NextAutoInc(), 4);
  const TBinaryProperties Stored = Write(*Source);
  // The 8-byte header plus one DataAreaSize block for each of the two remaining rows.
  ASSERT_EQ(Stored.at("Records").size(), 8u + 2u * static_cast<size_t>(Source->DataAreaSize()));

  auto Target = MakeTable();
  Target->CreateField<TAutoIncField>("Seq");
  Read(*Target, Stored);
  ASSERT_NE(Target->PendingRecords(), nullptr);
  Target->Open();
  EXPECT_EQ(Target->PendingRecords(), nullptr);
  // 0xFF00 reads back as 65280, and the empty message comes back null.
  EXPECT_EQ(Values(*Target), Strings({"5/65280/five", "9/7/null"}));
  // Seq keeps the stored values 1 and 3; loading does not renumber them.
  EXPECT_EQ(Column(*Target, "Seq"), Strings({"1", "3"}));
  // Record IDs are issued afresh from INT32_MIN + 1 in load order, so the gap left by the deleted
  // row is gone.
  EXPECT_EQ(Target->Row(0)->RecordId(), INT32_MIN + 1);
  EXPECT_EQ(Target->Row(1)->RecordId(), INT32_MIN + 2);
  EXPECT_EQ(Target->NextAutoInc(), 4);
  AddRow(*Target, 1, 1, "new");
  // The stored counter 4 continues, so the next appended row gets Seq 4.
  EXPECT_EQ(Column(*Target, "Seq").back(), "4");
}

TEST_F(MemStoredTest, ALoadedTableWithAnIndexKeepsTheStoredOrder) {
  auto Source = MakeTable();
  Source->Open();
  for (int Id : {5, 3, 9}) AddRow(*Source, Id, 0, "x");
  auto Target = MakeTable("ID");
  Read(*Target, Write(*Source));
  Target->Open();
  // The "ID" index would give 3, 5, 9; loaded rows keep their stored order 5, 3, 9.
  EXPECT_EQ(Column(*Target), Strings({"5", "3", "9"}));
}

TEST_F(MemStoredTest, ReadingAgainReplacesThePendingRowsAndOpeningConsumesThem) {
  auto T = MakeTable();
  Read(*T, {{"Records", Payload(1, 0)}});
  const TMemoryStream* First = T->PendingRecords();
  ASSERT_NE(First, nullptr);
  auto Source = MakeTable();
  Source->Open();
  AddRow(*Source, 7, 1, "seven");
  // The second read replaces the empty payload: the pending size is now one header plus one row.
  Read(*T, Write(*Source));
  ASSERT_NE(T->PendingRecords(), nullptr);
  EXPECT_EQ(T->PendingRecords()->Size(), 8 + Source->DataAreaSize());
  T->Open();
  EXPECT_EQ(Column(*T), Strings({"7"}));
  T->Close();
  T->Open();
  // Opening consumed the pending rows, so a reopen starts empty.
  EXPECT_EQ(T->RowCount(), 0);
}

TEST_F(MemStoredTest, AShortPayloadFailsTheOpenWithAReadErrorAndIsGone) {
  auto Source = MakeTable();
  Source->Open();
  AddRow(*Source, 1, 1, "one");
  AddRow(*Source, 2, 2, "two");
  const std::string Full = Write(*Source).at("Records");
  // Cut points: an empty payload, two cuts inside the header, a header with a count of 2 but no
  // rows, one byte into the second row, and one byte short of the end.
  const size_t Cuts[] = {
      0, 3, 7, 8, 8 + static_cast<size_t>(Source->DataAreaSize()) + 1, Full.size() - 1};
  for (size_t Cut : Cuts) {
    SCOPED_TRACE(Cut);
    auto T = MakeTable();
    Read(*T, {{"Records", Full.substr(0, Cut)}});
    EXPECT_THROW(T->Open(), EReadError);
    // A failed open leaves the table closed and drops the pending rows, so the following Open
    // succeeds with no rows.
    EXPECT_FALSE(T->Active());
    EXPECT_EQ(T->PendingRecords(), nullptr);
    T->Open();
    EXPECT_EQ(T->RowCount(), 0);
  }
}

TEST_F(MemStoredTest, ForeignBytesStayWithinTheirSlots) {
  // Rows of another layout: every byte set, text slots without a terminator.
  auto T = MakeTable();
  T->Open();
  // DataAreaSize is taken from an open table; closing again lets the read wait for the next Open.
  const int Size = T->DataAreaSize();
  T->Close();
  // A count of 2 followed by 2 * Size bytes, all 0xFF, including each presence flag.
  Read(*T, {{"Records", Payload(1, 2, std::string(2 * static_cast<size_t>(Size), '\xFF'))}});
  T->Open();
  ASSERT_EQ(T->RowCount(), 2);
  // Four 0xFF bytes read as the 32-bit integer -1.
  EXPECT_EQ(Column(*T), Strings({"-1", "-1"}));
  EXPECT_EQ(Column(*T, "Message"),
            Strings({"\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"}));
  T->First();
  // The text stops at the field's 7 characters even though no terminator follows it.
  EXPECT_EQ(T->FieldByName("Message")->AsString().size(), 7u);
  // Reindexing compares those unterminated texts and keeps both rows.
  T->SetIndexFieldNames("Message");
  EXPECT_EQ(T->RowCount(), 2);
}

// A long text slot of a stored row may hold bytes past its text; they are dropped on loading,
// so that a later shorter text leaves nothing of the longer one and the rows write back clean.
TEST_F(MemStoredTest, WhatLongTextSlotsHoldPastTheirTextsIsDropped) {
  test::TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TStringField>("Message", fkData, 100);
  T.Open();
  const size_t Size = static_cast<size_t>(T.DataAreaSize());
  T.Close();
  std::string Row(Size, '\0');
  Row[0] = 1;                                    // ID present (0)
  // Layout traced here: ID flag at 0, its four zero bytes at 1..4, Message flag at 5, text from 6.
  Row[5] = 1;                                    // Message present
  Row.replace(6, 6, std::string("ab\0zzz", 6));  // its text, then leftovers
  Row[Size - 1] = 'q';                           // and at the slot's very end
  Read(T, {{"Records", Payload(1, 1, Row)}});
  T.Open();
  EXPECT_EQ(Column(T, "Message"), Strings({"ab"}));
  const std::string Written = Write(T).at("Records");
  ASSERT_EQ(Written.size(), 8 + Size);
  // The text sits at row offset 6, after the 8-byte header.
  EXPECT_EQ(Written.substr(8 + 6, 2), "ab");
  // From offset 8 + 8 on, the "zzz" and the trailing 'q' must both be zeros.
  EXPECT_EQ(Written.find_first_not_of('\0', 8 + 8), std::string::npos)
      << "nothing past the text is written back";
}

// INT64_MIN+7 plus INT64_MIN+9 already passes the 64-bit range; adding INT64_MAX gives INT64_MIN +
// 15 exactly, which as a double rounds to -2^63, that is double(INT64_MIN).
TEST_F(MemStoredTest, LoadedLargeIntegersPastThe64BitRangeSumAsAFloat) {
  // Found by feeding stored rows to a table: the sum's overflow step itself overflowed.
  TMemTable T;
  T.CreateField<TLargeintField>("Big");
  std::string Rows;
  for (int64_t V : {INT64_MIN + 7, INT64_MIN + 9, INT64_MAX}) {
    // Each row of this one-field table is a presence byte of 1, then the 8 raw bytes of the value.
    Rows.push_back('\1');
    Rows.append(reinterpret_cast<const char*>(&V), 8);
  }
  Read(T, {{"Records", Payload(1, 3, Rows)}});
  T.Open();
  Variant Sum;
  T.GetColumnSum("Big", Sum);
  EXPECT_DOUBLE_EQ(VarToDouble(Sum), static_cast<double>(INT64_MIN));
}

}  // namespace
}  // namespace vellum
