// A readable listing of a compiled program, one instruction a line: its number, its name (the
// function's name for a built-in function) and its operand. Jump targets are given as the
// number of the instruction they land on, or "end" for the end of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum {

class TEvaluableExpression;

// Lines end in "\n". Bytes that do not decode end the listing with a line saying so. Complete,
// when given, tells whether every byte decoded and every jump lands on an instruction or the end.
std::string Disassemble(const uint8_t* Code, size_t Size, bool* Complete = nullptr);
std::string Disassemble(const TEvaluableExpression& Expression);

}  // namespace vellum
