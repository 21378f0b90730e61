// The whole-column operations: sums, minima and maxima over every stored row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "db/datasource.h"
#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemColumnTest : public MemTableTest {
 protected:
  std::unique_ptr<TTestMemTable> MakeNumbers() {
    auto T = std::make_unique<TTestMemTable>();
    T->CreateField<TIntegerField>("I");
    T->CreateField<TFloatField>("F");
    T->CreateField<TStringField>("S", fkData, 8);
    // A calculated field has no stored value, so column operations cannot read it.
    T->CreateField<TIntegerField>("Calc", fkCalculated);
    T->CreateField<TLargeintField>("L");
    // Returned open and without rows.
    T->Open();
    return T;
  }
};

TEST_F(MemColumnTest, SumsMinimaAndMaxima) {
  auto T = MakeNumbers();
  Variant V;
  T->GetColumnSum("I", V);
  // With no rows, the sum is null rather than zero.
  EXPECT_TRUE(VarIsNull(V));  // no rows
  T->GetColumnMax("I", V);
  EXPECT_TRUE(VarIsNull(V));
  T->AppendRecord({5, 1.5, "pear"});
  T->AppendRecord({Variant::Null(), 2.25, "apple"});
  T->AppendRecord({-2, Variant::Null(), "zoo"});
  T->GetColumnSum("I", V);
  EXPECT_EQ(VarType(V), varInteger);
  EXPECT_EQ(VarToInt(V), 3);
  // Column 1 is F: 1.5 + 2.25 = 3.75, with the null skipped.
  T->GetColumnSumAt(1, V);
  EXPECT_EQ(VarType(V), varDouble);
  EXPECT_DOUBLE_EQ(VarToDouble(V), 3.75);
  T->GetColumnMin("I", V);
  EXPECT_EQ(VarToInt(V), -2);
  T->GetColumnMax("F", V);
  EXPECT_DOUBLE_EQ(VarToDouble(V), 2.25);
  T->GetColumnMin("S", V);
  // Texts compare by content: "apple" is lowest and "zoo" highest.
  EXPECT_EQ(VarToStr(V), "apple");
  T->GetColumnMax("S", V);
  EXPECT_EQ(VarToStr(V), "zoo");
  T->GetColumnMax("L", V);
  EXPECT_TRUE(VarIsNull(V));  // every value null
  // The column scans leave no row selected by direct record number.
  EXPECT_EQ(T->DirectRecNo(), 0);
}

TEST_F(MemColumnTest, AnIntegerSumBeyond32BitsIsAFloat) {
  auto T = MakeNumbers();
  // 2147483647 + 1 passes the 32-bit range, so the sum comes back as the double 2147483648.
  T->AppendRecord({2147483647});
  T->AppendRecord({1});
  Variant V;
  T->GetColumnSum("I", V);
  EXPECT_EQ(VarType(V), varDouble);
  EXPECT_DOUBLE_EQ(VarToDouble(V), 2147483648.0);
  // Variant() leaves Calc empty, and L gets 2^40.
  T->AppendRecord({0, 0.0, "", Variant(), Variant(int64_t{1} << 40)});
  T->GetColumnSum("L", V);
  EXPECT_DOUBLE_EQ(VarToDouble(V), static_cast<double>(int64_t{1} << 40));
}

TEST_F(MemColumnTest, ColumnErrors) {
  auto T = MakeNumbers();
  Variant V;
  try {
    T->GetColumnSum("S", V);
    FAIL();
  } catch (const EDatabaseError& E) {
    // A text column is refused, and the message names its column index, 2.
    EXPECT_STREQ(E.what(),
                 "Нельзя провести рассчёт суммы по столбцу с индексом 2: для типа данных столбца "
                 "рассчёт не реализован");
  }
  // With no rows the calculated field is never read, so nothing is refused.
  T->GetColumnSum("Calc", V);  // no rows: nothing read, nothing refused
  EXPECT_TRUE(VarIsNull(V));
  T->AppendRecord({1});
  try {
    // With a row present, the calculated column is refused, and the message names column index 3.
    T->GetColumnSum("Calc", V);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(),
                 "Нельзя провести рассчёт суммы по столбцу с индексом 3: в столбце есть не-fkData "
                 "поле");
  }
  // The refusal comes before any row is read, so DirectRecNo is still 0.
  EXPECT_THROW(T->GetColumnMax("Calc", V), EDatabaseError);  // not read past the row
  EXPECT_EQ(T->DirectRecNo(), 0);
  // Index 9 lies past the five columns.
  EXPECT_THROW(T->GetColumnSumAt(9, V), EDatabaseError);
  T->Close();
  // A closed table refuses every column operation.
  EXPECT_THROW(T->GetColumnSum("I", V), EDatabaseError);
  EXPECT_THROW(T->GetColumnMin("I", V), EDatabaseError);
}

}  // namespace
}  // namespace vellum::test
