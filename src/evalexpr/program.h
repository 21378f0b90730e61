// The instruction set of compiled programs. A program is a byte sequence of instructions packed
// without alignment: each is the address of its handler (a THandler, pointer wide) followed by
// its operand, multi-byte values little-endian. There is no end instruction: a program ends
// where its bytes end. Instructions are recognized by their handler address alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "evalexpr/execstack.h"

namespace vellum {

enum class TOperandKind : uint8_t {
  None,
  Index,   // 1 byte, unsigned: identifier index, parameter index or "?" position
  Int32,   // 32-bit signed integer
  Int64,   // 64-bit signed integer
  Double,  // 8-byte IEEE double
  Text,    // reference (pointer wide) to the zero-terminated characters of a literal
  Jump,    // 32-bit signed offset counted from the byte after the offset
};

// The instructions, once: X(name, operand kind, stack effect and meaning). The built-in
// functions are instructions too; their handlers live in the function table (functions.h).
// clang-format off
#define VELLUM_INSTRUCTIONS(X)                                                                 \
  X(PushInteger, Int32, "0 -> 1: the operand as vkInteger")                                   \
  X(PushInt64, Int64, "0 -> 1: the operand as vkInt64")                                       \
  X(PushString, Text, "0 -> 1: a fresh pool copy of the literal")                             \
  X(PushFloat, Double, "0 -> 1: the operand as vkFloat")                                      \
  X(PushTrue, None, "0 -> 1: TRUE")                                                           \
  X(PushFalse, None, "0 -> 1: FALSE")                                                         \
  X(PushNull, None, "0 -> 1: NULL")                                                           \
  X(PushIdent, Index, "0 -> 1: the owner's value of identifier [index]")                      \
  X(PushParam, Index, "0 -> 1: the owner's value of named parameter [index]")                 \
  X(PushUnnamedParam, Index, "0 -> 1: the owner's unnamed parameter [position]")              \
  X(IdentIsNull, Index, "0 -> 1: whether identifier [index] is null")                         \
  X(IdentIsNotNull, Index, "0 -> 1: whether identifier [index] is not null")                  \
  X(ParamIsNull, Index, "0 -> 1: whether named parameter [index] is null")                    \
  X(ParamIsNotNull, Index, "0 -> 1: whether named parameter [index] is not null")             \
  X(IsNull, None, "1 -> 1: whether the value is null")                                        \
  X(IsNotNull, None, "1 -> 1: whether the value is not null")                                 \
  X(Add, None, "2 -> 1: left + right")                                                        \
  X(Sub, None, "2 -> 1: left - right")                                                        \
  X(Mul, None, "2 -> 1: left * right")                                                        \
  X(Div, None, "2 -> 1: left / right")                                                        \
  X(Mod, None, "2 -> 1: left % right (integers)")                                             \
  X(Concat, None, "2 -> 1: left text followed by right text")                                 \
  X(Eq, None, "2 -> 1: left = right without coercion")                                        \
  X(Ne, None, "2 -> 1: not (left = right)")                                                   \
  X(Lt, None, "2 -> 1: left < right; FALSE with a null")                                      \
  X(Gt, None, "2 -> 1: left > right; FALSE with a null")                                      \
  X(Le, None, "2 -> 1: left <= right; FALSE with a null")                                     \
  X(Ge, None, "2 -> 1: left >= right; FALSE with a null")                                     \
  X(TextEq, None, "2 -> 1: texts equal ignoring case")                                        \
  X(Like, None, "2 -> 1: left text matches the right pattern")                                \
  X(Between, None, "3 -> 1: low <= value <= high; FALSE with a null")                         \
  X(Not, None, "1 -> 1: negation of the value as boolean")                                    \
  X(JumpIfFalse, Jump, "1 -> 1|0: FALSE stays and jumps, TRUE is popped")                     \
  X(JumpIfTrue, Jump, "1 -> 1|0: TRUE stays and jumps, FALSE is popped")                      \
  X(JumpIfNotNull, Jump, "1 -> 1|0: a non-null stays and jumps, a null is popped")            \
  X(InElement, Jump, "2 -> 1|2: element equal to tested value: TRUE replaces it, jump")       \
  X(NotInElement, Jump, "2 -> 1|2: element equal to tested value: FALSE replaces it, jump")   \
  X(InEnd, None, "1 -> 1: no element matched: FALSE replaces the tested value")               \
  X(NotInEnd, None, "1 -> 1: no element matched: TRUE replaces the tested value")
// clang-format on

#define VELLUM_DECLARE_HANDLER(Name, Operand, Doc) \
  void op##Name(TExecutionStack& Stack, const uint8_t*& Pos);
VELLUM_INSTRUCTIONS(VELLUM_DECLARE_HANDLER)
#undef VELLUM_DECLARE_HANDLER

struct TInstructionDef {
  const char* Name;  // "opAdd"
  THandler Handler;
  TOperandKind Operand;
};

#define VELLUM_COUNT_INSTRUCTION(Name, Operand, Doc) +1
inline constexpr int InstructionCount = 0 VELLUM_INSTRUCTIONS(VELLUM_COUNT_INSTRUCTION);
#undef VELLUM_COUNT_INSTRUCTION

extern const TInstructionDef Instructions[InstructionCount];

// The row of Handler among the instructions, or null (a function's handler, or no handler).
const TInstructionDef* FindInstruction(THandler Handler);

// Byte length of an operand of each kind, and of a whole jump instruction.
size_t OperandSize(TOperandKind Kind);
inline constexpr size_t HandlerSize = sizeof(THandler);
inline constexpr size_t JumpSize = HandlerSize + 4;

// Unaligned little-endian access to program bytes (the targets are little-endian).
template <class T>
inline T ReadOperand(const uint8_t*& Pos) {
  T Value;
  std::memcpy(&Value, Pos, sizeof Value);
  Pos += sizeof Value;
  return Value;
}
template <class T>
inline T PeekOperand(const uint8_t* Pos) {
  T Value;
  std::memcpy(&Value, Pos, sizeof Value);
  return Value;
}

}  // namespace vellum
