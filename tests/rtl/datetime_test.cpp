/*
 * Checks the serial-day calendar: EncodeDate maps year, month and day to a day number with 0 at
 * the first table entry and DecodeDate maps it back, over the whole range from year 1 to 9999.
 * Further tests cover the time of day on negative serials, millisecond rounding, the errors raised
 * for invalid parts, day-of-week numbering and the clock functions.
 */
#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rtl/exception.h"

namespace vellum {
namespace {

// Compared with EXPECT_EQ, so the serial must come out exact, not merely close.
struct TDateCase {
  int Year, Month, Day;
  double Serial;
};

class DateTimeTest : public ::testing::TestWithParam<TDateCase> {};

TEST_P(DateTimeTest, EncodesAndDecodesKnownDays) {
  const TDateCase& C = GetParam();
  EXPECT_EQ(EncodeDate(C.Year, C.Month, C.Day), C.Serial);
  int Y, M, D;
  DecodeDate(C.Serial, Y, M, D);
  EXPECT_EQ(Y, C.Year);
  EXPECT_EQ(M, C.Month);
  EXPECT_EQ(D, C.Day);
}

INSTANTIATE_TEST_SUITE_P(Calendar, DateTimeTest,
                         ::testing::Values(TDateCase{1899, 12, 30, 0}, TDateCase{1899, 12, 31, 1},
                                           TDateCase{1900, 1, 1, 2}, TDateCase{1899, 12, 29, -1},
                                           TDateCase{1900, 3, 1, 61},  // 1900 was no leap year
                                           TDateCase{2000, 2, 29, 36585},
                                           TDateCase{2026, 12, 15, 46371},
                                           TDateCase{1, 1, 1, -693593},
                                           TDateCase{9999, 12, 31, 2958465}));

TEST(DateTimeCalendarTest, NegativeDaysKeepTheirTimeOfDay) {
  int Y, M, D, H, N, S, Z;
  // The whole part -1 picks the day, and the fraction 0.25 is still read forward from midnight:
  // 0.25 x 24 gives hour 6.
  DecodeDateTime(-1.25, Y, M, D, H, N, S, Z);
  EXPECT_EQ(Y * 10000 + M * 100 + D, 18991229);
  EXPECT_EQ(H, 6);
  EXPECT_EQ(N + S + Z, 0);
}

TEST(DateTimeCalendarTest, TimeRoundsToMillisecondsAndCarriesIntoTheNextDay) {
  int H, N, S, Z;
  DecodeTime(EncodeTime(13, 45, 30, 250), H, N, S, Z);
  EXPECT_EQ((std::array<int, 4>{H, N, S, Z}), (std::array<int, 4>{13, 45, 30, 250}));
  int Y, M, D;
  // Less than a millisecond short of serial 1; rounding to milliseconds carries into the next day,
  // giving day 31 at hour 0 rather than 23:59:59.999.
  DecodeDateTime(1.0 - 1e-10, Y, M, D, H, N, S, Z);
  EXPECT_EQ(D, 31);
  EXPECT_EQ(H, 0);
}

TEST(DateTimeCalendarTest, InvalidPartsRaiseConvertErrors) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  int Y, M, D;
  EXPECT_THROW(DecodeDate(NAN, Y, M, D), EConvertError);
  // 3e6 lies past 2958465, the serial of the last day in the table.
  EXPECT_THROW(DecodeDate(3e6, Y, M, D), EConvertError);
  // The day before 1 January of year 1 has no date.
  EXPECT_THROW(DecodeDate(-693594, Y, M, D), EConvertError);
  DecodeDate(-693593, Y, M, D);
  EXPECT_EQ(Y * 10000 + M * 100 + D, 10101);
}

TEST(DateTimeCalendarTest, DayOfWeekStartsOnSunday) {
  // Numbering runs from 1 for Sunday to 7 for Saturday, and negative serials keep the cycle: -1
  // gives 6.
  EXPECT_EQ(DayOfWeek(0), 7);                         // 30 December 1899, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(-1), 6);
}

TEST(DateTimeCalendarTest, NowIsTodayAndAfterTheYear2000) {
  const TDateTime N = Now();
  EXPECT_GT(N, EncodeDate(2000, 1, 1));
  // Date and Now are read at separate moments, so across midnight they may differ by up to one
  // day.
  EXPECT_LE(std::fabs(Date() - std::trunc(N)), 1.0);
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
}  // namespace vellum
