// The 41 built-in functions and their table.
#include "evalexpr/functions.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "evalexpr/evalerrors.h"
#include "evalexpr/operators.h"
#include "evalexpr/program.h"
#include "rtl/convert.h"
#include "rtl/datetime.h"
#include "rtl/intrange.h"
#include "rtl/localecompare.h"
#include "rtl/variant.h"

namespace vellum {

namespace {

using TStack = TExecutionStack;
using TPos = const uint8_t*&;

// Integer results of the rounding functions: vkInteger within +-2147483647, else vkInt64.
void PushWhole(TStack& S, long double Whole) {
  // Values beyond the 64-bit range throw before the conversion, since converting them would be
  // undefined.
  if (!FitsInInt64(Whole)) throw EInvalidOp(SInvalidOp);
  int64_t R = static_cast<int64_t>(Whole);
  // The bound is symmetric: -2147483648 and 3e9 are pushed as vkInt64, and 42 as a vkInteger.
  if (R >= -2147483647 && R <= 2147483647)
    S.PushInteger(static_cast<int32_t>(R));
  else
    S.PushInt64(R);
}

// Rounding half away from zero; the half is added in extended precision so that a value just
// below a half is not carried over it.
long double RoundHalfAway(long double X) {
  // 2.5 gives trunc(3.0) = 3 and -2.5 gives trunc(-3.0) = -3, where ROUND gives 2 and -2.
  return X >= 0 ? std::trunc(X + 0.5L) : std::trunc(X - 0.5L);
}

// Bytes 1 to 32, the space and the control characters, are what the trims remove; zero is left out
// because it ends the text.
bool IsCtl(char C) {
  return static_cast<unsigned char>(C) >= 1 && static_cast<unsigned char>(C) <= 32;
}

// Pushes the bytes [Begin, End) of Text, so Begin == End pushes an empty text.
void PushTextPart(TStack& S, const char* Text, size_t Begin, size_t End) {
  S.PushText(std::string_view(Text + Begin, End - Begin));
}

void FnCurrentDate(TStack& S, TPos) {
  S.PushFloat(std::trunc(Now()));
}
void FnCurrentTime(TStack& S, TPos) {
  TDateTime N = Now();
  // Only the fraction beyond the whole days is kept.
  S.PushFloat(N - std::trunc(N));
}
void FnNow(TStack& S, TPos) {
  S.PushFloat(Now());
}

void FnUpper(TStack& S, TPos) {
  S.PushText(AnsiUpperCase(S.PopText()));
}
void FnLower(TStack& S, TPos) {
  S.PushText(AnsiLowerCase(S.PopText()));
}

void FnTrim(TStack& S, TPos) {
  const char* T = S.PopText();
  // B and E close in from both ends; a text of only blanks ends with B == E and pushes an empty
  // text.
  size_t B = 0, E = std::strlen(T);
  while (B < E && IsCtl(T[B])) ++B;
  while (E > B && IsCtl(T[E - 1])) --E;
  PushTextPart(S, T, B, E);
}
void FnTrimLeft(TStack& S, TPos) {
  const char* T = S.PopText();
  size_t B = 0, E = std::strlen(T);
  while (B < E && IsCtl(T[B])) ++B;
  PushTextPart(S, T, B, E);
}
void FnTrimRight(TStack& S, TPos) {
  const char* T = S.PopText();
  size_t E = std::strlen(T);
  while (E > 0 && IsCtl(T[E - 1])) --E;
  PushTextPart(S, T, 0, E);
}

void FnDate(TStack& S, TPos) {
  S.PushInteger(static_cast<int32_t>(static_cast<uint32_t>(TruncToInt64(S.PopDateTime()))));
}
void FnTime(TStack& S, TPos) {
  double D = S.PopDateTime();
  S.PushFloat(D - std::trunc(D));
}

struct TParts {
  int Year, Month, Day, Hour, Min, Sec, MSec;
};
// Each field function decodes the whole date-time and keeps a single part.
TParts PopParts(TStack& S) {
  TParts P;
  DecodeDateTime(S.PopDateTime(), P.Year, P.Month, P.Day, P.Hour, P.Min, P.Sec, P.MSec);
  return P;
}
void FnYear(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Year);
}
void FnMonth(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Month);
}
void FnDay(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Day);
}
void FnQuarter(TStack& S, TPos) {
  // Months 1 to 3 give 1 and 4 to 6 give 2: May is (5 - 1) / 3 + 1 = 2.
  S.PushInteger((PopParts(S).Month - 1) / 3 + 1);
}
void FnHour(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Hour);
}
void FnMinute(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Min);
}
void FnSecond(TStack& S, TPos) {
  S.PushInteger(PopParts(S).Sec);
}
void FnMillisecond(TStack& S, TPos) {
  S.PushInteger(PopParts(S).MSec);
}

void FnSubstr(TStack& S, TPos) {
  // The arguments come off in reverse: the count first, then the start, then the text.
  int64_t Count = S.PopInteger();
  int64_t Start = S.PopInteger();
  const char* Text = S.PopText();
  int64_t Length = static_cast<int64_t>(std::strlen(Text));
  // Start is 1-based and must lie within the text, so any start on an empty text throws.
  if (Start < 1 || Start > Length) throw EEvalError(SStringIndexOutOfRange);
  // A negative count asks for nothing.
  if (Count < 0) Count = 0;
  // The count is clipped at the end of the text: SUBSTR('hello', 2, 10) has 2 + 10 - 1 = 11 > 5,
  // so Count becomes 4 and 'ello' is pushed.
  if (Start + Count - 1 > Length) Count = Length - Start + 1;
  PushTextPart(S, Text, static_cast<size_t>(Start - 1), static_cast<size_t>(Start - 1 + Count));
}

void FnIf(TStack& S, TPos) {
  // Both branches were already evaluated and pushed; the condition, the first argument, lies
  // beneath them and picks which one is pushed back.
  TStackValue Else = S.Pop();
  TStackValue Then = S.Pop();
  S.PushValue(S.PopBoolean() ? Then : Else);
}

void FnAbs(TStack& S, TPos) {
  TStackValue V = S.Pop();
  switch (V.Kind) {
    case vkInteger:
      // The negation goes through unsigned arithmetic, where wrapping is defined.
      if (V.Int < 0) V.Int = static_cast<int32_t>(0u - static_cast<uint32_t>(V.Int));
      break;
    case vkInt64:
      if (V.Int < 0) V.Int = static_cast<int64_t>(0ull - static_cast<uint64_t>(V.Int));
      break;
    case vkFloat:
      if (V.Float < 0.0) V.Float = -V.Float;
      break;
    default:
      throw EEvalError(SUnableToCoerce);
  }
  S.PushValue(V);
}

void FnTrunc(TStack& S, TPos) {
  // The argument is widened to long double before rounding, and PushWhole picks the integer width
  // of the result.
  PushWhole(S, std::trunc(static_cast<long double>(S.PopFloat())));
}
// nearbyint rounds halves to the even neighbour in the default rounding mode.
void FnRound(TStack& S, TPos) {
  // ROUND(2.5) is 2 and ROUND(3.5) is 4.
  PushWhole(S, std::nearbyint(static_cast<long double>(S.PopFloat())));
}
void FnMRound(TStack& S, TPos) {
  PushWhole(S, RoundHalfAway(S.PopFloat()));
}
void FnFloor(TStack& S, TPos) {
  PushWhole(S, std::floor(static_cast<long double>(S.PopFloat())));
}
void FnCeil(TStack& S, TPos) {
  PushWhole(S, std::ceil(static_cast<long double>(S.PopFloat())));
}
void FnFrac(TStack& S, TPos) {
  // The sign is kept: -1.25 gives -0.25, since trunc moves toward zero.
  double X = S.PopFloat();
  S.PushFloat(X - std::trunc(X));
}

void FnFloat(TStack& S, TPos) {
  TStackValue V = S.Pop();
  // Both integer widths hold their value in Int and become doubles; a float passes through and any
  // other kind throws.
  if (V.Kind == vkInteger || V.Kind == vkInt64)
    S.PushFloat(static_cast<double>(V.Int));
  else if (V.Kind == vkFloat)
    S.PushFloat(V.Float);
  else
    throw EEvalError(SUnableToCoerce);
}

void FnString(TStack& S, TPos) {
  // A text is already the result and stays on the stack untouched.
  if (S.TopKind() == vkString) return;
  TStackValue V = S.Pop();
  // Null becomes the empty text, and a boolean becomes one of the two BoolText entries, indexed by
  // whether it is set; every other kind goes through ValueText.
  if (V.Kind == vkNull)
    S.PushText("");
  else if (V.Kind == vkBoolean)
    S.PushTextRef(BoolText[V.Bool != 0]);
  else
    S.PushText(ValueText(V));
}

void FnDateToString(TStack& S, TPos) {
  S.PushText(DateToStr(S.PopDateTime()));
}
void FnTimeToString(TStack& S, TPos) {
  S.PushText(TimeToStr(S.PopDateTime()));
}
void FnTimestampToString(TStack& S, TPos) {
  S.PushText(DateTimeToStr(S.PopDateTime()));
}
void FnTimestamp(TStack& S, TPos) {
  // Popping as a date-time and pushing back gives the argument the date-time kind.
  S.PushDateTime(S.PopDateTime());
}

// 10 to the power Digits as a 64-bit integer; from 19 digits on it does not fit.
int64_t DecimalScale(int32_t Digits) {
  if (Digits > 18) throw EInvalidOp(SInvalidOp);
  int64_t Scale = 1;
  // Digits 2 gives Scale 100 after two multiplications.
  for (int32_t I = 0; I < Digits; ++I) Scale *= 10;
  return Scale;
}

void PushScaled(TStack& S, long double Whole, int64_t Scale) {
  if (!FitsInInt64(Whole)) throw EInvalidOp(SInvalidOp);
  // Whole is the value times Scale; the division back is done in long double and only then
  // narrowed to double.
  S.PushFloat(static_cast<double>(static_cast<long double>(static_cast<int64_t>(Whole)) /
                                  static_cast<long double>(Scale)));
}

void FnRoundTo(TStack& S, TPos) {
  // Digits is the second argument, so it comes off first.
  int32_t Digits = S.PopInteger();
  if (Digits < 0) throw EEvalError("invalid argument in ROUND_TO");
  double X = S.PopFloat();
  int64_t Scale = DecimalScale(Digits);
  // ROUND_TO(1.25, 1): Scale is 10, the product 12.5 rounds to the even 12, and 12 / 10 gives 1.2.
  PushScaled(S, std::nearbyint(static_cast<long double>(Scale) * X), Scale);
}

void FnMRoundTo(TStack& S, TPos) {
  int32_t Digits = S.PopInteger();
  if (Digits < 0) throw EEvalError("invalid argument in MROUND_TO");
  double X = S.PopFloat();
  int64_t Scale = DecimalScale(Digits);
  // The product is rounded to a double before the half is added.
  double Product = static_cast<double>(Scale) * X;
  // MROUND_TO(1.25, 1): the product 12.5 rounds away from zero to 13, giving 1.3.
  PushScaled(S, RoundHalfAway(Product), Scale);
}

void MaxMin(TStack& S, bool Max) {
  TStackValue RawB = S.Pop();
  TStackValue RawA = S.Pop();
  // Both values become variants before their kinds are checked, since every path pushes one of
  // them back as a variant.
  Variant B = TExecutionStack::ValueToVariant(RawB);
  Variant A = TExecutionStack::ValueToVariant(RawA);
  bool Less;
  if ((RawA.Kind == vkInteger || RawA.Kind == vkInt64) &&
      (RawB.Kind == vkInteger || RawB.Kind == vkInt64))
    // 64-bit integers travel as texts in variants; comparing those texts byte by byte would
    // put 9 above 10, so integers of either width compare by value.
    Less = RawA.Int < RawB.Int;
  else
    Less = VarCompare(A, B) == vrLessThan;
  // On a tie Less stays false, so MAX returns the first argument and MIN the second.
  if (Max)
    S.PushVariant(Less ? B : A);
  else
    S.PushVariant(Less ? A : B);
}
void FnMax(TStack& S, TPos) {
  MaxMin(S, true);
}
void FnMin(TStack& S, TPos) {
  MaxMin(S, false);
}

double IntPower(double Base, int64_t Exponent) {
  long double Result = 1.0L, Factor = Base;
  // The magnitude is taken in unsigned arithmetic, where negating every int64, the smallest
  // included, is defined.
  uint64_t N =
      Exponent < 0 ? 0ull - static_cast<uint64_t>(Exponent) : static_cast<uint64_t>(Exponent);
  // Square-and-multiply over the exponent's bits: 5 is binary 101, so Result collects Factor at
  // Base and at Base^4.
  while (N != 0) {
    if (N & 1) Result *= Factor;
    Factor *= Factor;
    N >>= 1;
  }
  if (Exponent < 0) {
    // Zero to a negative power divides by zero; any other base reaching zero here stands for
    // a magnitude beyond every float.
    if (Result == 0.0L) {
      if (Base == 0.0) throw EZeroDivide(SZeroDivide);
      throw EOverflow(SOverflow);
    }
    // A negative exponent uses the reciprocal of the positive power: POW(2, -3) gives 1 / 8.
    Result = 1.0L / Result;
  }
  // CheckFloat throws on a NaN, and on an infinite result from a finite base.
  return CheckFloat(static_cast<double>(Result), Base);
}

void FnPow(TStack& S, TPos) {
  // An integer exponent on top goes straight to the integral power.
  if (S.TopKind() == vkInteger) {
    int32_t Exponent = S.PopInteger();
    double Base = S.PopFloat();
    S.PushFloat(IntPower(Base, Exponent));
    return;
  }
  double Exponent = S.PopFloat();
  // A negative base with a fractional exponent reaches the logarithm, whose NaN makes CheckFloat
  // throw EInvalidOp.
  double Base = S.PopFloat();
  double Result;
  // The tests run in order: POW(0, 0) is 1 by the first, POW(0, 3.5) is 0 by the second, and
  // POW(-2, 3.0) is -8 through IntPower because its exponent is whole.
  if (Exponent == 0.0)
    Result = 1.0;
  else if (Base == 0.0 && Exponent > 0.0)
    Result = 0.0;
  else if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0)
    Result = IntPower(Base, static_cast<int64_t>(Exponent));
  else if (Base == 0.0)
    throw EZeroDivide(SZeroDivide);  // the logarithm of zero
  else
    // In extended precision, as the integral powers: exact roots (POW(9, 0.5), POW(8, 1.0/3))
    // then come out exact, and square roots agree with SQRT.
    Result = CheckFloat(static_cast<double>(std::exp(static_cast<long double>(Exponent) *
                                                     std::log(static_cast<long double>(Base)))),
                        Base, Exponent);
  S.PushFloat(Result);
}

void FnSqrt(TStack& S, TPos) {
  double X = S.PopFloat();
  // A negative argument throws instead of producing a NaN.
  if (X < 0.0) throw EInvalidOp(SInvalidOp);
  S.PushFloat(std::sqrt(X));
}

void FnSqr(TStack& S, TPos) {
  // A float is squared directly; other kinds go through variant multiplication.
  if (S.TopKind() == vkFloat) {
    double X = S.PopFloat();
    S.PushFloat(CheckFloat(X * X, X));
    return;
  }
  Variant V = S.PopVariant();
  Variant Square = VarMultiply(V, V);
  // The check only throws: it rejects a NaN or infinite double square, and the square pushed is
  // unchanged.
  if (VarType(Square) == varDouble) CheckFloat(Square.FloatValue(), 0.0);
  S.PushVariant(Square);
}

// The rows in the order the lexer searches them, counted by the list itself.
constexpr auto Rows = std::to_array<TFuncDef>({
    {"CURRENT_DATE", 0, FnCurrentDate},
    {"CURRENT_TIME", 0, FnCurrentTime},
    {"CURRENT_TIMESTAMP", 0, FnNow},
    {"UPPER", 1, FnUpper},
    {"LOWER", 1, FnLower},
    {"TRIM", 1, FnTrim},
    {"TRIM_LEFT", 1, FnTrimLeft},
    {"TRIM_RIGHT", 1, FnTrimRight},
    {"DATE", 1, FnDate},
    {"TIME", 1, FnTime},
    {"YEAR", 1, FnYear},
    {"MONTH", 1, FnMonth},
    {"DAY", 1, FnDay},
    {"QUARTER", 1, FnQuarter},
    {"HOUR", 1, FnHour},
    {"MINUTE", 1, FnMinute},
    {"SECOND", 1, FnSecond},
    {"MILLISECOND", 1, FnMillisecond},
    {"SUBSTR", 3, FnSubstr},
    {"IF", 3, FnIf},
    {"ABS", 1, FnAbs},
    {"NOW", 0, FnNow},
    {"TRUNC", 1, FnTrunc},
    {"ROUND", 1, FnRound},
    {"FRAC", 1, FnFrac},
    {"FLOAT", 1, FnFloat},
    {"FLOOR", 1, FnFloor},
    {"CEIL", 1, FnCeil},
    {"STRING", 1, FnString},
    {"DATE_TO_STRING", 1, FnDateToString},
    {"TIME_TO_STRING", 1, FnTimeToString},
    {"TIMESTAMP_TO_STRING", 1, FnTimestampToString},
    {"ROUND_TO", 2, FnRoundTo},
    {"MAX", 2, FnMax},
    {"MIN", 2, FnMin},
    {"TIMESTAMP", 1, FnTimestamp},
    {"MROUND", 1, FnMRound},
    {"POW", 2, FnPow},
    {"SQRT", 1, FnSqrt},
    {"MROUND_TO", 2, FnMRoundTo},
    {"SQR", 1, FnSqr},
});

}  // namespace

// The header declares the size for the readers; the list must hold exactly that many rows.
static_assert(Rows.size() == FuncDefCount, "FuncDefCount must be the number of rows listed");
// The lexer and both lookups read this copy; the row order decides which row a search finds first.
const std::array<TFuncDef, FuncDefCount> FuncDefs = Rows;

const TFuncDef* FindFunction(std::string_view UpperName) {
  // A linear, case-sensitive comparison over the rows, so the name must already be upper case.
  for (const TFuncDef& Def : FuncDefs)
    if (UpperName == Def.Name) return &Def;
  return nullptr;
}

// FnNow serves both CURRENT_TIMESTAMP and NOW, and the search stops at the first, so it returns
// the CURRENT_TIMESTAMP row.
const TFuncDef* FindFunctionByHandler(THandler Handler) {
  for (const TFuncDef& Def : FuncDefs)
    if (Def.Handler == Handler) return &Def;
  return nullptr;
}

}  // namespace vellum
