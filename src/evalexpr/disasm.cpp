/*
 * Decodes a compiled program into a numbered text listing in two passes. The first pass reads each
 * handler reference and looks it up among the instructions, then among the built-in functions; the
 * operand kind gives the instruction's length. It also maps each instruction's start byte to its
 * number. The second pass prints every instruction with its operand, turning jump offsets into
 * instruction numbers through that map. Bytes that cannot be decoded stop the first pass and add
 * one closing line, and Complete reports whether anything was left out.
 */
#include "evalexpr/disasm.h"

#include <charconv>
#include <map>

#include "evalexpr/evalexpr.h"
#include "evalexpr/functions.h"
#include "evalexpr/program.h"

namespace vellum {

namespace {

// One instruction found by the first pass: its start byte, its handler, its printed name and its
// operand kind.
struct TDecoded {
  size_t Position;
  THandler Handler;
  std::string Name;
  TOperandKind Operand;
};

// Wraps Text in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string Quoted(const char* Text) {
  std::string Result = "'";
  for (const char* P = Text; *P; ++P) {
    if (*P == '\'') Result += '\'';
    Result += *P;
  }
  return Result + "'";
}

// The shortest decimal text that reads back as the same double, so 0.1 prints as 0.1.
std::string DoubleText(double Value) {
  char Buffer[32];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, End);
}

}  // namespace

std::string Disassemble(const uint8_t* Code, size_t Size, bool* Complete) {
  bool Whole = true;
  std::vector<TDecoded> Decoded;
  std::map<size_t, size_t> Numbers;  // instruction position -> instruction number
  std::string Tail;
  size_t Pos = 0;
  while (Pos < Size) {
    // The handler reference must be read in full before it can be looked up.
    if (Size - Pos < HandlerSize) {
      Tail = "truncated instruction at byte " + std::to_string(Pos) + "\n";
      break;
    }
    THandler Handler = PeekOperand<THandler>(Code + Pos);
    TDecoded D{Pos, Handler, "", TOperandKind::None};
    if (const TInstructionDef* Def = FindInstruction(Handler)) {
      D.Name = Def->Name;
      D.Operand = Def->Operand;
    } else if (const TFuncDef* Row = FindFunctionByHandler(Handler)) {
      D.Name = Row->Name;
    } else {
      Tail = "unknown instruction at byte " + std::to_string(Pos) + "\n";
      break;
    }
    size_t Length = HandlerSize + OperandSize(D.Operand);
    if (Size - Pos < Length) {
      Tail = "truncated instruction at byte " + std::to_string(Pos) + "\n";
      break;
    }
    // Only the bytes where an instruction starts are entered, so a jump into the middle of an
    // instruction finds nothing here.
    Numbers[Pos] = Decoded.size();
    Decoded.push_back(D);
    Pos += Length;
  }

  std::string Out;
  for (size_t I = 0; I < Decoded.size(); ++I) {
    const TDecoded& D = Decoded[I];
    const uint8_t* Operand = Code + D.Position + HandlerSize;
    Out += std::to_string(I) + " " + D.Name;
    switch (D.Operand) {
      case TOperandKind::None:
        break;
      case TOperandKind::Index:
        Out += " " + std::to_string(*Operand);
        break;
      case TOperandKind::Int32:
        Out += " " + std::to_string(PeekOperand<int32_t>(Operand));
        break;
      case TOperandKind::Int64:
        Out += " " + std::to_string(PeekOperand<int64_t>(Operand));
        break;
      case TOperandKind::Double:
        Out += " " + DoubleText(PeekOperand<double>(Operand));
        break;
      case TOperandKind::Text:
        Out += " " + Quoted(PeekOperand<const char*>(Operand));
        break;
      case TOperandKind::Jump: {
        // The offset counts from JumpSize bytes past the jump's start: a jump at byte 20 with
        // offset -12 lands on byte 20 + JumpSize - 12.
        int64_t Target =
            static_cast<int64_t>(D.Position + JumpSize) + PeekOperand<int32_t>(Operand);
        auto Found = Numbers.find(static_cast<size_t>(Target));
        // The end of the program is tested first, because no instruction starts at byte Size.
        if (Target == static_cast<int64_t>(Size))
          Out += " -> end";
        else if (Found != Numbers.end())
          Out += " -> " + std::to_string(Found->second);
        else {
          // The target lies inside an instruction or outside the program, so the raw byte is
          // printed and the listing is marked incomplete.
          Out += " -> byte " + std::to_string(Target);
          Whole = false;
        }
        break;
      }
    }
    Out += "\n";
  }
  if (Complete) *Complete = Whole && Tail.empty();
  return Out + Tail;
}

std::string Disassemble(const TEvaluableExpression& Expression) {
  // While the expression is inactive, the program is null with size 0, so the loop never runs and
  // the listing is empty.
  return Disassemble(Expression.Program(), static_cast<size_t>(Expression.ProgramSize()));
}

}  // namespace vellum
