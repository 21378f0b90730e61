// TDateTime: a point in time as a double, the integral part counting days since 30 December 1899
// (day 0) and the fraction the time of day. Negative values lie before day 0; their fraction is
// still the time of day (-1.25 is 29 December 1899, 06:00). The calendar is the proleptic
// Gregorian one for every year from 1 to 9999.
#pragma once

#include <cstdint>

namespace vellum {

using TDateTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = HoursPerDay * 60;
inline constexpr int SecsPerDay = MinsPerDay * 60;
inline constexpr int64_t MSecsPerDay = int64_t{SecsPerDay} * 1000;

// Whether Year (1..9999) is a leap year of the Gregorian calendar.
bool IsLeapYear(int Year) noexcept;
// Days in Month (1..12) of Year; 0 for a month outside 1..12.
int DaysInMonth(int Year, int Month) noexcept;

// The day a date falls on. Raises EConvertError when the date does not exist (year outside
// 1..9999, month outside 1..12, day outside the month).
TDateTime EncodeDate(int Year, int Month, int Day);
// The fraction of a day. Raises EConvertError unless Hour < 24, Min < 60, Sec < 60, MSec < 1000.
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
// Both encodes and returns false instead of raising.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) noexcept;
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) noexcept;

// The parts of DateTime. The time is rounded to the nearest millisecond first, so a time a hair
// before midnight belongs to the next day. Raises EConvertError for a value outside the years
// 1..9999 or not a number.
void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec);
void DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec);

// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime DateTime);

// The local clock, read once. Date() is its day, Time() its time of day.
TDateTime Now();
TDateTime Date();
TDateTime Time();

}  // namespace vellum
