// TExecutionStack: the typed value stack a compiled program runs on, with the pool of the texts
// created while it runs. Values lie unboxed in one byte buffer, each as its payload followed by
// its kind byte, so the kind of the top value is the byte just below the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "evalexpr/values.h"

namespace vellum {

class TEvaluableExpression;
class TExecutionStack;
class TLikePattern;
class Variant;
struct TVarRec;

// An instruction's handler. Pos points just past the handler reference; the handler reads its
// operand there and leaves Pos after it, or sets it to the target of a jump it takes.
using THandler = void (*)(TExecutionStack& Stack, const uint8_t*& Pos);

class TExecutionStack {
 public:
  static constexpr size_t InitialBufferSize = 256;
  // No push writes more than this many bytes (an 8-byte payload and its kind byte).
  static constexpr size_t MaxPushSize = 9;

  // Owner is the expression whose name operations the instructions call; it is not owned and
  // may be null for a stack that runs programs without names.
  explicit TExecutionStack(TEvaluableExpression* Owner = nullptr);
  ~TExecutionStack();
  TExecutionStack(const TExecutionStack&) = delete;
  TExecutionStack& operator=(const TExecutionStack&) = delete;

  TEvaluableExpression* Owner() const noexcept { return FOwner; }

  // Empties the stack and frees every pool text at once; the buffers are kept for reuse.
  void Reset() noexcept {
    FTop = 0;
    FPoolBlock = 0;
    FPoolUsed = 0;
    FTextCount = 0;
  }

  // Runs Size bytes of program from Code; an empty program leaves one null. Errors of the
  // handlers propagate at once and leave the stack as far as the run had got.
  void Run(const uint8_t* Code, size_t Size);

  // Pushes.
  void PushNull() {
    EnsureRoom();
    FBuffer[FTop++] = vkNull;
  }
  void PushBoolean(bool Flag) {
    uint8_t B = Flag ? 1 : 0;
    PushKind(vkBoolean, &B, 1);
  }
  void PushTrue() { PushBoolean(true); }
  void PushFalse() { PushBoolean(false); }
  void PushInteger(int32_t Value) { PushKind(vkInteger, &Value, 4); }
  void PushInt64(int64_t Value) { PushKind(vkInt64, &Value, 8); }
  void PushFloat(double Value) { PushKind(vkFloat, &Value, 8); }
  void PushDateTime(double Value) { PushFloat(Value); }
  // Pushes a reference to Text without copying it: Text must outlive the stack's use of it.
  void PushTextRef(const char* Text) { PushKind(vkString, &Text, sizeof Text); }
  // Pushes a pool copy of Text.
  void PushText(std::string_view Text) { PushTextRef(CopyText(Text)); }
  void PushValue(const TStackValue& Value);

  // Pops. Pop and PeekTop raise EEvalError on an empty stack: the stack never reads below its
  // start, whatever program runs on it.
  TStackValue Pop() {
    TStackValue V = PeekTop();
    FTop -= PayloadSize[V.Kind] + 1;
    return V;
  }
  TStackValue PeekTop() const {
    TStackValue V;
    V.Kind = CheckedTopKind();
    const uint8_t* Payload = FBuffer.get() + FTop - 1 - PayloadSize[V.Kind];
    switch (V.Kind) {
      case vkNull:
        break;
      case vkString:
        std::memcpy(&V.Str, Payload, sizeof V.Str);
        break;
      case vkBoolean:
        V.Bool = *Payload;
        break;
      case vkInteger: {
        int32_t I;
        std::memcpy(&I, Payload, sizeof I);
        V.Int = I;
        break;
      }
      case vkInt64:
        std::memcpy(&V.Int, Payload, sizeof V.Int);
        break;
      case vkFloat:
        std::memcpy(&V.Float, Payload, sizeof V.Float);
        break;
    }
    return V;
  }
  // When the two top values are both vkInteger, pops them into Left (the lower) and Right and
  // answers true; else leaves the stack as it is and answers false.
  bool PopIntegerPair(int32_t& Left, int32_t& Right) noexcept {
    constexpr size_t Size = sizeof(int32_t) + 1;
    if (FTop < 2 * Size || FBuffer[FTop - 1] != vkInteger || FBuffer[FTop - 1 - Size] != vkInteger)
      return false;
    FTop -= 2 * Size;
    std::memcpy(&Left, FBuffer.get() + FTop, sizeof Left);
    std::memcpy(&Right, FBuffer.get() + FTop + Size, sizeof Right);
    return true;
  }
  void Drop(int Count) {
    for (int I = 0; I < Count; ++I) FTop -= PayloadSize[CheckedTopKind()] + 1;
  }
  TValueKind TopKind() const { return CheckedTopKind(); }
  bool Empty() const noexcept { return FTop == 0; }

  // Typed pops: each removes the top value and converts it. A null raises "unable to coerce
  // values" (except PopIsNull and PopVariant), and so does a boolean for the numeric pops.
  bool PopBoolean() {
    // The result of every comparison: taken without unpacking.
    if (FTop >= 2 && FBuffer[FTop - 1] == vkBoolean) {
      FTop -= 2;
      return FBuffer[FTop] != 0;
    }
    return PopOtherBoolean();
  }
  int32_t PopInteger();
  int64_t PopInt64();
  double PopFloat();
  double PopDateTime();
  bool PopIsNull();
  // The text of the top value: the value's own text for a string, else a pool text.
  const char* PopText() {
    if (FTop >= sizeof(const char*) + 1 && FBuffer[FTop - 1] == vkString) {
      FTop -= sizeof(const char*) + 1;
      const char* Text;
      std::memcpy(&Text, FBuffer.get() + FTop, sizeof Text);
      return Text;
    }
    return PopOtherText();
  }
  Variant PopVariant();
  // The variant PopVariant gives for Value: a vkInt64 becomes a text of its decimal digits.
  static Variant ValueToVariant(const TStackValue& Value);

  // Pushes of outside values: the texts are copied into the pool.
  void PushVariant(const Variant& Value);
  void PushVarRec(const TVarRec& Value);

  // A pool text of Length characters plus the terminating zero, valid until the next Reset.
  char* AllocText(size_t Length);
  const char* CopyText(std::string_view Text);

  // The pattern of the last LIKE run on this stack, taken apart (operators.h); kept across
  // runs, so that a filter takes its pattern apart once.
  TLikePattern& LikePattern();

  // Introspection for tests and benchmarks.
  size_t BufferSize() const noexcept { return FBufferSize; }
  size_t BytesInUse() const noexcept { return FTop; }
  int TextCount() const noexcept { return FTextCount; }
  // Bytes the pool has taken from the heap so far (kept across Reset).
  size_t PoolCapacity() const noexcept;

 private:
  static constexpr uint8_t PayloadSize[ValueKindCount] = {0, sizeof(const char*), 1, 4, 8, 8};

  void EnsureRoom() {
    if ((FBufferSize - 1) - FTop < 16) Grow();
  }
  void Grow();
  void PushKind(TValueKind Kind, const void* Payload, size_t Size) {
    EnsureRoom();
    std::memcpy(FBuffer.get() + FTop, Payload, Size);
    FBuffer[FTop + Size] = Kind;
    FTop += Size + 1;
  }
  // Underflow, or a kind byte no push writes, or one whose payload would lie below the start.
  [[noreturn]] void BadTop() const;
  TValueKind CheckedTopKind() const {
    if (FTop != 0) {
      const uint8_t Kind = FBuffer[FTop - 1];
      if (Kind < ValueKindCount && size_t{PayloadSize[Kind]} + 1 <= FTop)
        return static_cast<TValueKind>(Kind);
    }
    BadTop();
  }
  bool PopOtherBoolean();
  const char* PopOtherText();

  struct TPoolBlock {
    std::unique_ptr<char[]> Data;
    size_t Size = 0;
  };
  // The text pool is an arena of blocks: Reset rewinds it to the first block, so a run that
  // creates no more text than an earlier one allocates nothing.
  std::vector<TPoolBlock> FPoolBlocks;
  size_t FPoolBlock = 0;  // the block being filled
  size_t FPoolUsed = 0;   // bytes used in it
  int FTextCount = 0;
  std::unique_ptr<uint8_t[]> FBuffer;
  size_t FBufferSize = 0;
  std::unique_ptr<TLikePattern> FLikePattern;
  size_t FTop = 0;
  TEvaluableExpression* FOwner;
};

}  // namespace vellum
