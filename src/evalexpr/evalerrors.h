// The evaluator's exception classes and the fixed texts of its errors. Compile errors are
// EParseError, run-time errors EEvalError; both carry only their message. Arithmetic faults and
// failed text conversions use the run-time layer's classes (EDivByZero, EConvertError, ...).
#pragma once

#include "rtl/exception.h"

namespace vellum {

VELLUM_EXCEPTION_CLASS(EEvalError, Exception);
VELLUM_EXCEPTION_CLASS(EParseError, Exception);

inline constexpr const char* SUnableToCoerce = "unable to coerce values";
inline constexpr const char* SUnsupportedVariantType = "unsupported variant type";
inline constexpr const char* SUnsupportedVrecType = "unsupported vrec type";
inline constexpr const char* SStringIndexOutOfRange = "string index out of range";
inline constexpr const char* SUnnamedParamsNotSet = "unnamed parameters not set";
inline constexpr const char* SUnsupportedFieldType = "Unsupprted field type";
inline constexpr const char* SStackUnderflow = "evaluation stack underflow";
inline constexpr const char* SBadStackValue = "evaluation stack holds an invalid value";

// The arithmetic faults' messages.
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SIntOverflow = "Integer overflow";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SOverflow = "Floating point overflow";

}  // namespace vellum
