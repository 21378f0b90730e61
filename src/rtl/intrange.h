// Whether a real value converts to a 64-bit integer. The conversions of the run-time layer, the
// fields and the evaluator refuse a value out of range with an error of their own instead of
// converting it (which would be undefined).
#pragma once

#include <concepts>

namespace vellum {

// True when the whole part of Value lies in the range of int64_t: -2^63 <= Value < 2^63 (both
// bounds are exact in every real type). NaN and the infinities are out of range: the test is
// written so that a NaN fails it.
template <std::floating_point T>
constexpr bool FitsInInt64(T Value) noexcept {
  constexpr T Bound = static_cast<T>(9223372036854775808.0L);  // 2^63
  return Value >= -Bound && Value < Bound;
}

}  // namespace vellum
