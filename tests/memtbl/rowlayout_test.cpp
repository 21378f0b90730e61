// The row layout's rule: slot sizes, the null rule, and the typed reads and comparisons of
// values kept in a data area.
#include "memtbl/rowlayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "db/fields.h"
#include "memtbltest.h"

namespace vellum {
namespace {

// Every reader of a slot decides null by this one rule: the flag, and for a text its first
// character (a whole UTF-16 unit for a wide text).
TEST(RowLayoutTest, TheNullRule) {
  struct TCase {
    std::vector<uint8_t> Slot;
    TFieldType Type;
    bool Holds;
  } Cases[] = {
      {{0, 7, 0, 0, 0}, ftInteger, false},
      {{1, 0, 0, 0, 0}, ftInteger, true},  // a zero is a value
      {{0, 'a', 0}, ftString, false},
      {{1, 0, 'a'}, ftString, false},  // an empty text, whatever follows
      {{1, 'a', 0}, ftString, true},
      {{1, 0, 0}, ftFixedChar, false},
      {{1, 0, 1, 0, 0}, ftWideString, true},  // U+0100 has a zero low byte
      {{1, 0, 0, 'a', 0}, ftWideString, false},
      {{1, 0, 0}, ftBoolean, true},  // false is a value
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TRowLayout::HoldsValue(C.Slot.data(), C.Type), C.Holds)
        << FieldTypeName(C.Type) << " " << int(C.Slot[0]) << int(C.Slot[1]);
}

TEST(RowLayoutTest, IntegersAndTextsReadInPlace) {
  uint8_t Slot[9] = {1};
  const int16_t Small = -2;
  std::memcpy(Slot + 1, &Small, 2);
  EXPECT_EQ(TRowLayout::SlotInteger(Slot + 1, ftSmallint), -2);
  EXPECT_EQ(TRowLayout::SlotInteger(Slot + 1, ftWord), 65534);
  const int64_t Large = -(int64_t{1} << 40);
  std::memcpy(Slot + 1, &Large, 8);
  EXPECT_EQ(TRowLayout::SlotInteger(Slot + 1, ftLargeint), Large);
  const uint8_t Text[] = {1, 'a', 'b', 'c', 0, 'x'};
  EXPECT_EQ(TRowLayout::SlotText(Text, 5), "abc") << "ends at its zero";
  EXPECT_EQ(TRowLayout::SlotText(Text, 2), "ab") << "and never past its limit";
  EXPECT_EQ(TRowLayout::SlotText(Text, -1), "");
}

TEST(RowLayoutTest, ValuesCompareByType) {
  auto Bytes = [](auto V) {
    std::vector<uint8_t> B(sizeof V);
    std::memcpy(B.data(), &V, sizeof V);
    return B;
  };
  struct TCase {
    TFieldType Type;
    std::vector<uint8_t> A, B;
    int Expected;
  } Cases[] = {
      {ftSmallint, Bytes(int16_t{-2}), Bytes(int16_t{1}), -1},
      {ftWord, Bytes(uint16_t{65535}), Bytes(uint16_t{1}), 1},
      {ftInteger, Bytes(int32_t{7}), Bytes(int32_t{7}), 0},
      {ftAutoInc, Bytes(int32_t{-7}), Bytes(int32_t{7}), -1},
      {ftBoolean, Bytes(uint16_t{5}), Bytes(uint16_t{1}), 0},
      {ftBoolean, Bytes(uint16_t{0}), Bytes(uint16_t{1}), -1},
      {ftFloat, Bytes(2.5), Bytes(-1.0), 1},
      {ftLargeint, Bytes(int64_t{1} << 40), Bytes(int64_t{1} << 41), -1},
      {ftBCD, std::vector<uint8_t>(34, 1), std::vector<uint8_t>(34, 2), 0},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(TRowLayout::CompareValues(C.A.data(), C.B.data(), C.Type, 0, false), C.Expected)
        << FieldTypeName(C.Type);
  const uint8_t A[] = "abc", B[] = "ABD";
  EXPECT_LT(TRowLayout::CompareValues(A, B, ftString, 3, true), 0);
  EXPECT_EQ(
      TRowLayout::CompareValues(A, reinterpret_cast<const uint8_t*>("ABC"), ftString, 3, true), 0);
  EXPECT_NE(
      TRowLayout::CompareValues(A, reinterpret_cast<const uint8_t*>("ABC"), ftString, 3, false), 0);
  const char16_t W1[] = u"abc", W2[] = u"abd";
  EXPECT_LT(TRowLayout::CompareValues(reinterpret_cast<const uint8_t*>(W1),
                                      reinterpret_cast<const uint8_t*>(W2), ftWideString, 3, false),
            0);
}

// Rows of a table with two long texts around a short one, a wide text and fixed values:
// compacting keeps every byte of the data area but what lies past a long text's end, the
// compact row takes the fixed part and each long text up to its end, and the reads of a
// compact row give what the field reads give.
TEST(RowLayoutTest, CompactRowsKeepEveryValueInWhatTheirValuesNeed) {
  test::TTestMemTable T;
  T.CreateField<TIntegerField>("ID");
  T.CreateField<TStringField>("A", fkData, 100);
  T.CreateField<TStringField>("B", fkData, 10);
  T.CreateField<TWideStringField>("W", fkData, 4);
  T.CreateField<TStringField>("C", fkData, 80);
  T.CreateField<TFloatField>("F");
  T.Open();
  const TRowLayout& L = TMemTableLayout(T).RowLayout();
  ASSERT_EQ(L.FixedSize(), static_cast<size_t>(T.DataAreaSize() - 101 - 81))
      << "the two long texts' values alone leave the fixed part";
  struct TRow {
    std::optional<int> Id;
    std::string A, B, C;
  };
  const std::vector<TRow> Rows = {
      {1, "alpha", "b", "gamma"},
      {std::nullopt, "", "", ""},
      {3, std::string(100, 'x'), std::string(10, 'y'), std::string(80, '\xe9')},
      {4, "", "short", "only the last"},
  };
  for (const TRow& R : Rows) {
    T.Append();
    if (R.Id) T.FieldByName("ID")->SetAsInteger(*R.Id);
    T.FieldByName("A")->SetAsString(R.A);
    T.FieldByName("B")->SetAsString(R.B);
    T.FieldByName("C")->SetAsString(R.C);
    T.FieldByName("F")->SetAsFloat(2.5);
    T.Post();
  }
  std::vector<uint8_t> Previous(static_cast<size_t>(T.DataAreaSize()), 0);
  for (int I = 0; I < T.RowCount(); ++I) {
    // The row's data area as a record buffer holds it.
    std::vector<uint8_t> Whole(static_cast<size_t>(T.DataAreaSize()));
    T.SetRecNo(I + 1);
    ASSERT_TRUE(T.GetCurrentRecord(Whole.data()));
    const uint8_t* Area = Whole.data();
    const TRow& R = Rows[static_cast<size_t>(I)];
    const size_t Size = L.CompactSize(Area);
    EXPECT_EQ(Size, L.FixedSize() + R.A.size() + 1 + R.C.size() + 1) << "row " << I;
    // A stored row's block: its header (not wide), then the row.
    std::vector<uint8_t> Block(TRowLayout::HeaderBytes + Size + 1, 0x5a);
    Block[0] = Block[1] = 0;
    uint8_t* Row = Block.data() + TRowLayout::HeaderBytes;
    L.Compact(Row, Area);
    EXPECT_EQ(Block.back(), 0x5a) << "row " << I << ": written past its size";
    EXPECT_EQ(L.RowSize(Row), Size) << "row " << I;
    std::vector<uint8_t> Dirty(static_cast<size_t>(T.DataAreaSize()), 0xaa);
    L.Expand(Dirty.data(), Row, false);
    EXPECT_EQ(Dirty, std::vector<uint8_t>(Area, Area + T.DataAreaSize())) << "row " << I;
    // Into an area that holds another row, with zeros past its texts.
    L.Expand(Previous.data(), Row, true);
    EXPECT_EQ(Previous, std::vector<uint8_t>(Area, Area + T.DataAreaSize())) << "row " << I;
    for (const char* Name : {"ID", "A", "B", "W", "C", "F"}) {
      const TFieldSlot& S = *L.Slot(T.FieldByName(Name));
      Variant V;
      T.GetRecordValue(I + 1, Name, V);
      EXPECT_EQ(L.RowHoldsValue(Row, S), !VarIsNull(V)) << Name << " of row " << I;
      if (VarIsNull(V)) continue;
      if (S.DataType == ftInteger) {
        EXPECT_EQ(L.RowInteger(Row, S), VarToInt(V)) << Name << " of row " << I;
      }
      if (TRowLayout::IsNarrowTextType(S.DataType)) {
        EXPECT_EQ(std::string(L.RowText(Row, S, S.Size)), VarToStr(V)) << Name << " of row " << I;
      }
    }
  }
}

}  // namespace
}  // namespace vellum
