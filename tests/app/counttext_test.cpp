/*
 * Tests GroupedNumber's thousands separators and CountText's choice between singular and plural.
 */
#include "app/counttext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vellum {
namespace {

TEST(CountTextTest, DigitsComeInGroupsOfThree) {
  const struct {
    int64_t Value;
    const char* Text;
  } Cases[] = {{0, "0"},
               {7, "7"},
               {999, "999"},
               {1000, "1,000"},
               {20000, "20,000"},
               {100000, "100,000"},
               {1234567, "1,234,567"},
               {-1, "-1"},
               {-1000, "-1,000"},
               {-123456, "-123,456"},
               {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
               {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"}};
  // The int64 extremes matter most: the minimum's magnitude does not fit in int64, yet it must
  // still be grouped digit for digit.
  for (const auto& C : Cases) EXPECT_EQ(GroupedNumber(C.Value), C.Text) << C.Value;
}

TEST(CountTextTest, TheNounFitsTheCount) {
  EXPECT_EQ(CountText(1, "row", "rows"), "1 row");
  EXPECT_EQ(CountText(0, "row", "rows"), "0 rows");
  EXPECT_EQ(CountText(2, "row", "rows"), "2 rows");
  EXPECT_EQ(CountText(20000, "row", "rows"), "20,000 rows");
  // Only a count of exactly 1 takes the singular; 0 and -1 take the plural.
  EXPECT_EQ(CountText(-1, "row", "rows"), "-1 rows");
}

}  // namespace
}  // namespace vellum
