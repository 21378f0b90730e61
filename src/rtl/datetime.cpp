/*
 * Converts between calendar parts and TDateTime day numbers. To encode, it counts days from 1
 * January of year 1 and subtracts DateDelta. To decode, SplitMilliseconds splits a value into a
 * whole day and a rounded millisecond of the day, and DayToDate walks the Gregorian 400-, 100-, 4-
 * and 1-year cycles back to a date. The Try encoders report invalid parts with false; the others
 * raise EConvertError. Now builds its value from the local clock through the same encoders.
 */
#include "rtl/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "rtl/exception.h"

namespace vellum {

namespace {

constexpr const char* SDateEncodeError = "Invalid argument to date encode";
constexpr const char* STimeEncodeError = "Invalid argument to time encode";
constexpr const char* SDateDecodeError = "Invalid date and time value";

// Days from 1 January of year 1 to day 0 (30 December 1899).
constexpr int64_t DateDelta = 693594;
// The last day of 9999 and the first of year 1, as TDateTime days.
constexpr int64_t MaxDay = 2958465;
constexpr int64_t MinDay = 1 - DateDelta;

// Days since 1 January of year 1 (day 1) of a valid date.
int64_t DaysFromYearOne(int Year, int Month, int Day) {
  int64_t Days = Day;
  for (int M = 1; M < Month; ++M) Days += DaysInMonth(Year, M);
  const int64_t Y = Year - 1;
  // For 30 December 1899, Y is 1898: 692770 + 474 - 18 + 4 = 693230, plus 364 days into 1899,
  // gives 693594, which is DateDelta and so day 0.
  return Days + Y * 365 + Y / 4 - Y / 100 + Y / 400;
}

// A TDateTime as whole milliseconds since day 0, the time counted toward the day's end even
// for days before day 0 (whose fraction is still the time of day).
void SplitMilliseconds(TDateTime DateTime, int64_t& Day, int64_t& MSecOfDay) {
  // The range is checked on the double before the conversion to int64_t, which keeps the cast
  // defined; NaN fails isfinite.
  if (!std::isfinite(DateTime) || DateTime < double(MinDay) || DateTime >= double(MaxDay + 1))
    throw EConvertError(SDateDecodeError);
  const double Whole = std::trunc(DateTime);
  Day = static_cast<int64_t>(Whole);
  // fabs makes a negative value's fraction count forward into its day: -1.25 gives Day -1 and
  // 21600000 ms, 06:00.
  MSecOfDay = std::llround(std::fabs(DateTime - Whole) * double(MSecsPerDay));
  if (MSecOfDay >= MSecsPerDay) {
    // Rounded up to midnight: the next calendar day, which is Day + 1 before day 0 as well.
    MSecOfDay -= MSecsPerDay;
    // On the last day of 9999 this carry yields MaxDay + 1, which DayToDate then rejects.
    ++Day;
  }
}

void DayToDate(int64_t Day, int& Year, int& Month, int& DayOfMonth) {
  if (Day < MinDay || Day > MaxDay) throw EConvertError(SDateDecodeError);
  // Days since 1 January of year 1, 0-based, then the 400-, 100-, 4- and 1-year cycles.
  int64_t D = Day + DateDelta - 1;
  int64_t Y = 1;
  Y += (D / 146097) * 400;
  D %= 146097;
  int64_t C = D / 36524;
  // The last day of a 400-year cycle, a leap 31 December, would count as a fifth century; the
  // clamp keeps it in the fourth. The same holds for the 366th day of a leap year below.
  if (C == 4) C = 3;
  Y += C * 100;
  D -= C * 36524;
  Y += (D / 1461) * 4;
  D %= 1461;
  int64_t I = D / 365;
  if (I == 4) I = 3;
  Y += I;
  D -= I * 365;
  // Day 0 gives D 693593: 4 cycles reach 1601, 2 centuries 1801, 24 four-year groups 1897, 2 years
  // 1899, leaving D 363, which is 30 December.
  Year = static_cast<int>(Y);
  Month = 1;
  while (D >= DaysInMonth(Year, Month)) {
    D -= DaysInMonth(Year, Month);
    ++Month;
  }
  DayOfMonth = static_cast<int>(D) + 1;
}

}  // namespace

bool IsLeapYear(int Year) noexcept {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month) noexcept {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) noexcept {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month))
    return false;
  Result = double(DaysFromYearOne(Year, Month, Day) - DateDelta);
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) noexcept {
  if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 ||
      MSec >= 1000)
    return false;
  Result = double(((int64_t{Hour} * 60 + Min) * 60 + Sec) * 1000 + MSec) / double(MSecsPerDay);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime Result;
  if (!TryEncodeDate(Year, Month, Day, Result)) throw EConvertError(SDateEncodeError);
  return Result;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime Result;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, Result)) throw EConvertError(STimeEncodeError);
  return Result;
}

void DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec) {
  int64_t DayNumber, MSecOfDay;
  SplitMilliseconds(DateTime, DayNumber, MSecOfDay);
  DayToDate(DayNumber, Year, Month, Day);
  MSec = static_cast<int>(MSecOfDay % 1000);
  Sec = static_cast<int>(MSecOfDay / 1000 % 60);
  Min = static_cast<int>(MSecOfDay / 60000 % 60);
  Hour = static_cast<int>(MSecOfDay / 3600000);
}

void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day) {
  int Hour, Min, Sec, MSec;
  DecodeDateTime(DateTime, Year, Month, Day, Hour, Min, Sec, MSec);
}

void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec) {
  int Year, Month, Day;
  DecodeDateTime(DateTime, Year, Month, Day, Hour, Min, Sec, MSec);
}

int DayOfWeek(TDateTime DateTime) {
  int64_t Day, MSecOfDay;
  // The day counted is the one after millisecond rounding; the added 7 corrects the negative
  // remainder of days before day 0, so day -1 gives 6, Friday.
  SplitMilliseconds(DateTime, Day, MSecOfDay);
  // Day 0 was a Saturday.
  return static_cast<int>(((Day + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto Clock = system_clock::now();
  const std::time_t Seconds = system_clock::to_time_t(Clock);
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  const int MSec =
      static_cast<int>(duration_cast<milliseconds>(Clock.time_since_epoch()).count() % 1000);
  // A leap second, tm_sec 60, is clamped to 59, and a negative remainder before the epoch to 0,
  // since EncodeTime would raise on either.
  return EncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday) +
         EncodeTime(Local.tm_hour, Local.tm_min, std::min(Local.tm_sec, 59), MSec < 0 ? 0 : MSec);
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  const TDateTime N = Now();
  return N - std::trunc(N);
}

}  // namespace vellum
