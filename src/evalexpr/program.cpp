// The instruction table, and the handlers of the instructions that push values, ask the owner
// for names and parameters, and jump. The operators' handlers are in operators.cpp, the
// functions' in functions.cpp.
#include "evalexpr/program.h"

#include "evalexpr/evalerrors.h"
#include "evalexpr/evalexpr.h"

namespace vellum {

// Each row pairs "op" plus the instruction's name with its handler's address and operand kind, in
// the order of VELLUM_INSTRUCTIONS.
#define VELLUM_INSTRUCTION_ROW(Name, Operand, Doc) {"op" #Name, &op##Name, TOperandKind::Operand},
const TInstructionDef Instructions[InstructionCount] = {
    VELLUM_INSTRUCTIONS(VELLUM_INSTRUCTION_ROW)};
#undef VELLUM_INSTRUCTION_ROW
// The build fails when the list holds other than 39 instructions, so adding or removing one means
// updating this number.
static_assert(InstructionCount == 39);

// A linear search over the rows; function handlers are not rows, so they give null.
const TInstructionDef* FindInstruction(THandler Handler) {
  for (const TInstructionDef& Def : Instructions)
    if (Def.Handler == Handler) return &Def;
  return nullptr;
}

size_t OperandSize(TOperandKind Kind) {
  switch (Kind) {
    case TOperandKind::None:
      return 0;
    case TOperandKind::Index:
      return 1;
    case TOperandKind::Int32:
      return 4;
    case TOperandKind::Int64:
      return 8;
    case TOperandKind::Double:
      return 8;
    case TOperandKind::Text:
      // A Text operand is the literal's address, so its size is a pointer's.
      return sizeof(const char*);
    case TOperandKind::Jump:
      return 4;
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

namespace {

// Throws EEvalError before any name is read when the stack has no owner.
TEvaluableExpression& OwnerOf(TExecutionStack& Stack) {
  // Programs with names come only from an expression object, which is the owner of its stack.
  if (!Stack.Owner()) throw EEvalError("no expression object to resolve names");
  return *Stack.Owner();
}

// Reads a jump's offset; Pos is then the base the offset counts from.
int32_t JumpOffset(const uint8_t*& Pos) {
  return ReadOperand<int32_t>(Pos);
}

bool TopBooleanForJump(TExecutionStack& Stack) {
  TStackValue Top = Stack.PeekTop();
  // The top is peeked, not popped, because each jump decides whether the value stays. A null or
  // any other non-boolean raises the coercion error, so NULL AND x fails.
  if (Top.Kind != vkBoolean) throw EEvalError(SUnableToCoerce);
  return Top.Bool != 0;
}

}  // namespace

void opPushInteger(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushInteger(ReadOperand<int32_t>(Pos));
}
void opPushInt64(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushInt64(ReadOperand<int64_t>(Pos));
}
void opPushString(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushText(ReadOperand<const char*>(Pos));
}
void opPushFloat(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushFloat(ReadOperand<double>(Pos));
}
void opPushTrue(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushTrue();
}
void opPushFalse(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushFalse();
}
void opPushNull(TExecutionStack& Stack, const uint8_t*&) {
  Stack.PushNull();
}

void opPushIdent(TExecutionStack& Stack, const uint8_t*& Pos) {
  // Reads the index byte and advances Pos past it before the owner is asked.
  OwnerOf(Stack).PushIdentValue(*Pos++);
}
void opPushParam(TExecutionStack& Stack, const uint8_t*& Pos) {
  OwnerOf(Stack).PushParamValue(*Pos++);
}
void opPushUnnamedParam(TExecutionStack& Stack, const uint8_t*& Pos) {
  uint8_t Position = *Pos++;
  const std::vector<TVarRec>& Params = OwnerOf(Stack).UnnamedParams();
  // Positions are fixed at compile time: with one unnamed parameter set, ? = ? fails at the second
  // mark, position 1.
  if (Position >= Params.size()) throw EEvalError(SUnnamedParamsNotSet);
  Stack.PushVarRec(Params[Position]);
}
void opIdentIsNull(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushBoolean(OwnerOf(Stack).IsIdentNull(*Pos++));
}
void opIdentIsNotNull(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushBoolean(!OwnerOf(Stack).IsIdentNull(*Pos++));
}
void opParamIsNull(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushBoolean(OwnerOf(Stack).IsParamNull(*Pos++));
}
void opParamIsNotNull(TExecutionStack& Stack, const uint8_t*& Pos) {
  Stack.PushBoolean(!OwnerOf(Stack).IsParamNull(*Pos++));
}

void opJumpIfFalse(TExecutionStack& Stack, const uint8_t*& Pos) {
  int32_t Offset = JumpOffset(Pos);
  // Keeping FALSE and jumping makes it the AND chain's result. Popping TRUE lets the next operand
  // replace it, so TRUE AND x yields x.
  if (TopBooleanForJump(Stack))
    Stack.Drop(1);
  else
    Pos += Offset;
}

void opJumpIfTrue(TExecutionStack& Stack, const uint8_t*& Pos) {
  int32_t Offset = JumpOffset(Pos);
  if (TopBooleanForJump(Stack))
    Pos += Offset;
  else
    Stack.Drop(1);
}

void opJumpIfNotNull(TExecutionStack& Stack, const uint8_t*& Pos) {
  int32_t Offset = JumpOffset(Pos);
  // Any non-null kind stays, unchecked, as the COALESCE or NVL result.
  if (Stack.TopKind() == vkNull)
    Stack.Drop(1);
  else
    Pos += Offset;
}

namespace {

void InElement(TExecutionStack& Stack, const uint8_t*& Pos, bool OnMatch) {
  int32_t Offset = JumpOffset(Pos);
  // The element is popped and compared with the tested value below it. On a match the tested value
  // is replaced and the jump skips InEnd; otherwise it stays for the next element.
  TStackValue Element = Stack.Pop();
  if (ValuesEqual(Stack.PeekTop(), Element)) {
    Stack.Drop(1);
    Stack.PushBoolean(OnMatch);
    Pos += Offset;
  }
}

void InEnd(TExecutionStack& Stack, bool Result) {
  // Reached only when no element matched.
  Stack.Drop(1);
  Stack.PushBoolean(Result);
}

}  // namespace

void opInElement(TExecutionStack& Stack, const uint8_t*& Pos) {
  InElement(Stack, Pos, true);
}
void opNotInElement(TExecutionStack& Stack, const uint8_t*& Pos) {
  InElement(Stack, Pos, false);
}
void opInEnd(TExecutionStack& Stack, const uint8_t*&) {
  InEnd(Stack, false);
}
void opNotInEnd(TExecutionStack& Stack, const uint8_t*&) {
  InEnd(Stack, true);
}

}  // namespace vellum
