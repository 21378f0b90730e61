/*
 * Holds the evaluator's value rules, built on the run-time layer's text conversions and locale
 * comparisons. ConvertValue, reached through CoercePair or CoerceTriple, brings operands to one
 * kind by converting the earlier kind in enum order to the later one. CompareValues then orders
 * two values of that one kind. ValuesEqual instead compares mixed kinds directly: by text where a
 * string is involved, by truth or by number otherwise.
 */
#include "evalexpr/values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "evalexpr/evalerrors.h"
#include "rtl/convert.h"
#include "rtl/intrange.h"
#include "rtl/localecompare.h"

namespace vellum {

std::string IntegerText(int64_t Value) {
  return IntToStr(Value);
}

std::string FloatText(double Value) {
  return FloatToStr(Value);
}

// vkInteger and vkInt64 share one branch because both keep their number in Int. A null raises the
// coercion error.
std::string ValueText(const TStackValue& Value) {
  switch (Value.Kind) {
    case vkString:
      return Value.Str;
    case vkBoolean:
      return BoolText[Value.Bool != 0];
    case vkInteger:
    case vkInt64:
      return IntegerText(Value.Int);
    case vkFloat:
      return FloatText(Value.Float);
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

// Only a case-insensitive match of BoolText[1] counts: "true" gives true, while "1", "yes" or
// "FALSE" give false, never an error.
bool TextIsTrue(const char* Text) {
  return AnsiSameText(Text, BoolText[1]);
}

int32_t TextToInteger(const char* Text) {
  return StrToInt(Text);
}
int64_t TextToInt64(const char* Text) {
  return StrToInt64(Text);
}
double TextToFloat(const char* Text) {
  return StrToFloat(Text);
}
double TextToDateTime(const char* Text) {
  return StrToDateTime(Text);
}
int CompareTextCase(const char* A, const char* B) {
  return AnsiCompareStr(A, B);
}
int CompareTextNoCase(const char* A, const char* B) {
  return AnsiCompareText(A, B);
}

// The range check comes first because converting a double outside int64_t's range is undefined in
// C++.
int64_t TruncToInt64(double Value) {
  if (!FitsInInt64(Value)) throw EInvalidOp(SInvalidOp);
  return static_cast<int64_t>(Value);
}

// Between vkInteger and vkInt64 no branch runs: Int already holds the number, so only Kind
// changes. A boolean becomes 0 or 1, and the integer 7 becomes 7.0.
void ConvertValue(TStackValue& Value, TValueKind Kind) {
  if (Value.Kind == Kind) return;
  if (Value.Kind == vkNull) throw EEvalError(SUnableToCoerce);
  switch (Kind) {
    case vkBoolean:
      if (Value.Kind == vkString) Value.Bool = TextIsTrue(Value.Str);
      break;
    case vkInteger:
      if (Value.Kind == vkString)
        Value.Int = TextToInteger(Value.Str);
      else if (Value.Kind == vkBoolean)
        Value.Int = Value.Bool != 0;
      break;
    case vkInt64:
      if (Value.Kind == vkString)
        Value.Int = TextToInt64(Value.Str);
      else if (Value.Kind == vkBoolean)
        Value.Int = Value.Bool != 0;
      break;
    case vkFloat:
      if (Value.Kind == vkString)
        Value.Float = TextToFloat(Value.Str);
      else if (Value.Kind == vkBoolean)
        Value.Float = Value.Bool != 0 ? 1.0 : 0.0;
      else
        Value.Float = static_cast<double>(Value.Int);
      break;
    default:
      // Only later kinds are targets; an earlier one is a caller's mistake, not a user's.
      throw EEvalError(SUnableToCoerce);
  }
  Value.Kind = Kind;
}

// Example: the text "12" against the integer 3 goes through TextToInteger to 12, leaving both
// vkInteger; TRUE against 2.5 becomes 1.0.
void CoercePair(TStackValue& A, TStackValue& B) {
  if (A.Kind == B.Kind) return;
  if (A.Kind == vkNull || B.Kind == vkNull) throw EEvalError(SUnableToCoerce);
  if (A.Kind < B.Kind)
    ConvertValue(A, B.Kind);
  else
    ConvertValue(B, A.Kind);
}

// Unlike CoercePair, three nulls raise too. Integer, Int64 and Float all become vkFloat, since the
// target is the highest kind present.
void CoerceTriple(TStackValue& A, TStackValue& B, TStackValue& C) {
  if (A.Kind == vkNull || B.Kind == vkNull || C.Kind == vkNull) throw EEvalError(SUnableToCoerce);
  TValueKind Target = std::max(A.Kind, std::max(B.Kind, C.Kind));
  ConvertValue(A, Target);
  ConvertValue(B, Target);
  ConvertValue(C, Target);
}

namespace {

bool IsInt(TValueKind Kind) {
  return Kind == vkInteger || Kind == vkInt64;
}

bool SameTextAs(const std::string& A, const char* B) {
  return CompareTextNoCase(A.c_str(), B) == 0;
}

}  // namespace

// Integers of either width compare Int directly. A string compares to a string case-sensitively
// and to a boolean ignoring case. Against an integer, a string on the left compares exactly, but
// on the right it ignores case; against a float, both sides ignore case. Booleans compare by
// truth, so 2 equals TRUE.
bool ValuesEqual(const TStackValue& A, const TStackValue& B) {
  if (A.Kind == vkNull || B.Kind == vkNull) return false;
  if (IsInt(A.Kind) && IsInt(B.Kind)) return A.Int == B.Int;
  switch (A.Kind) {
    case vkString:
      switch (B.Kind) {
        case vkString:
          return CompareTextCase(A.Str, B.Str) == 0;
        case vkBoolean:
          return CompareTextNoCase(A.Str, BoolText[B.Bool != 0]) == 0;
        case vkFloat:
          return SameTextAs(FloatText(B.Float), A.Str);
        default:
          return IntegerText(B.Int) == A.Str;
      }
    case vkBoolean:
      switch (B.Kind) {
        case vkString:
          return CompareTextNoCase(BoolText[A.Bool != 0], B.Str) == 0;
        case vkBoolean:
          return (A.Bool != 0) == (B.Bool != 0);
        case vkFloat:
          return (A.Bool != 0) == (B.Float != 0.0);
        default:
          return (A.Bool != 0) == (B.Int != 0);
      }
    case vkFloat:
      switch (B.Kind) {
        case vkString:
          return SameTextAs(FloatText(A.Float), B.Str);
        case vkBoolean:
          return (A.Float != 0.0) == (B.Bool != 0);
        case vkFloat:
          return A.Float == B.Float;
        default:
          return A.Float == static_cast<double>(B.Int);
      }
    default:  // an integer of either width against a non-integer
      switch (B.Kind) {
        case vkString:
          return SameTextAs(IntegerText(A.Int), B.Str);
        case vkBoolean:
          return (A.Int != 0) == (B.Bool != 0);
        default:
          // Only vkFloat reaches here, because integer pairs and nulls returned earlier.
          return static_cast<double>(A.Int) == B.Float;
      }
  }
}

// Only A.Kind picks the comparison, so both values must already share it. A NaN against anything
// gives 0, and so does a null.
int CompareValues(const TStackValue& A, const TStackValue& B) {
  switch (A.Kind) {
    case vkString:
      return CompareTextNoCase(A.Str, B.Str);
    case vkBoolean:
      return int(A.Bool != 0) - int(B.Bool != 0);
    case vkInteger:
    case vkInt64:
      return A.Int < B.Int ? -1 : A.Int > B.Int ? 1 : 0;
    case vkFloat:
      return A.Float < B.Float ? -1 : A.Float > B.Float ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace vellum
