// Helpers of the operators that other stages and the tests use. The operators themselves are
// instructions (program.h).
#pragma once

#include <cstddef>

namespace vellum {

// Whether the whole Text matches the whole Pattern: "%" any run of characters (none included),
// "_" exactly one character, any other byte itself (case-sensitive, no escape). Gives the
// results of a left-to-right backtracking match, in at most O(text length x pattern length).
bool LikeMatch(const char* Text, size_t TextLength, const char* Pattern, size_t PatternLength);

// Checks a float result: a NaN raises EInvalidOp; an infinity from finite operands EOverflow.
double CheckFloat(double Result, double A, double B);
double CheckFloat(double Result, double A);

}  // namespace vellum
