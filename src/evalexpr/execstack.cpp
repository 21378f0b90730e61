/*
 * Implements the run loop, buffer growth, the converting pops, the text pool, and the conversions
 * between stack values and outside variants and TVarRec elements. Run reads handler references one
 * after another, and each handler moves Pos. Pops read the kind byte at the top, then either
 * convert the value or raise "unable to coerce values". Texts created by conversions and pushes
 * are carved from an arena of pool blocks, which Reset rewinds.
 */
#include "evalexpr/execstack.h"

#include <algorithm>
#include <cmath>

#include "evalexpr/evalerrors.h"
#include "evalexpr/operators.h"
#include "evalexpr/program.h"
#include "rtl/codepage.h"
#include "rtl/variant.h"
#include "rtl/varrec.h"

namespace vellum {

TExecutionStack::TExecutionStack(TEvaluableExpression* Owner)
    : FBuffer(new uint8_t[InitialBufferSize]), FBufferSize(InitialBufferSize), FOwner(Owner) {
  FPoolBlocks.reserve(2);
}

TExecutionStack::~TExecutionStack() = default;

void TExecutionStack::Run(const uint8_t* Code, size_t Size) {
  // An empty program still leaves one value, so the caller always finds a result on top.
  if (Size == 0) {
    PushNull();
    return;
  }
  const uint8_t* Pos = Code;
  const uint8_t* End = Code + Size;
  // The loop ends once a handler leaves Pos at or past End, whether by reading its operand or by
  // taking a jump.
  do {
    THandler Handler = ReadOperand<THandler>(Pos);
    Handler(*this, Pos);
  } while (Pos < End);
}

void TExecutionStack::Grow() {
  // Doubling always suffices, because a push writes at most MaxPushSize bytes. Only the FTop bytes
  // in use are copied: 256 grows to 512.
  size_t NewSize = FBufferSize * 2;
  std::unique_ptr<uint8_t[]> Moved(new uint8_t[NewSize]);
  std::memcpy(Moved.get(), FBuffer.get(), FTop);
  FBuffer = std::move(Moved);
  FBufferSize = NewSize;
}

// Strings are pushed by reference, not copied, and a vkInteger is narrowed back to 32 bits.
void TExecutionStack::PushValue(const TStackValue& Value) {
  switch (Value.Kind) {
    case vkNull:
      PushNull();
      break;
    case vkString:
      PushTextRef(Value.Str);
      break;
    case vkBoolean:
      PushBoolean(Value.Bool != 0);
      break;
    case vkInteger:
      PushInteger(static_cast<int32_t>(Value.Int));
      break;
    case vkInt64:
      PushInt64(Value.Int);
      break;
    case vkFloat:
      PushFloat(Value.Float);
      break;
  }
}

TLikePattern& TExecutionStack::LikePattern() {
  if (!FLikePattern) FLikePattern = std::make_unique<TLikePattern>();
  return *FLikePattern;
}

// Tells an empty stack apart from a top with a bad kind byte.
void TExecutionStack::BadTop() const {
  if (FTop == 0) throw EEvalError(SStackUnderflow);
  throw EEvalError(SBadStackValue);
}

// Reached when the top is not a boolean. Strings go through TextIsTrue, any nonzero number is
// true, and a null raises.
bool TExecutionStack::PopOtherBoolean() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkString:
      return TextIsTrue(V.Str);
    case vkBoolean:
      return V.Bool != 0;
    case vkInteger:
    case vkInt64:
      return V.Int != 0;
    case vkFloat:
      return V.Float != 0.0;
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

int32_t TExecutionStack::PopInteger() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkString:
      return TextToInteger(V.Str);
    case vkInteger:
    case vkInt64:
      // Wider values keep their low 32 bits: 4294967297 gives 1. Floats are first truncated
      // through TruncToInt64.
      return static_cast<int32_t>(static_cast<uint32_t>(V.Int));
    case vkFloat:
      return static_cast<int32_t>(static_cast<uint32_t>(TruncToInt64(V.Float)));
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

int64_t TExecutionStack::PopInt64() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkString:
      return TextToInt64(V.Str);
    case vkInteger:
    case vkInt64:
      return V.Int;
    case vkFloat:
      return TruncToInt64(V.Float);
    // Booleans and nulls reach the default and raise.
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

double TExecutionStack::PopFloat() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkString:
      return TextToFloat(V.Str);
    case vkInteger:
    case vkInt64:
      return static_cast<double>(V.Int);
    case vkFloat:
      return V.Float;
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

double TExecutionStack::PopDateTime() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkString:
      return TextToDateTime(V.Str);
    case vkInteger:
    case vkInt64:
      return static_cast<double>(V.Int);
    case vkFloat:
      return V.Float;
    default:
      throw EEvalError(SUnableToCoerce);
  }
}

bool TExecutionStack::PopIsNull() {
  return Pop().Kind == vkNull;
}

// Booleans use the fixed BoolText texts. Numbers are formatted by ValueText and copied into the
// pool, so the pointer stays valid until Reset.
const char* TExecutionStack::PopOtherText() {
  TStackValue V = Pop();
  switch (V.Kind) {
    case vkNull:
      throw EEvalError(SUnableToCoerce);
    case vkString:
      return V.Str;
    case vkBoolean:
      return BoolText[V.Bool != 0];
    default:
      return CopyText(ValueText(V));
  }
}

// Bump allocation: Need counts the terminating zero, and each text takes Need bytes of the current
// block.
char* TExecutionStack::AllocText(size_t Length) {
  size_t Need = Length + 1;
  if (FPoolBlocks.empty() || FPoolBlocks[FPoolBlock].Size - FPoolUsed < Need) {
    // Move on to the next block, replacing it when it is too small for this text.
    size_t Next = FPoolBlocks.empty() ? 0 : FPoolBlock + 1;
    // A new block is at least Need bytes, twice the last block and 1024 bytes. The first text of
    // 10 characters gets 1024 bytes and the next block 2048.
    size_t Previous = FPoolBlocks.empty() ? 0 : FPoolBlocks.back().Size;
    if (Next == FPoolBlocks.size()) FPoolBlocks.emplace_back();
    TPoolBlock& Block = FPoolBlocks[Next];
    // A block kept from an earlier run is reused as it is unless it is too small. In that case it
    // is replaced, since it holds only texts from before the last Reset.
    if (Block.Size < Need) {
      Block.Size = std::max({Need, Previous * 2, size_t(1024)});
      Block.Data.reset(new char[Block.Size]);
    }
    FPoolBlock = Next;
    FPoolUsed = 0;
  }
  char* Text = FPoolBlocks[FPoolBlock].Data.get() + FPoolUsed;
  FPoolUsed += Need;
  Text[Length] = '\0';
  ++FTextCount;
  return Text;
}

const char* TExecutionStack::CopyText(std::string_view Text) {
  char* Copy = AllocText(Text.size());
  // The copy is skipped for empty text, whose data pointer may be null.
  if (!Text.empty()) std::memcpy(Copy, Text.data(), Text.size());
  return Copy;
}

size_t TExecutionStack::PoolCapacity() const noexcept {
  size_t Total = 0;
  for (const TPoolBlock& Block : FPoolBlocks) Total += Block.Size;
  return Total;
}

// The conversions between stack values and the run-time layer's variants and constant-array
// elements, through which outside values enter the stack.

Variant TExecutionStack::ValueToVariant(const TStackValue& V) {
  switch (V.Kind) {
    case vkNull:
      return Variant::Null();
    case vkString:
      return Variant(std::string(V.Str));
    case vkBoolean:
      return Variant(V.Bool != 0);
    case vkInteger:
      return Variant(static_cast<int32_t>(V.Int));
    case vkInt64:
      // A 64-bit value is passed on as its decimal text.
      return Variant(IntegerText(V.Int));
    case vkFloat:
      return Variant(V.Float);
  }
  return Variant::Null();
}

Variant TExecutionStack::PopVariant() {
  return ValueToVariant(Pop());
}

void TExecutionStack::PushVariant(const Variant& Value) {
  switch (VarType(Value)) {
    case varNull:
      PushNull();
      break;
    case varSmallint:
    case varInteger:
    case varByte:
      PushInteger(static_cast<int32_t>(Value.IntValue()));
      break;
    case varSingle:
    case varDouble:
    case varDate:
      PushFloat(Value.FloatValue());
      break;
    case varCurrency:
      // The currency's integer value is divided by 10000, so 12345 gives 1.2345.
      PushFloat(static_cast<double>(Value.IntValue()) / 10000.0);
      break;
    case varOleStr:
      // Wide text is converted to ANSI and then copied into the pool.
      PushText(WideToAnsi(Value.WideValue()));
      break;
    case varString:
      PushText(Value.StrValue());
      break;
    case varBoolean:
      PushBoolean(Value.IntValue() != 0);
      break;
    default:
      throw EEvalError(SUnsupportedVariantType);
  }
}

void TExecutionStack::PushVarRec(const TVarRec& Value) {
  switch (Value.VType) {
    case vtInteger:
      PushInteger(Value.VInteger);
      break;
    case vtBoolean:
      PushBoolean(Value.VBoolean);
      break;
    case vtChar:
      PushText(std::string_view(&Value.VChar, 1));
      break;
    case vtExtended:
      PushFloat(Value.VExtended);
      break;
    case vtString:
      // A null string or PChar pointer pushes empty text, while a null variant pointer raises.
      PushText(Value.VString ? *Value.VString : std::string());
      break;
    case vtAnsiString:
      PushText(Value.VAnsiString ? *Value.VAnsiString : std::string());
      break;
    case vtPChar:
      PushText(Value.VPChar ? Value.VPChar : "");
      break;
    case vtCurrency:
      PushFloat(static_cast<double>(Value.VCurrency) / 10000.0);
      break;
    case vtVariant:
      if (!Value.VVariant) throw EEvalError(SUnsupportedVariantType);
      PushVariant(*Value.VVariant);
      break;
    case vtInt64:
      PushInt64(Value.VInt64);
      break;
    default:
      throw EEvalError(SUnsupportedVrecType);
  }
}

}  // namespace vellum
