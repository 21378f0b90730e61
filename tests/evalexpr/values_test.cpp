// The value model: conversion and coercion, equality and ordering, the typed pops, and the
// conversions from and to variants and constant-array elements.
#include <gtest/gtest.h>

#include <limits>

#include "evalexpr/evalerrors.h"
#include "evalexpr/execstack.h"
#include "evaltest.h"
#include "rtl/convert.h"
#include "rtl/varrec.h"

namespace vellum {
namespace {

using V = TStackValue;

// Fixture holding one execution stack that the typed-pop and variant tests share; each case resets
// it before pushing, so a value left by an earlier case is never popped.
class ValuesTest : public ::testing::Test {
 protected:
  // Runs Op and describes its error, or "" when it raised none.
  template <class F>
  static std::string ErrorOf(F Op) {
    // Any std::exception becomes its test::Describe text, so the tables below can compare an
    // expected error and an expected value as one string.
    try {
      Op();
      return "";
    } catch (const std::exception& E) {
      return test::Describe(E);
    }
  }
  TExecutionStack S;
};

TEST_F(ValuesTest, ConvertValueFollowsTheConversionTable) {
  // Each case converts From in place to To and expects either the converted value's description or
  // the error text; "yes" gives boolean FALSE rather than an error, and "2.5" to integer fails
  // instead of truncating.
  struct TCase {
    TStackValue From;
    TValueKind To;
    const char* Expected;
  } Cases[] = {
      {V::OfString("true"), vkBoolean, "boolean TRUE"},
      {V::OfString("yes"), vkBoolean, "boolean FALSE"},
      {V::OfString("-12"), vkInteger, "integer -12"},
      {V::OfString("5000000000"), vkInt64, "int64 5000000000"},
      {V::OfString("2.5"), vkFloat, "float 2.5"},
      {V::OfBoolean(true), vkInteger, "integer 1"},
      {V::OfBoolean(false), vkInt64, "int64 0"},
      {V::OfBoolean(true), vkFloat, "float 1"},
      {V::OfInteger(-7), vkInt64, "int64 -7"},
      {V::OfInteger(-7), vkFloat, "float -7"},
      {V::OfInt64(5000000000), vkFloat, "float 5000000000"},
      {V::OfFloat(1.5), vkFloat, "float 1.5"},
      {V::OfNull(), vkInteger, "EEvalError: unable to coerce values"},
      {V::OfString("2.5"), vkInteger,
       "EConvertError: '2.5' не является допустимым значением целого числа"},
      {V::OfString("1e+"), vkFloat,
       "EConvertError: '1e+' не является допустимым значением дробного числа"},
  };
  for (TCase& C : Cases) {
    // ConvertValue rewrites C.From, which is why the loop takes each case by non-const reference
    // and describes C.From afterwards.
    std::string Got = ErrorOf([&] { ConvertValue(C.From, C.To); });
    if (Got.empty()) Got = test::Describe(C.From);
    EXPECT_EQ(Got, C.Expected);
  }
}

TEST_F(ValuesTest, CoercePairConvertsTheEarlierKindEitherWay) {
  // Either operand is converted to the other's kind when that kind is later (string to integer,
  // integer to int64, boolean to float), whichever side it stands on; two nulls or two strings
  // stay as they are, but a null beside anything else raises.
  struct TCase {
    TStackValue A, B;
    const char* Expected;  // both values after coercion, or the error
  } Cases[] = {
      {V::OfString("12"), V::OfInteger(3), "integer 12 / integer 3"},
      {V::OfInteger(3), V::OfString("12"), "integer 3 / integer 12"},
      {V::OfInteger(7), V::OfInt64(5000000000), "int64 7 / int64 5000000000"},
      {V::OfInt64(5000000000), V::OfInteger(7), "int64 5000000000 / int64 7"},
      {V::OfBoolean(true), V::OfFloat(0.5), "float 1 / float 0.5"},
      {V::OfNull(), V::OfNull(), "null / null"},
      {V::OfString("a"), V::OfString("b"), "string a / string b"},
      {V::OfNull(), V::OfInteger(1), "EEvalError: unable to coerce values"},
      {V::OfInteger(1), V::OfNull(), "EEvalError: unable to coerce values"},
      {V::OfString("abc"), V::OfInteger(3),
       "EConvertError: 'abc' не является допустимым значением целого числа"},
  };
  for (TCase& C : Cases) {
    std::string Got = ErrorOf([&] { CoercePair(C.A, C.B); });
    // Both operands are described after the call because CoercePair rewrites both in place.
    if (Got.empty()) Got = test::Describe(C.A) + " / " + test::Describe(C.B);
    EXPECT_EQ(Got, C.Expected);
  }
}

TEST_F(ValuesTest, CoerceTripleRaisesTheHighestKindAndRefusesAnyNull) {
  // Integer, string and float all end as float, the latest kind of the three; unlike CoercePair,
  // three nulls still raise the coerce error.
  TStackValue A = V::OfInteger(2), B = V::OfString("1"), C = V::OfFloat(3.5);
  CoerceTriple(A, B, C);
  EXPECT_EQ(test::Describe(A) + " " + test::Describe(B) + " " + test::Describe(C),
            "float 2 float 1 float 3.5");
  TStackValue N = V::OfNull(), X = V::OfNull(), Y = V::OfNull();
  EXPECT_EQ(ErrorOf([&] { CoerceTriple(N, X, Y); }), "EEvalError: unable to coerce values");
}

TEST_F(ValuesTest, ValuesEqualFollowsTheTableInBothOrders) {
  // Two strings compare with case ("abc" is not "ABC"), but a string against a boolean matches
  // "TRUE" or "True"; a string against an integer must parse exactly, so " 5" and "5.0" differ
  // from 5. Booleans against numbers compare truth (7 and 0.5 equal true), and null equals
  // nothing, not even null.
  struct TCase {
    TStackValue A, B;
    bool Equal;
  } Cases[] = {
      {V::OfString("abc"), V::OfString("ABC"), false},
      {V::OfString("abc"), V::OfString("abc"), true},
      {V::OfString("5"), V::OfInteger(5), true},
      {V::OfString(" 5"), V::OfInteger(5), false},
      {V::OfString("5.0"), V::OfInteger(5), false},
      {V::OfString("TRUE"), V::OfBoolean(true), true},
      {V::OfBoolean(true), V::OfString("TRUE"), true},
      {V::OfString("True"), V::OfBoolean(true), true},
      {V::OfInteger(2), V::OfFloat(2.0), true},
      {V::OfBoolean(true), V::OfInteger(7), true},
      {V::OfBoolean(false), V::OfFloat(0.0), true},
      {V::OfFloat(0.5), V::OfBoolean(true), true},
      {V::OfInt64(5000000000), V::OfString("5000000000"), true},
      {V::OfInteger(-1), V::OfInt64(-1), true},
      {V::OfFloat(2.5), V::OfString("2.5"), true},
      {V::OfNull(), V::OfNull(), false},
      {V::OfNull(), V::OfInteger(0), false},
  };
  // The streamed descriptions name the failing pair, since the table carries no case names.
  for (const TCase& C : Cases)
    EXPECT_EQ(ValuesEqual(C.A, C.B), C.Equal)
        << test::Describe(C.A) << " = " << test::Describe(C.B);
}

TEST_F(ValuesTest, OrderingIgnoresCaseForTextsOnly) {
  // Ordering ignores case between texts ("abc" ties with "ABC", "a" sorts before "B"), while
  // ValuesEqual above keeps case for two strings.
  EXPECT_EQ(CompareValues(V::OfString("abc"), V::OfString("ABC")), 0);
  EXPECT_LT(CompareValues(V::OfString("a"), V::OfString("B")), 0);
  EXPECT_LT(CompareValues(V::OfBoolean(false), V::OfBoolean(true)), 0);
  EXPECT_LT(CompareValues(V::OfInt64(-5000000000), V::OfInt64(1)), 0);
  EXPECT_GT(CompareValues(V::OfFloat(2.5), V::OfFloat(-1)), 0);
}

TEST_F(ValuesTest, TypedPopsConvertOrRefuse) {
  // Each row holds every typed pop's expected text or an error letter. Int64 5000000000 popped as
  // integer keeps its low 32 bits: 5000000000 − 4294967296 = 705032704. Float −2.9 truncates to
  // −2, 1e19 is out of integer range and raises an invalid operation, and boolean true is refused
  // as a number although it reads as boolean.
  struct TCase {
    TStackValue Value;
    const char* Boolean;
    const char* Integer;
    const char* Int64;
    const char* Float;
    const char* Text;
  } Cases[] = {
      {V::OfNull(), "E", "E", "E", "E", "E"},
      {V::OfString("true"), "1", "C", "C", "C", "true"},
      {V::OfString("7"), "0", "7", "7", "7", "7"},
      {V::OfBoolean(true), "1", "E", "E", "E", "TRUE"},
      {V::OfInteger(-3), "1", "-3", "-3", "-3", "-3"},
      {V::OfInt64(5000000000), "1", "705032704", "5000000000", "5000000000", "5000000000"},
      {V::OfFloat(-2.9), "1", "-2", "-2", "-2.9", "-2.9"},
      {V::OfFloat(0.0), "0", "0", "0", "0", "0"},
      {V::OfFloat(1e19), "1", "I", "I", "1E19", "1E19"},
  };
  // E: unable to coerce values; C: a conversion error; I: an invalid float operation.
  auto Try = [&](const TStackValue& Value, auto Pop) -> std::string {
    // The stack is reset before each push, so each pop sees exactly the one value of the case.
    S.Reset();
    S.PushValue(Value);
    try {
      return Pop();
    } catch (const EEvalError& E) {
      // An EEvalError must carry the coerce message; any other eval error fails here even though
      // "E" is still returned.
      EXPECT_STREQ(E.what(), SUnableToCoerce);
      return "E";
    } catch (const EConvertError&) {
      return "C";
    } catch (const EInvalidOp&) {
      return "I";
    }
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(test::Describe(C.Value));
    // Booleans become 0 or 1 for the comparison; the text "7" pops as FALSE, not as a nonzero
    // number.
    EXPECT_EQ(Try(C.Value, [&] { return std::to_string(int(S.PopBoolean())); }), C.Boolean);
    EXPECT_EQ(Try(C.Value, [&] { return std::to_string(S.PopInteger()); }), C.Integer);
    EXPECT_EQ(Try(C.Value, [&] { return std::to_string(S.PopInt64()); }), C.Int64);
    EXPECT_EQ(Try(C.Value, [&] { return FloatToStr(S.PopFloat()); }), C.Float);
    // A text is read as a date-time, which neither "7" nor "true" is.
    EXPECT_EQ(Try(C.Value, [&] { return FloatToStr(S.PopDateTime()); }),
              C.Value.Kind == vkString ? "C" : C.Float);
    // PopText writes booleans as TRUE and floats in FloatToStr form, so 1e19 reads "1E19".
    EXPECT_EQ(Try(C.Value, [&] { return std::string(S.PopText()); }), C.Text);
    // PopIsNull never raises in these cases and reports 1 only for the null value.
    EXPECT_EQ(Try(C.Value, [&] { return std::to_string(int(S.PopIsNull())); }),
              C.Value.Kind == vkNull ? "1" : "0");
  }
}

TEST_F(ValuesTest, PopDateTimeReadsTheLocaleDateFormat) {
  // Day 1.0 is 31.12.1899 in day.month.year order, and a noon time adds half a day, giving 1.5.
  S.PushText("31.12.1899");
  EXPECT_DOUBLE_EQ(S.PopDateTime(), 1.0);
  S.PushText("31.12.1899 12:00:00");
  EXPECT_DOUBLE_EQ(S.PopDateTime(), 1.5);
}

TEST_F(ValuesTest, PopVariantAndPushVariant) {
  // Each value is popped as a variant, its variant type checked, then pushed back; int64
  // 5000000000 leaves as a string variant and so comes back as string, not int64.
  struct TCase {
    TStackValue Value;
    TVarType Type;
    const char* Back;  // the value pushed back from the variant
  } Cases[] = {
      {V::OfNull(), varNull, "null"},
      {V::OfString("x"), varString, "string x"},
      {V::OfBoolean(true), varBoolean, "boolean TRUE"},
      {V::OfInteger(-4), varInteger, "integer -4"},
      {V::OfInt64(5000000000), varString, "string 5000000000"},
      {V::OfFloat(0.25), varDouble, "float 0.25"},
  };
  for (const TCase& C : Cases) {
    S.Reset();
    S.PushValue(C.Value);
    Variant Got = S.PopVariant();
    EXPECT_EQ(VarType(Got), C.Type) << test::Describe(C.Value);
    S.PushVariant(Got);
    EXPECT_EQ(test::Describe(S.Pop()), C.Back);
  }
}

TEST_F(ValuesTest, PushVariantByTypeCode) {
  // Smallint and byte come back as integer; single, currency and date come back as float, with
  // currency 15000 read as 1.5 (scaled by 10000). Shortint, word, longword, int64, an empty
  // variant and an array are refused.
  struct TCase {
    Variant Value;
    const char* Expected;
  } Cases[] = {
      {Variant::OfInteger(varSmallint, -2), "integer -2"},
      {Variant::OfInteger(varByte, 200), "integer 200"},
      {Variant::OfSingle(0.5f), "float 0.5"},
      {Variant::OfCurrency(15000), "float 1.5"},
      {Variant::OfDate(2.25), "float 2.25"},
      {Variant(std::u16string(u"wide")), "string wide"},
      {Variant(), "EEvalError: unsupported variant type"},
      {Variant::OfInteger(varShortInt, 1), "EEvalError: unsupported variant type"},
      {Variant::OfInteger(varWord, 1), "EEvalError: unsupported variant type"},
      {Variant::OfInteger(varLongWord, 1), "EEvalError: unsupported variant type"},
      {Variant(int64_t{1}), "EEvalError: unsupported variant type"},
      {VarArrayOf({Variant(1)}), "EEvalError: unsupported variant type"},
  };
  for (const TCase& C : Cases) {
    S.Reset();
    // After a refused push nothing is popped; only a successful push is described from the stack.
    std::string Got = ErrorOf([&] { S.PushVariant(C.Value); });
    EXPECT_EQ(Got.empty() ? test::Describe(S.Pop()) : Got, C.Expected);
  }
}

TEST_F(ValuesTest, PushVarRecByElementType) {
  std::string Short = "short", Ansi = "ansi";
  std::u16string Wide = u"w";
  Variant Var(2.5);
  // Chars and narrow strings of each form become strings, currency −25000 becomes float −2.5, and
  // a variant holding 2.5 is pushed as its float; nil pointers, objects, wide chars and wide
  // strings are refused.
  struct TCase {
    TVarRec Value;
    const char* Expected;
  } Cases[] = {
      {TVarRec(int32_t{3}), "integer 3"},
      {TVarRec(true), "boolean TRUE"},
      {TVarRec::Char('c'), "string c"},
      {TVarRec(1.25), "float 1.25"},
      {TVarRec::ShortString(Short), "string short"},
      {TVarRec(Ansi), "string ansi"},
      {TVarRec("pchar"), "string pchar"},
      {TVarRec::Currency(-25000), "float -2.5"},
      {TVarRec(Var), "float 2.5"},
      {TVarRec(int64_t{5000000000}), "int64 5000000000"},
      {TVarRec::Pointer(nullptr), "EEvalError: unsupported vrec type"},
      {TVarRec::Pointer(nullptr, vtObject), "EEvalError: unsupported vrec type"},
      {TVarRec::WideChar(u'x'), "EEvalError: unsupported vrec type"},
      {TVarRec(Wide), "EEvalError: unsupported vrec type"},
  };
  for (const TCase& C : Cases) {
    S.Reset();
    std::string Got = ErrorOf([&] { S.PushVarRec(C.Value); });
    EXPECT_EQ(Got.empty() ? test::Describe(S.Pop()) : Got, C.Expected);
  }
}

}  // namespace
}  // namespace vellum
