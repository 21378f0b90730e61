// TExpressionParser: compiles an expression text into a program of its target expression in
// one pass (recursive descent emitting instructions as it reads, no syntax tree), then threads
// chains of conditional jumps. A parser serves one compilation and is then destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evalexpr/lexer.h"
#include "evalexpr/program.h"

namespace vellum {

class TEvaluableExpression;

class TExpressionParser : private TExpressionLexer {
 public:
  // Limits that keep every text within the program's one-byte operands and the parser's fixed
  // working storage; a text beyond them is refused with an EParseError.
  static constexpr int MaxNesting = 256;
  static constexpr int MaxPendingJumps = 8192;
  static constexpr int MaxIndex = 255;

  // Target names the identifiers and parameters and receives the program; Text must outlive
  // the parser. DecimalSeparator is the locale's, used by numbers besides ".".
  TExpressionParser(TEvaluableExpression& Target, const std::string& Text, char DecimalSeparator);

  // Writes the program, its size and the string literals into the target. On an error the
  // target keeps what was written so far; discarding it is the caller's task.
  void Compile();
  // The number of "?" marks compiled.
  int32_t UnnamedParamCount() const noexcept { return FUnnamedParamCount; }
  // After Compile: where the text that follows the complete expression begins, unread (the
  // text's length when nothing follows).
  size_t UnreadOffset() const noexcept { return static_cast<size_t>(TokenStart() - FText); }

 private:
  void ParseExpression();
  void ParseAndChain();
  void ParseNotTerm();
  void ParseComparison();
  void ParseSum();
  void ParseProduct();
  void ParseOperand();
  void ParseInList(bool NotIn);
  void ParseCoalesce();
  void ParseNvl();
  void ParseFunction();
  void ParseNumber(bool Negative);

  void Expect(TTokenKind Kind, const char* Text) const;
  void EnterLevel();

  // Emission: every primitive makes room first and advances the code size.
  void MakeRoom(size_t Bytes);
  void EmitHandler(THandler Handler);
  void EmitByte(uint8_t Value);
  void EmitInt32(int32_t Value);
  void EmitInt64(int64_t Value);
  void EmitDouble(double Value);
  void EmitText(const char* Text);
  // Emits a jump's 4-byte offset field and returns its position.
  int32_t EmitJumpPlaceholder();
  void PatchJump(int32_t Placeholder, int32_t Target);
  void EmitIndexed(THandler Handler, int32_t Index, const char* What, const std::string& Name);

  // The pending placeholders of the open chains and lists share one store; each level
  // remembers where its own begin.
  void PushPending(int32_t Placeholder, size_t LevelStart);
  void PatchPending(size_t LevelStart);

  void ThreadJumps();
  THandler HandlerAt(int32_t Position) const;
  int32_t OffsetAt(int32_t Position) const;

  int32_t FUnnamedParamCount = 0;
  int32_t FCodeSize = 0;
  int32_t FCodeCapacity = 0;
  THandler FLastHandler = nullptr;
  int32_t FLastPosition = -1;
  const char* FText;
  TEvaluableExpression& FTarget;
  std::vector<int32_t> FJumpList;
  std::vector<int32_t> FPending;
  int FNesting = 0;
};

}  // namespace vellum
