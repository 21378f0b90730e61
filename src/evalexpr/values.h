// The evaluator's value model: the six value kinds, the unpacked stack value, and the coercion,
// equality and ordering rules that the operators apply to them.
#pragma once

#include <cstdint>
#include <string>

namespace vellum {

// The kinds in coercion order: of two operands of different kinds, the earlier one converts to
// the kind of the later one. Stored as one byte on the stack.
enum TValueKind : uint8_t {
  vkNull = 0,
  vkString = 1,   // reference to a zero-terminated single-byte text (never owned)
  vkBoolean = 2,  // 0 or 1
  vkInteger = 3,  // signed 32 bits
  vkInt64 = 4,    // signed 64 bits
  vkFloat = 5,    // IEEE double; date-times travel as this kind
};
inline constexpr int ValueKindCount = 6;

// One stack value unpacked. Int holds a vkInteger sign-extended and a vkInt64 in full. Str
// refers to a text of the stack's pool, a literal or an outside text; it is never owned.
struct TStackValue {
  TValueKind Kind = vkNull;
  union {
    const char* Str;
    uint8_t Bool;
    int64_t Int;
    double Float;
  };
  TStackValue() : Int(0) {}

  static TStackValue OfNull() { return TStackValue(); }
  static TStackValue OfString(const char* S) {
    TStackValue V;
    V.Kind = vkString;
    V.Str = S;
    return V;
  }
  static TStackValue OfBoolean(bool B) {
    TStackValue V;
    V.Kind = vkBoolean;
    V.Bool = B;
    return V;
  }
  static TStackValue OfInteger(int32_t I) {
    TStackValue V;
    V.Kind = vkInteger;
    V.Int = I;
    return V;
  }
  static TStackValue OfInt64(int64_t I) {
    TStackValue V;
    V.Kind = vkInt64;
    V.Int = I;
    return V;
  }
  static TStackValue OfFloat(double F) {
    TStackValue V;
    V.Kind = vkFloat;
    V.Float = F;
    return V;
  }
};

// The boolean texts, indexed by the boolean.
inline constexpr const char* BoolText[2] = {"FALSE", "TRUE"};

// The text forms shared by the whole evaluator.
std::string IntegerText(int64_t Value);  // decimal digits, leading "-" when negative
std::string FloatText(double Value);     // general format, 15 significant digits, locale separator
// The text of a non-null, non-string value; a text value gives its own characters.
std::string ValueText(const TStackValue& Value);
// True for a text equal to "TRUE" ignoring case (locale comparison); false for any other text.
bool TextIsTrue(const char* Text);

// The run-time layer's locale-aware conversions and comparisons as the evaluator uses them.
// Failed conversions raise EConvertError.
int32_t TextToInteger(const char* Text);
int64_t TextToInt64(const char* Text);
double TextToFloat(const char* Text);
double TextToDateTime(const char* Text);
int CompareTextCase(const char* A, const char* B);    // case-sensitive locale comparison
int CompareTextNoCase(const char* A, const char* B);  // locale comparison ignoring case

// Float to 64-bit integer, truncating toward zero; EInvalidOp outside the 64-bit range or for a
// value that is not a number.
int64_t TruncToInt64(double Value);

// Converts Value in place to Kind, which must not come earlier in the coercion order than its
// own kind. A null raises EEvalError "unable to coerce values"; an unconvertible text raises
// EConvertError.
void ConvertValue(TStackValue& Value, TValueKind Kind);
// Brings A and B to one kind: the earlier kind converts to the later one. Two values of one kind
// (two nulls included) stay as they are; exactly one null raises "unable to coerce values".
void CoercePair(TStackValue& A, TStackValue& B);
// Brings three values to the highest of their kinds, converting A, B, C in that order; any null
// raises "unable to coerce values".
void CoerceTriple(TStackValue& A, TStackValue& B, TStackValue& C);

// Equality without coercion, Left and Right in that role (texts against numbers compare exactly
// when the text is on the left, ignoring case when it is on the right). A null equals nothing.
bool ValuesEqual(const TStackValue& Left, const TStackValue& Right);

// Ordering of two non-null values of one kind (after CoercePair or CoerceTriple): negative,
// zero or positive. Texts compare ignoring case in the locale comparison.
int CompareValues(const TStackValue& Left, const TStackValue& Right);

}  // namespace vellum
