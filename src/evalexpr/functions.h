// The built-in functions: one constant table, searched from the first row to the last by the
// lexer, whose handlers are the functions' instructions (no operand bytes). A handler pops its
// ArgCount arguments, the last one first, and pushes one result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "evalexpr/execstack.h"

namespace vellum {

struct TFuncDef {
  const char* Name;  // upper case
  int32_t ArgCount;  // exact; 0 means the function is written as its bare name
  THandler Handler;
};

inline constexpr size_t FuncDefCount = 41;
extern const std::array<TFuncDef, FuncDefCount> FuncDefs;

// The row named UpperName (already upper-cased), or null.
const TFuncDef* FindFunction(std::string_view UpperName);
// The first row whose handler is Handler, or null.
const TFuncDef* FindFunctionByHandler(THandler Handler);

}  // namespace vellum
