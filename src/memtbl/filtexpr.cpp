/*
 * Binds the evaluator's identifiers to a dataset's fields. A name is resolved once to its position
 * in the field list. Each run then pushes that field's current value onto the run stack, chosen by
 * data type.
 */
#include "memtbl/filtexpr.h"

#include "db/dataset.h"
#include "db/fields.h"
#include "evalexpr/evalerrors.h"

namespace vellum {

void TdsFilterExpression::SetActive(bool Flag) {
  TEvaluableExpression::SetActive(Flag);
}

// The returned position is the Index that IsIdentNull and PushIdentValue later look up in
// Fields().
int32_t TdsFilterExpression::GetIdentIndex(const std::string& Name) {
  return FDataSet->FieldByName(Name)->Index();
}

bool TdsFilterExpression::IsIdentNull(int32_t Index) {
  return FDataSet->Fields()[Index]->IsNull();
}

void TdsFilterExpression::PushIdentValue(int32_t Index) {
  TField* Field = FDataSet->Fields()[Index];
  TExecutionStack& Stack = RunStack();
  if (Field->IsNull()) {
    Stack.PushNull();
    return;
  }
  // Blobs push as text, and date, time and date-time fields go through PushDateTime; only
  // ftLargeint pushes a 64-bit integer.
  switch (Field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftBlob:
      Stack.PushText(Field->AsString());
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      Stack.PushInteger(Field->AsInteger());
      break;
    case ftBoolean:
      Stack.PushBoolean(Field->AsBoolean());
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      Stack.PushFloat(Field->AsFloat());
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      Stack.PushDateTime(Field->AsDateTime());
      break;
    case ftLargeint:
      Stack.PushInt64(Field->AsLargeInt());
      break;
    default:
      throw EEvalError(SUnsupportedFieldType);
  }
}

}  // namespace vellum
