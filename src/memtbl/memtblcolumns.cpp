// TMemTable: the whole-column operations (sums, minima and maxima of one field over every row),
// which read each stored row by record number.
#include "memtbl/memtbl.h"
#include "memtbl/memtbl_internal.h"
#include "memtbl/rowstore.h"
#include "rtl/convert.h"

namespace vellum {

// Each stored row is read in turn by setting FDirectRecNo to its record number, so Field reads
// that row; null values are skipped, and a type outside the integer and float types throws before
// any row is read.
void TMemTable::GetColumnSumAt(int FieldIndex, Variant& Value) {
  CheckActive();
  TField* Field = Fields()[FieldIndex];
  const TFieldType T = Field->DataType();
  const bool IsFloat = T == ftFloat || T == ftCurrency;
  if (!IsFloat && T != ftSmallint && T != ftInteger && T != ftWord && T != ftLargeint)
    throw EDatabaseError(FormatMessage(SMemSumTypeUnsupported, FieldIndex));
  // An empty table gives Null, not zero.
  if (RowCount() == 0) {
    Value = Variant::Null();
    return;
  }
  int64_t IntSum = 0;
  long double FloatSum = 0;
  bool IntOverflow = false;
  {
    // The lock and the earlier FDirectRecNo come back when this block ends, even when a read
    // throws.
    const auto Restore = EnterDirectRecNo();
    for (int RecNo = 1; RecNo <= RowCount(); ++RecNo) {
      FDirectRecNo = RecNo;
      if (Field->FieldKind() != fkData)
        throw EDatabaseError(FormatMessage(SMemSumNotData, FieldIndex));
      if (Field->IsNull()) continue;
      if (IsFloat) {
        FloatSum += Field->AsFloat();
      } else {
        const int64_t V = Field->AsLargeInt();
        // Past the 64-bit range the sum goes on as a float.
        int64_t Next;
        if (IntOverflow || __builtin_add_overflow(IntSum, V, &Next)) {
          // The sum so far carries over once, so INT64_MAX plus 1 goes on as roughly 9.22e18 plus
          // 1 in long double.
          if (!IntOverflow) FloatSum = static_cast<long double>(IntSum);
          IntOverflow = true;
          FloatSum += static_cast<long double>(V);
        } else {
          IntSum = Next;
        }
      }
    }
  }
  // Float fields or an overflowed sum give a double; an integer sum within int32 gives int32, and
  // one such as 3e9 gives a double.
  if (IsFloat || IntOverflow)
    Value = Variant(static_cast<double>(IsFloat ? FloatSum : FloatSum));
  else if (IntSum >= INT32_MIN && IntSum <= INT32_MAX)
    Value = Variant(static_cast<int32_t>(IntSum));
  else
    Value = Variant(static_cast<double>(IntSum));
}

void TMemTable::GetColumnSum(std::string_view FieldName, Variant& Value) {
  CheckActive();
  GetColumnSumAt(FieldByName(FieldName)->Index(), Value);
}

// The result is Null when there are no rows or every value is null; on equal values the first
// row's value stays.
void TMemTable::GetExtremeValue(std::string_view FieldName, bool WantMax, Variant& Value) {
  CheckActive();
  TField* Field = FieldByName(FieldName);
  Value = Variant::Null();
  const auto Restore = EnterDirectRecNo();
  for (int RecNo = 1; RecNo <= RowCount(); ++RecNo) {
    FDirectRecNo = RecNo;
    // A stored row has no calculated area to read such a field from.
    if (Field->FieldKind() != fkData)
      throw EDatabaseError(FormatMessage(SMemExtremeNotData, Field->Index()));
    if (Field->IsNull()) continue;
    Variant V = Field->AsVariant();
    if (VarIsNull(Value))
      Value = std::move(V);
    else if (WantMax ? VarCompare(Value, V) == vrLessThan : VarCompare(Value, V) == vrGreaterThan)
      Value = std::move(V);
  }
}

}  // namespace vellum
