// Counts as the window shows them: digits in groups of three ("20,000") and the noun that fits
// the number ("1 row", "20,000 rows").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

// Value's decimal digits with "," between groups of three, a "-" before a negative one.
std::string GroupedNumber(int64_t Value);
// GroupedNumber(Count), a space, and One when Count is 1, else Many.
std::string CountText(int64_t Count, std::string_view One, std::string_view Many);

}  // namespace vellum
