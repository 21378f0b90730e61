#include "rtl/intrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace vellum {
namespace {

// The bounds and their neighbours in each real type: the nearest values below 2^63 differ by
// type (2^63 - 1024 in double, 2^63 - 1 in x87 long double).
template <typename T>
class FitsInInt64Test : public ::testing::Test {
 protected:
  static constexpr T Limit = static_cast<T>(9223372036854775808.0L);  // 2^63
  static T Below(T Value) { return std::nextafter(Value, T(0)); }
  static T Beyond(T Value) { return std::nextafter(Value, Value < 0 ? -Limit * 2 : Limit * 2); }
};

using RealTypes = ::testing::Types<float, double, long double>;
TYPED_TEST_SUITE(FitsInInt64Test, RealTypes);

TYPED_TEST(FitsInInt64Test, TheLowerBoundIsInTheUpperIsOut) {
  using T = TypeParam;
  const T Limit = this->Limit;
  EXPECT_TRUE(FitsInInt64(-Limit));
  EXPECT_FALSE(FitsInInt64(this->Beyond(-Limit)));
  EXPECT_FALSE(FitsInInt64(Limit));
  EXPECT_TRUE(FitsInInt64(this->Below(Limit)));
  EXPECT_TRUE(FitsInInt64(this->Below(-Limit)));
}

TYPED_TEST(FitsInInt64Test, NaNAndTheInfinitiesAreOut) {
  using T = TypeParam;
  EXPECT_FALSE(FitsInInt64(std::numeric_limits<T>::quiet_NaN()));
  EXPECT_FALSE(FitsInInt64(-std::numeric_limits<T>::quiet_NaN()));
  EXPECT_FALSE(FitsInInt64(std::numeric_limits<T>::infinity()));
  EXPECT_FALSE(FitsInInt64(-std::numeric_limits<T>::infinity()));
  EXPECT_FALSE(FitsInInt64(std::numeric_limits<T>::max()));
  EXPECT_FALSE(FitsInInt64(std::numeric_limits<T>::lowest()));
}

TEST(FitsInInt64LongDoubleTest, TheLargestInt64IsInRangeWhereTheTypeHoldsIt) {
  // x87 extended precision holds 2^63 - 1 exactly; a long double as wide as double does not.
  if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP();
  const long double Largest = 9223372036854775807.0L;
  EXPECT_TRUE(FitsInInt64(Largest));
  EXPECT_EQ(static_cast<int64_t>(Largest), std::numeric_limits<int64_t>::max());
  EXPECT_FALSE(FitsInInt64(Largest + 1));
}

}  // namespace
}  // namespace vellum
