// The operators' handlers: arithmetic, concatenation, comparisons, LIKE, BETWEEN, the null
// tests and NOT. Each pops its operands (the right one first) and pushes one result.
#include "evalexpr/operators.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "evalexpr/evalerrors.h"
#include "evalexpr/program.h"

namespace vellum {

double CheckFloat(double Result, double A, double B) {
  if (std::isnan(Result)) throw EInvalidOp(SInvalidOp);
  if (std::isinf(Result) && std::isfinite(A) && std::isfinite(B)) throw EOverflow(SOverflow);
  return Result;
}

double CheckFloat(double Result, double A) {
  return CheckFloat(Result, A, 0.0);
}

namespace {

// Whether Segment (no "%" in it) matches Text at its start; "_" matches any byte.
bool SegmentAt(const char* Text, const char* Segment, size_t Length) {
  for (size_t I = 0; I < Length; ++I)
    if (Segment[I] != '_' && Segment[I] != Text[I]) return false;
  return true;
}

// The leftmost position from From on where Segment lies wholly within Text[0, End), or npos.
size_t FindSegment(const char* Text, size_t End, size_t From, const char* Segment, size_t Length) {
  if (From > End || Length > End - From) return std::string::npos;
  if (!std::memchr(Segment, '_', Length)) {
    const void* Found = ::memmem(Text + From, End - From, Segment, Length);
    return Found ? static_cast<size_t>(static_cast<const char*>(Found) - Text) : std::string::npos;
  }
  for (size_t I = From; I + Length <= End; ++I)
    if (SegmentAt(Text + I, Segment, Length)) return I;
  return std::string::npos;
}

}  // namespace

bool LikeMatch(const char* Text, size_t TextLength, const char* Pattern, size_t PatternLength) {
  // The pattern is its "%"-separated segments: the first is anchored at the start of the text,
  // the last at its end, and each one between is taken at its leftmost place after the one
  // before. Taking a middle segment further right can only leave less room for the rest, so
  // this answers as the full backtracking does, without its exponential time.
  const char* FirstPercent = static_cast<const char*>(std::memchr(Pattern, '%', PatternLength));
  if (!FirstPercent) return TextLength == PatternLength && SegmentAt(Text, Pattern, PatternLength);
  size_t FirstLength = static_cast<size_t>(FirstPercent - Pattern);
  size_t LastStart = PatternLength;
  while (Pattern[LastStart - 1] != '%') --LastStart;
  size_t LastLength = PatternLength - LastStart;
  if (TextLength < FirstLength + LastLength) return false;
  if (!SegmentAt(Text, Pattern, FirstLength)) return false;
  size_t TailStart = TextLength - LastLength;
  if (!SegmentAt(Text + TailStart, Pattern + LastStart, LastLength)) return false;
  size_t Cursor = FirstLength;
  for (size_t P = FirstLength; P < LastStart;) {
    if (Pattern[P] == '%') {
      ++P;
      continue;
    }
    size_t SegmentEnd = P;
    while (Pattern[SegmentEnd] != '%') ++SegmentEnd;
    size_t Found = FindSegment(Text, TailStart, Cursor, Pattern + P, SegmentEnd - P);
    if (Found == std::string::npos) return false;
    Cursor = Found + (SegmentEnd - P);
    P = SegmentEnd;
  }
  return true;
}

void TLikePattern::Assign(const char* Pattern) {
  FText = Pattern;
  // The general match is right for every pattern: it stands until the form is known, so that
  // a failure to copy the literal leaves no stale form behind.
  FForm = TForm::General;
  const size_t Length = FText.size();
  size_t Lead = 0, Trail = 0;
  while (Lead < Length && FText[Lead] == '%') ++Lead;
  if (Lead == Length) {
    // Only "%" matches every text; the empty pattern only the empty text.
    FForm = Length ? TForm::Any : TForm::Exact;
    FLiteral.clear();
    return;
  }
  while (FText[Length - 1 - Trail] == '%') ++Trail;
  FLiteral.assign(FText, Lead, Length - Lead - Trail);
  if (FLiteral.find_first_of("%_") != std::string::npos)
    FForm = TForm::General;
  else if (Lead == 0)
    FForm = Trail == 0 ? TForm::Exact : TForm::Prefix;
  else
    FForm = Trail == 0 ? TForm::Suffix : TForm::Contains;
}

bool TLikePattern::Matches(const char* Text) const {
  // The literal holds no zero byte, so the text's terminator ends every comparison in time.
  switch (FForm) {
    case TForm::Any:
      return true;
    case TForm::Exact:
      return std::strcmp(Text, FLiteral.c_str()) == 0;
    case TForm::Prefix:
      return std::strncmp(Text, FLiteral.data(), FLiteral.size()) == 0;
    case TForm::Contains:
      return FLiteral.size() == 1 ? std::strchr(Text, FLiteral[0]) != nullptr
                                  : std::strstr(Text, FLiteral.c_str()) != nullptr;
    case TForm::Suffix: {
      const size_t Length = std::strlen(Text);
      return Length >= FLiteral.size() &&
             std::memcmp(Text + Length - FLiteral.size(), FLiteral.data(), FLiteral.size()) == 0;
    }
    default:
      return LikeMatch(Text, std::strlen(Text), FText.data(), FText.size());
  }
}

namespace {

enum class TArith { Add, Sub, Mul, Div, Mod };

template <class TInt, class TUnsigned>
TInt IntArith(TArith Op, TInt A, TInt B) {
  switch (Op) {
    // Two's-complement wrapping, done in unsigned arithmetic where it is defined.
    case TArith::Add:
      return static_cast<TInt>(static_cast<TUnsigned>(A) + static_cast<TUnsigned>(B));
    case TArith::Sub:
      return static_cast<TInt>(static_cast<TUnsigned>(A) - static_cast<TUnsigned>(B));
    case TArith::Mul:
      return static_cast<TInt>(static_cast<TUnsigned>(A) * static_cast<TUnsigned>(B));
    default:
      if (B == 0) throw EDivByZero(SDivByZero);
      if (B == -1 && A == std::numeric_limits<TInt>::min()) throw EIntOverflow(SIntOverflow);
      return Op == TArith::Div ? A / B : A % B;
  }
}

double FloatArith(TArith Op, double A, double B) {
  switch (Op) {
    case TArith::Add:
      return CheckFloat(A + B, A, B);
    case TArith::Sub:
      return CheckFloat(A - B, A, B);
    case TArith::Mul:
      return CheckFloat(A * B, A, B);
    case TArith::Div:
      if (B == 0.0) {
        if (A == 0.0 || std::isnan(A)) throw EInvalidOp(SInvalidOp);
        throw EZeroDivide(SZeroDivide);
      }
      return CheckFloat(A / B, A, B);
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

void Arith(TExecutionStack& Stack, TArith Op) {
  TStackValue Right = Stack.Pop();
  TStackValue Left = Stack.Pop();
  CoercePair(Left, Right);
  switch (Left.Kind) {
    case vkInteger:
      Stack.PushInteger(IntArith<int32_t, uint32_t>(Op, static_cast<int32_t>(Left.Int),
                                                    static_cast<int32_t>(Right.Int)));
      break;
    case vkInt64:
      Stack.PushInt64(IntArith<int64_t, uint64_t>(Op, Left.Int, Right.Int));
      break;
    case vkFloat:
      Stack.PushFloat(FloatArith(Op, Left.Float, Right.Float));
      break;
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

enum class TOrder { Lt, Gt, Le, Ge };

void Order(TExecutionStack& Stack, TOrder Op) {
  TStackValue Right = Stack.Pop();
  TStackValue Left = Stack.Pop();
  if (Left.Kind == vkNull || Right.Kind == vkNull) {
    Stack.PushFalse();
    return;
  }
  CoercePair(Left, Right);
  int C = CompareValues(Left, Right);
  switch (Op) {
    case TOrder::Lt:
      Stack.PushBoolean(C < 0);
      break;
    case TOrder::Gt:
      Stack.PushBoolean(C > 0);
      break;
    case TOrder::Le:
      Stack.PushBoolean(C <= 0);
      break;
    case TOrder::Ge:
      Stack.PushBoolean(C >= 0);
      break;
  }
}

bool PopEquality(TExecutionStack& Stack) {
  // Two integers, the usual test of a field against a number, need none of the general rules.
  int32_t LeftInt, RightInt;
  if (Stack.PopIntegerPair(LeftInt, RightInt)) return LeftInt == RightInt;
  TStackValue Right = Stack.Pop();
  TStackValue Left = Stack.Pop();
  return ValuesEqual(Left, Right);
}

}  // namespace

void opAdd(TExecutionStack& Stack, const uint8_t*&) {
  Arith(Stack, TArith::Add);
}
void opSub(TExecutionStack& Stack, const uint8_t*&) {
  Arith(Stack, TArith::Sub);
}
void opMul(TExecutionStack& Stack, const uint8_t*&) {
  Arith(Stack, TArith::Mul);
}
void opDiv(TExecutionStack& Stack, const uint8_t*&) {
  Arith(Stack, TArith::Div);
}
void opMod(TExecutionStack& Stack, const uint8_t*&) {
  Arith(Stack, TArith::Mod);
}

void opConcat(TExecutionStack& Stack, const uint8_t*&) {
  const char* Right = Stack.PopText();
  const char* Left = Stack.PopText();
  size_t LeftLength = std::strlen(Left), RightLength = std::strlen(Right);
  char* Joined = Stack.AllocText(LeftLength + RightLength);
  std::memcpy(Joined, Left, LeftLength);
  std::memcpy(Joined + LeftLength, Right, RightLength);
  Stack.PushTextRef(Joined);
}

void opEq(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushBoolean(PopEquality(Stack));
}
void opNe(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushBoolean(!PopEquality(Stack));
}
void opLt(TExecutionStack& Stack, const uint8_t*&) {
  Order(Stack, TOrder::Lt);
}
void opGt(TExecutionStack& Stack, const uint8_t*&) {
  Order(Stack, TOrder::Gt);
}
void opLe(TExecutionStack& Stack, const uint8_t*&) {
  Order(Stack, TOrder::Le);
}
void opGe(TExecutionStack& Stack, const uint8_t*&) {
  Order(Stack, TOrder::Ge);
}

void opTextEq(TExecutionStack& Stack, const uint8_t*&) {
  const char* Right = Stack.PopText();
  const char* Left = Stack.PopText();
  Stack.PushBoolean(CompareTextNoCase(Left, Right) == 0);
}

void opLike(TExecutionStack& Stack, const uint8_t*&) {
  const char* Pattern = Stack.PopText();
  const char* Text = Stack.PopText();
  // A filter tests every row against the same pattern: it is taken apart once, not per row.
  TLikePattern& Like = Stack.LikePattern();
  if (!Like.Holds(Pattern)) Like.Assign(Pattern);
  Stack.PushBoolean(Like.Matches(Text));
}

void opBetween(TExecutionStack& Stack, const uint8_t*&) {
  TStackValue High = Stack.Pop();
  TStackValue Low = Stack.Pop();
  TStackValue Value = Stack.Pop();
  if (Value.Kind == vkNull || Low.Kind == vkNull || High.Kind == vkNull) {
    Stack.PushFalse();
    return;
  }
  CoerceTriple(Value, Low, High);
  Stack.PushBoolean(CompareValues(Low, Value) <= 0 && CompareValues(Value, High) <= 0);
}

void opIsNull(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushBoolean(Stack.PopIsNull());
}
void opIsNotNull(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushBoolean(!Stack.PopIsNull());
}
void opNot(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushBoolean(!Stack.PopBoolean());
}

}  // namespace vellum
