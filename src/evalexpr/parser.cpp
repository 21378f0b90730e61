/*
 * Compiles an expression text into its target's program by recursive descent, emitting each
 * operand before its operator so that the bytes run in evaluation order. Compile primes the first
 * token, parses one expression, threads the recorded conditional jumps, then trims the program to
 * its exact size. The Emit primitives grow the target's buffer by doubling and advance FCodeSize.
 * Forward jumps are written as zero placeholders whose positions wait in FPending, and each parse
 * level patches its own to the code end when it closes. FLastHandler and FLastPosition let IS NULL
 * rewrite the instruction just emitted in place.
 */
#include "evalexpr/parser.h"

#include <cstring>

#include "evalexpr/evalerrors.h"
#include "evalexpr/evalexpr.h"
#include "rtl/convert.h"
#include "rtl/finally.h"

namespace vellum {

namespace {

// Starting buffer size in bytes; MakeRoom doubles it as code grows, and Compile trims it to the
// exact size at the end.
constexpr int32_t InitialCodeCapacity = 64;

// Counts one level of nesting until the returned clean-up runs (the end of a parse routine).
auto EnterNesting(int& Nesting) {
  // Checked before incrementing, so levels 1 to 256 pass and the 257th throws. The returned
  // TFinally must be held in a local, so that the count drops when the routine exits, whether it
  // returns or throws.
  if (Nesting >= TExpressionParser::MaxNesting)
    throw EParseError("expression nested too deeply: more than 256 levels");
  ++Nesting;
  return TFinally([&Nesting] { --Nesting; });
}

}  // namespace

TExpressionParser::TExpressionParser(TEvaluableExpression& Target, const std::string& Text,
                                     char DecimalSeparator)
    : TExpressionLexer(Text.c_str(), DecimalSeparator), FText(Text.c_str()), FTarget(Target) {}

void TExpressionParser::Compile() {
  // Each compilation starts from an empty program and literal list, so a target compiled twice
  // keeps nothing of the first program.
  FTarget.FProgram.reset(new uint8_t[InitialCodeCapacity]);
  FTarget.FProgramSize = 0;
  FTarget.FLiterals.clear();
  FCodeCapacity = InitialCodeCapacity;
  FCodeSize = 0;
  // Primes the lexer: parse routines read the current token as their first and leave the following
  // one current.
  NextToken();
  ParseExpression();
  // Runs only after parsing, when every placeholder has been patched and every jump target holds
  // its final instruction.
  ThreadJumps();
  // Copies into a buffer of exactly FCodeSize bytes; the program ends where its size ends, since
  // there is no end instruction.
  std::unique_ptr<uint8_t[]> Exact(new uint8_t[FCodeSize]);
  std::memcpy(Exact.get(), FTarget.FProgram.get(), FCodeSize);
  FTarget.FProgram = std::move(Exact);
  FTarget.FProgramSize = FCodeSize;
}

void TExpressionParser::Expect(TTokenKind Kind, const char* Text) const {
  if (TokenKind() != Kind) throw EParseError(std::string("\"") + Text + "\" expected");
}

// Emission.

void TExpressionParser::MakeRoom(size_t Bytes) {
  // One doubling suffices because each primitive asks for a handler, a pointer or at most 8 bytes,
  // far below the 64-byte starting capacity.
  if (FCodeSize + static_cast<int32_t>(Bytes) < FCodeCapacity) return;
  int32_t NewCapacity = FCodeCapacity * 2;
  std::unique_ptr<uint8_t[]> Grown(new uint8_t[NewCapacity]);
  std::memcpy(Grown.get(), FTarget.FProgram.get(), FCodeSize);
  FTarget.FProgram = std::move(Grown);
  FCodeCapacity = NewCapacity;
}

void TExpressionParser::EmitHandler(THandler Handler) {
  MakeRoom(HandlerSize);
  // Remembered so that ParseComparison can recognize a lone identifier or parameter push and
  // rewrite it for IS NULL.
  FLastHandler = Handler;
  FLastPosition = FCodeSize;
  std::memcpy(FTarget.FProgram.get() + FCodeSize, &Handler, HandlerSize);
  FCodeSize += HandlerSize;
}

void TExpressionParser::EmitByte(uint8_t Value) {
  MakeRoom(1);
  FTarget.FProgram[FCodeSize++] = Value;
}

void TExpressionParser::EmitInt32(int32_t Value) {
  MakeRoom(4);
  std::memcpy(FTarget.FProgram.get() + FCodeSize, &Value, 4);
  FCodeSize += 4;
}

void TExpressionParser::EmitInt64(int64_t Value) {
  MakeRoom(8);
  std::memcpy(FTarget.FProgram.get() + FCodeSize, &Value, 8);
  FCodeSize += 8;
}

void TExpressionParser::EmitDouble(double Value) {
  MakeRoom(8);
  std::memcpy(FTarget.FProgram.get() + FCodeSize, &Value, 8);
  FCodeSize += 8;
}

void TExpressionParser::EmitText(const char* Text) {
  // Stores the literal's address, not its characters, so the characters in FTarget.FLiterals must
  // stay at that address for as long as the program runs.
  MakeRoom(sizeof Text);
  std::memcpy(FTarget.FProgram.get() + FCodeSize, &Text, sizeof Text);
  FCodeSize += sizeof Text;
}

int32_t TExpressionParser::EmitJumpPlaceholder() {
  int32_t Position = FCodeSize;
  EmitInt32(0);
  return Position;
}

void TExpressionParser::PatchJump(int32_t Placeholder, int32_t Target) {
  // Offsets count from the byte after the 4-byte field: a placeholder at 20 patched to target 40
  // stores 16.
  int32_t Offset = Target - (Placeholder + 4);
  std::memcpy(FTarget.FProgram.get() + Placeholder, &Offset, 4);
}

void TExpressionParser::EmitIndexed(THandler Handler, int32_t Index, const char* What,
                                    const std::string& Name) {
  // Index operands are one byte, so only 0 to 255 fit; the callers reject negative indexes before
  // this.
  if (Index > MaxIndex) throw EParseError(std::string(What) + " index above 255: " + Name);
  EmitHandler(Handler);
  EmitByte(static_cast<uint8_t>(Index));
}

void TExpressionParser::PushPending(int32_t Placeholder, size_t LevelStart) {
  // Counts only this level's entries above LevelStart, so each nested chain or list gets its own
  // 8192.
  if (FPending.size() - LevelStart >= static_cast<size_t>(MaxPendingJumps))
    throw EParseError("too many jumps in one chain or list: more than 8192");
  FPending.push_back(Placeholder);
}

void TExpressionParser::PatchPending(size_t LevelStart) {
  // Every pending jump of the closing level lands at the current code end, just after the chain or
  // list. Truncating to LevelStart leaves the enclosing levels' entries untouched.
  for (size_t I = LevelStart; I < FPending.size(); ++I) PatchJump(FPending[I], FCodeSize);
  FPending.resize(LevelStart);
}

// Grammar.

void TExpressionParser::ParseExpression() {
  // Counted here because parentheses, list elements and function arguments all re-enter through
  // this routine.
  auto Nested = EnterNesting(FNesting);
  size_t Start = FPending.size();
  ParseAndChain();
  while (TokenKind() == tkOr) {
    FJumpList.push_back(FCodeSize);
    // For a OR b OR c the code is a, JumpIfTrue end, b, JumpIfTrue end, c. A TRUE operand stays as
    // the result and skips the rest; a FALSE one is popped and the next operand's value replaces
    // it.
    EmitHandler(opJumpIfTrue);
    PushPending(EmitJumpPlaceholder(), Start);
    NextToken();
    ParseAndChain();
  }
  PatchPending(Start);
}

void TExpressionParser::ParseAndChain() {
  size_t Start = FPending.size();
  ParseNotTerm();
  while (TokenKind() == tkAnd) {
    FJumpList.push_back(FCodeSize);
    // Same layout with JumpIfFalse: a FALSE operand ends the chain as its result, and a TRUE one
    // is popped.
    EmitHandler(opJumpIfFalse);
    PushPending(EmitJumpPlaceholder(), Start);
    NextToken();
    ParseNotTerm();
  }
  PatchPending(Start);
}

void TExpressionParser::ParseNotTerm() {
  // Without NOT no level is counted. Each NOT recurses and counts one, so a long run of NOTs hits
  // MaxNesting.
  if (TokenKind() != tkNot) {
    ParseComparison();
    return;
  }
  auto Nested = EnterNesting(FNesting);
  while (TokenKind() == tkNot) {
    NextToken();
    // NOT binds looser than comparisons: NOT a = b negates the result of a = b.
    ParseNotTerm();
    EmitHandler(opNot);
  }
}

void TExpressionParser::ParseComparison() {
  // Position of the sum's first instruction, used below to tell whether the sum compiled to a
  // single push.
  int32_t SumStart = FCodeSize;
  ParseSum();
  THandler Op = nullptr;
  switch (TokenKind()) {
    case tkEq:
      Op = opEq;
      break;
    case tkNe:
      Op = opNe;
      break;
    case tkLt:
      Op = opLt;
      break;
    case tkGt:
      Op = opGt;
      break;
    case tkLe:
      Op = opLe;
      break;
    case tkGe:
      Op = opGe;
      break;
    case tkTextEq:
      Op = opTextEq;
      break;
    case tkLike:
      Op = opLike;
      break;
    case tkIsNull:
    case tkIsNotNull: {
      bool IsNull = TokenKind() == tkIsNull;
      THandler Rewrite = nullptr;
      // A bare identifier or named parameter asks the owner directly, without its value.
      if (FLastPosition == SumStart && FLastHandler == opPushIdent)
        Rewrite = IsNull ? opIdentIsNull : opIdentIsNotNull;
      else if (FLastPosition == SumStart && FLastHandler == opPushParam)
        Rewrite = IsNull ? opParamIsNull : opParamIsNotNull;
      // The last handler sits at SumStart only when the sum emitted one instruction, as with a or
      // (a); a + b ends with opAdd further on. The rewrite overwrites the handler in place and
      // keeps its index byte, since the IS NULL forms take the same Index operand.
      if (Rewrite) {
        std::memcpy(FTarget.FProgram.get() + SumStart, &Rewrite, HandlerSize);
        FLastHandler = Rewrite;
      } else {
        EmitHandler(IsNull ? opIsNull : opIsNotNull);
      }
      NextToken();
      return;
    }
    case tkBetween:
      // Low and high are parsed as sums, so this AND is BETWEEN's separator and cannot start a
      // logical chain.
      NextToken();
      ParseSum();
      Expect(tkAnd, "AND");
      NextToken();
      ParseSum();
      EmitHandler(opBetween);
      return;
    case tkIn:
    case tkNotIn:
      ParseInList(TokenKind() == tkNotIn);
      return;
    default:
      // No comparison operator: the sum alone is the operand.
      return;
  }
  // Comparisons do not chain: after one operator and its right sum the routine returns, so a
  // second "=" is left unread for the callers.
  NextToken();
  ParseSum();
  EmitHandler(Op);
}

void TExpressionParser::ParseInList(bool NotIn) {
  NextToken();
  Expect(tkLParen, "(");
  // An empty list emits only the end instruction, which yields FALSE for IN and TRUE for NOT IN.
  if (Peek(tkRParen)) {
    NextToken();
    EmitHandler(NotIn ? opNotInEnd : opInEnd);
    return;
  }
  size_t Start = FPending.size();
  // Each pass skips the "(" or "," before an element. For x IN (1, 2) the code is x, 1, InElement
  // end, 2, InElement end, InEnd, end.
  while (TokenKind() != tkRParen) {
    NextToken();
    ParseExpression();
    if (TokenKind() != tkRParen) Expect(tkComma, ",");
    FJumpList.push_back(FCodeSize);
    EmitHandler(NotIn ? opNotInElement : opInElement);
    PushPending(EmitJumpPlaceholder(), Start);
  }
  NextToken();
  EmitHandler(NotIn ? opNotInEnd : opInEnd);
  // Patched after InEnd is emitted, so a matching element's jump skips it.
  PatchPending(Start);
}

void TExpressionParser::ParseSum() {
  ParseProduct();
  // Left-associative: each operator is emitted after its right operand, so 1 - 2 - 3 compiles to 1
  // 2 Sub 3 Sub and yields -4.
  for (;;) {
    THandler Op;
    switch (TokenKind()) {
      case tkPlus:
        Op = opAdd;
        break;
      case tkMinus:
        Op = opSub;
        break;
      case tkConcat:
        Op = opConcat;
        break;
      default:
        return;
    }
    NextToken();
    ParseProduct();
    EmitHandler(Op);
  }
}

void TExpressionParser::ParseProduct() {
  ParseOperand();
  for (;;) {
    THandler Op;
    switch (TokenKind()) {
      case tkMul:
        Op = opMul;
        break;
      case tkDiv:
        Op = opDiv;
        break;
      case tkMod:
        Op = opMod;
        break;
      default:
        return;
    }
    NextToken();
    ParseOperand();
    EmitHandler(Op);
  }
}

void TExpressionParser::ParseNumber(bool Negative) {
  // The sign is part of the text, so -5 compiles to one push of -5 rather than to a negation.
  std::string Text = (Negative ? "-" : "") + TokenText();
  if (TokenKind() == tkInteger) {
    // Texts of up to 8 characters, sign included, always fit in 32 bits. Longer ones are read as
    // 64 bits, and only values beyond ±2147483647 become Int64: 3000000000 has 10 characters and
    // exceeds the bound, so it is pushed with opPushInt64.
    if (Text.size() > 8) {
      int64_t Value = StrToInt64(Text);
      if (Value < -2147483647 || Value > 2147483647) {
        EmitHandler(opPushInt64);
        EmitInt64(Value);
      } else {
        EmitHandler(opPushInteger);
        EmitInt32(static_cast<int32_t>(Value));
      }
    } else {
      int32_t Value = StrToInt(Text);
      EmitHandler(opPushInteger);
      EmitInt32(Value);
    }
  } else {
    // Copies the global format settings and replaces only the decimal separator with the one given
    // at construction.
    TFormatSettings Settings = FormatSettings();
    Settings.DecimalSeparator = DecimalSeparator();
    double Value = StrToFloat(Text, Settings);
    EmitHandler(opPushFloat);
    EmitDouble(Value);
  }
  NextToken();
}

void TExpressionParser::ParseOperand() {
  switch (TokenKind()) {
    // A minus is accepted only directly before a numeric literal, so -a is an error.
    case tkMinus:
      NextToken();
      if (TokenKind() != tkInteger && TokenKind() != tkFloat)
        throw EParseError("Expecting a number");
      ParseNumber(true);
      return;
    case tkInteger:
    case tkFloat:
      ParseNumber(false);
      return;
    case tkLParen:
      NextToken();
      ParseExpression();
      Expect(tkRParen, ")");
      NextToken();
      return;
    case tkIdent: {
      std::string Name = TokenText();
      // Resolved before the next token is read, so that a name that is none is placed at itself.
      int32_t Index = FTarget.GetIdentIndex(Name);
      if (Index < 0) throw EParseError("unknown identifier: " + Name);
      NextToken();
      EmitIndexed(opPushIdent, Index, "identifier", Name);
      return;
    }
    case tkUnnamedParam: {
      // Positions follow the order of the "?" marks in the text, starting at 0; the 257th mark
      // throws.
      int32_t Position = FUnnamedParamCount++;
      if (Position > MaxIndex) throw EParseError("more than 256 \"?\" parameters");
      EmitHandler(opPushUnnamedParam);
      EmitByte(static_cast<uint8_t>(Position));
      NextToken();
      return;
    }
    case tkNamedParam: {
      int32_t Index = FTarget.GetParamIndex(TokenText());
      if (Index < 0) throw EParseError("unknown parameter: " + TokenText());
      // Emitted before NextToken because TokenText still names the parameter for the error
      // message.
      EmitIndexed(opPushParam, Index, "parameter", TokenText());
      NextToken();
      return;
    }
    case tkString:
      FTarget.FLiterals.push_back(TokenText());
      EmitHandler(opPushString);
      EmitText(FTarget.FLiterals.back().c_str());
      NextToken();
      return;
    case tkTrue:
      EmitHandler(opPushTrue);
      NextToken();
      return;
    case tkFalse:
      EmitHandler(opPushFalse);
      NextToken();
      return;
    case tkNull:
      EmitHandler(opPushNull);
      NextToken();
      return;
    case tkCoalesce:
      ParseCoalesce();
      return;
    case tkNvl:
      ParseNvl();
      return;
    case tkFunction:
      ParseFunction();
      return;
    default:
      throw EParseError("misplaced \"" + TokenText() + "\"");
  }
}

// COALESCE(a, b, c) compiles to a, JumpIfNotNull end, b, JumpIfNotNull end, c. The first non-null
// argument stays as the result, and the last argument has no jump. An empty list fails, because
// ")" is misplaced where the first argument should be.
void TExpressionParser::ParseCoalesce() {
  NextToken();
  Expect(tkLParen, "(");
  size_t Start = FPending.size();
  while (TokenKind() != tkRParen) {
    NextToken();
    ParseExpression();
    if (TokenKind() == tkRParen) break;
    Expect(tkComma, ",");
    EmitHandler(opJumpIfNotNull);
    PushPending(EmitJumpPlaceholder(), Start);
  }
  PatchPending(Start);
  NextToken();
}

void TExpressionParser::ParseNvl() {
  NextToken();
  Expect(tkLParen, "(");
  NextToken();
  ParseExpression();
  // A non-null first argument jumps over the second and stays as the result; a null one is popped
  // and the second's value replaces it.
  EmitHandler(opJumpIfNotNull);
  int32_t Placeholder = EmitJumpPlaceholder();
  Expect(tkComma, ",");
  NextToken();
  ParseExpression();
  Expect(tkRParen, ")");
  NextToken();
  PatchJump(Placeholder, FCodeSize);
}

void TExpressionParser::ParseFunction() {
  const TFuncDef* Row = FunctionRow();
  int32_t Count = Row->ArgCount;
  // Functions without arguments are written without parentheses.
  if (Count == 0) {
    EmitHandler(Row->Handler);
    NextToken();
    return;
  }
  NextToken();
  Expect(tkLParen, "(");
  // Exactly ArgCount arguments: a missing or extra one fails the "," or ")" check.
  for (int32_t I = 1; I <= Count; ++I) {
    NextToken();
    ParseExpression();
    // Arguments and look-aheads read function names of their own.
    FFunctionRow = Row;
    if (I == Count) {
      Expect(tkRParen, ")");
      NextToken();
    } else {
      Expect(tkComma, ",");
    }
  }
  // Emitted after all arguments, which are then on the stack in order.
  EmitHandler(Row->Handler);
}

// Jump threading.

THandler TExpressionParser::HandlerAt(int32_t Position) const {
  return PeekOperand<THandler>(FTarget.FProgram.get() + Position);
}

int32_t TExpressionParser::OffsetAt(int32_t Position) const {
  return PeekOperand<int32_t>(FTarget.FProgram.get() + Position + HandlerSize);
}

void TExpressionParser::ThreadJumps() {
  // Only AND, OR and IN-list jumps are recorded, so COALESCE and NVL jumps stay as emitted.
  for (int32_t Jump : FJumpList) {
    THandler Kind = HandlerAt(Jump);
    // The jump that follows must certainly be taken again with the value this one leaves.
    THandler Follows = (Kind == opJumpIfFalse || Kind == opNotInElement) ? opJumpIfFalse
                       : (Kind == opJumpIfTrue || Kind == opInElement)   ? opJumpIfTrue
                                                                         : nullptr;
    // Offsets count from the end of the jump instruction, where its offset field ends.
    int32_t Base = Jump + static_cast<int32_t>(JumpSize);
    int32_t Offset = OffsetAt(Jump);
    int32_t Threaded = Offset;
    int32_t Target = Base + Threaded;
    // In (a AND b) AND c, the inner chain's jump lands on the outer chain's JumpIfFalse and is
    // threaded to the end. Targets only move forward, so the loop ends. A target at FCodeSize has
    // no instruction to read.
    while (Target < FCodeSize && HandlerAt(Target) == Follows) {
      // Threaded stays relative to Base: the followed jump's own target is Target + JumpSize + its
      // offset.
      Threaded += static_cast<int32_t>(JumpSize) + OffsetAt(Target);
      Target = Base + Threaded;
    }
    // Rewritten only when the target moved; PatchJump recomputes the offset as Target - Base.
    if (Threaded != Offset) PatchJump(Jump + static_cast<int32_t>(HandlerSize), Target);
  }
}

}  // namespace vellum
