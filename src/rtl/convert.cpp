/*
 * Implements the conversions declared in convert.h. Integer, real and date-time texts are read by
 * small scanners that share a position index, and printed from decoded parts or from to_chars
 * output. Each Str* function wraps its Try* counterpart and raises EConvertError with
 * FormatMessage of a system text and the input. ParseDate and ParseTime stop after the last
 * character they took, so each caller decides what may follow. A real is checked and respelled
 * here, then handed to strtod_l in a fixed "C" locale, so the process locale never affects it.
 */
#include "rtl/convert.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rtl/exception.h"

namespace vellum {

namespace {

// Codes 0 to 32 count as blanks, control characters included; the unsigned cast keeps bytes of 128
// and above, negative as a signed char, from passing.
bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= ' ';
}
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// strtod follows the process locale, which the window changes; this one stays "C".
locale_t CLocale() {
  // As a function-local static it is created once, on the first call, even when first calls run
  // concurrently, and it is never freed; only the numeric category is set, over an empty base.
  static const locale_t Locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return Locale;
}

// Reads digits at Pos into Value; false when there are none or the value exceeds Limit.
bool ReadNumber(std::string_view Text, size_t& Pos, int& Value, size_t MaxDigits = 4) {
  // Reading stops at the first non-digit or after MaxDigits digits, so "12345" with MaxDigits 2
  // reads 12 and leaves Pos at the "3", where the caller's separator check then fails.
  const size_t Start = Pos;
  Value = 0;
  while (Pos < Text.size() && IsDigit(Text[Pos]) && Pos - Start < MaxDigits)
    Value = Value * 10 + (Text[Pos++] - '0');
  return Pos > Start;
}

// Whether Text holds a time at Pos: h:n[:s[.zzz]], with optional blanks after it.
bool ParseTime(std::string_view Text, size_t& Pos, const TFormatSettings& Settings,
               TDateTime& Result) {
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  if (!ReadNumber(Text, Pos, Hour, 2)) return false;
  if (Pos >= Text.size() || Text[Pos] != Settings.TimeSeparator) return false;
  ++Pos;
  if (!ReadNumber(Text, Pos, Min, 2)) return false;
  if (Pos < Text.size() && Text[Pos] == Settings.TimeSeparator) {
    ++Pos;
    if (!ReadNumber(Text, Pos, Sec, 2)) return false;
    if (Pos < Text.size() && Text[Pos] == Settings.DecimalSeparator) {
      ++Pos;
      const size_t Start = Pos;
      if (!ReadNumber(Text, Pos, MSec, 3)) return false;
      // The digits are a fraction of a second, so fewer than three are scaled up: ".5" reads 5
      // with one digit and becomes 500.
      for (size_t Digits = Pos - Start; Digits < 3; ++Digits) MSec *= 10;
    }
  }
  // The ranges are checked only here: "25:00" scans fine but fails in TryEncodeTime.
  return TryEncodeTime(Hour, Min, Sec, MSec, Result);
}

// The order of day, month and year in the short date pattern, as 'd', 'm', 'y'.
std::string DateOrder(const std::string& Format) {
  std::string Order;
  for (char C : Format) {
    // OR-ing 0x20 lowers ASCII capitals, so "DD/MM/YYYY" gives the same order; only the first
    // occurrence of each letter counts, and "mm/dd/yyyy" gives "mdy".
    const char L = static_cast<char>(C | 0x20);
    if ((L == 'd' || L == 'm' || L == 'y') && Order.find(L) == std::string::npos)
      Order.push_back(L);
  }
  // A pattern that lacks any of the three letters falls back to day, month, year.
  return Order.size() == 3 ? Order : std::string("dmy");
}

bool ParseDate(std::string_view Text, size_t& Pos, const TFormatSettings& Settings,
               TDateTime& Result) {
  int Parts[3];
  size_t YearDigits = 0;
  const std::string Order = DateOrder(Settings.ShortDateFormat);
  for (int I = 0; I < 3; ++I) {
    if (I > 0) {
      if (Pos >= Text.size() || Text[Pos] != Settings.DateSeparator) return false;
      ++Pos;
    }
    const size_t Start = Pos;
    // The year field takes up to four digits, day and month up to two; Parts holds the fields in
    // text order until the loop below sorts them by letter.
    if (!ReadNumber(Text, Pos, Parts[I], Order[I] == 'y' ? 4 : 2)) return false;
    if (Order[I] == 'y') YearDigits = Pos - Start;
  }
  int Day = 0, Month = 0, Year = 0;
  for (int I = 0; I < 3; ++I) {
    if (Order[I] == 'd') Day = Parts[I];
    if (Order[I] == 'm') Month = Parts[I];
    if (Order[I] == 'y') Year = Parts[I];
  }
  // One- or two-digit years pivot at 50: "49" becomes 2049, "50" becomes 1950 and "5" becomes
  // 2005. Three or four digits are kept as written, so "0049" is year 49.
  if (YearDigits <= 2) Year += Year < 50 ? 2000 : 1900;
  return TryEncodeDate(Year, Month, Day, Result);
}

void SkipBlanks(std::string_view Text, size_t& Pos) {
  while (Pos < Text.size() && IsBlank(Text[Pos])) ++Pos;
}

template <typename T>
bool TryStrToInteger(std::string_view Text, T& Value) {
  size_t Pos = 0;
  while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t')) ++Pos;
  const char* First = Text.data() + Pos;
  const char* Last = Text.data() + Text.size();
  bool Negative = false;
  if (First < Last && (*First == '+' || *First == '-')) {
    Negative = *First == '-';
    ++First;
  }
  if (First == Last || !IsDigit(*First)) return false;
  // Accumulate as a negative number, whose range includes the lowest value.
  T Result = 0;
  for (const char* P = First; P < Last; ++P) {
    if (!IsDigit(*P)) return false;
    const T Digit = static_cast<T>(*P - '0');
    // The overflow test comes before the multiply. With int32_t and Result at -214748364, digit 8
    // gives (min + 8) / 10 = -214748364 and passes. Digit 9 gives -214748363, by truncation toward
    // zero, and fails.
    if (Result < (std::numeric_limits<T>::min() + Digit) / 10) return false;
    Result = static_cast<T>(Result * 10 - Digit);
  }
  if (!Negative) {
    // Only a positive text equal in size to the lowest value gets here, such as "2147483648" for
    // int32_t, whose negation would overflow.
    if (Result == std::numeric_limits<T>::min()) return false;
    Result = static_cast<T>(-Result);
  }
  Value = Result;
  return true;
}

}  // namespace

TFormatSettings& FormatSettings() noexcept {
  // Built with the TFormatSettings defaults on the first call; every default Settings argument in
  // convert.h refers to this one object, so a change shows in all later calls.
  static TFormatSettings Settings;
  return Settings;
}

std::string FormatMessage(std::string_view Pattern, std::string_view Arg) {
  std::string Result;
  Result.reserve(Pattern.size() + Arg.size());
  // Only the first %s or %d is replaced; later ones and a lone trailing % are copied unchanged, so
  // "%d of %d" with 3 gives "3 of %d".
  bool Done = false;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (!Done && Pattern[I] == '%' && I + 1 < Pattern.size() &&
        (Pattern[I + 1] == 's' || Pattern[I + 1] == 'd')) {
      Result.append(Arg);
      ++I;
      Done = true;
    } else {
      Result.push_back(Pattern[I]);
    }
  }
  return Result;
}

std::string FormatMessage(std::string_view Pattern, int64_t Arg) {
  return FormatMessage(Pattern, IntToStr(Arg));
}

std::string IntToStr(int64_t Value) {
  // 24 bytes hold the longest int64_t text, 20 characters for the lowest value; to_chars writes no
  // terminator, so the string is built from the range it reports.
  char Buffer[24];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

bool TryStrToInt(std::string_view Text, int32_t& Value) noexcept {
  return TryStrToInteger(Text, Value);
}

bool TryStrToInt64(std::string_view Text, int64_t& Value) noexcept {
  return TryStrToInteger(Text, Value);
}

int32_t StrToInt(std::string_view Text) {
  int32_t Value;
  if (!TryStrToInt(Text, Value)) throw EConvertError(FormatMessage(SInvalidInteger, Text));
  return Value;
}

int64_t StrToInt64(std::string_view Text) {
  int64_t Value;
  if (!TryStrToInt64(Text, Value)) throw EConvertError(FormatMessage(SInvalidInteger, Text));
  return Value;
}

int32_t StrToIntDef(std::string_view Text, int32_t Default) noexcept {
  int32_t Value;
  // Value is read only when the parse succeeded.
  return TryStrToInt(Text, Value) ? Value : Default;
}

bool TryStrToFloat(std::string_view Text, double& Value, const TFormatSettings& Settings) noexcept {
  size_t Begin = 0, End = Text.size();
  while (Begin < End && IsBlank(Text[Begin])) ++Begin;
  while (End > Begin && IsBlank(Text[End - 1])) --End;
  // Checked here, then handed to strtod in its own spelling with a "." separator.
  std::string Plain;
  Plain.reserve(End - Begin);
  size_t Pos = Begin;
  if (Pos < End && (Text[Pos] == '+' || Text[Pos] == '-')) Plain.push_back(Text[Pos++]);
  size_t Digits = 0;
  bool Separator = false;
  // Digits counts digits on both sides of the separator, so "5.", ".5" and "-.5" are accepted
  // while "." and "-" are not. A second separator ends the loop and then fails the Pos != End
  // check.
  for (; Pos < End; ++Pos) {
    const char C = Text[Pos];
    if (IsDigit(C)) {
      ++Digits;
      Plain.push_back(C);
    } else if (C == Settings.DecimalSeparator && !Separator) {
      Separator = true;
      Plain.push_back('.');
    } else {
      break;
    }
  }
  if (Digits == 0) return false;
  // An exponent needs at least one digit: "1e5" and "1E+5" pass, "1e" and "1e+" fail.
  if (Pos < End && (Text[Pos] == 'e' || Text[Pos] == 'E')) {
    Plain.push_back('e');
    ++Pos;
    if (Pos < End && (Text[Pos] == '+' || Text[Pos] == '-')) Plain.push_back(Text[Pos++]);
    size_t ExponentDigits = 0;
    while (Pos < End && IsDigit(Text[Pos])) {
      Plain.push_back(Text[Pos++]);
      ++ExponentDigits;
    }
    if (ExponentDigits == 0) return false;
  }
  if (Pos != End) return false;
  // strtod_l sets errno only on a range error, so it is cleared first; otherwise an ERANGE left
  // over from an earlier call would reject a valid value.
  errno = 0;
  const double Result = strtod_l(Plain.c_str(), nullptr, CLocale());
  // Overflow returns an infinity with ERANGE and is rejected; underflow may also set ERANGE but
  // returns a finite tiny or zero value, which is kept.
  if (errno == ERANGE && std::isinf(Result)) return false;
  Value = Result;
  return true;
}

double StrToFloat(std::string_view Text, const TFormatSettings& Settings) {
  double Value;
  if (!TryStrToFloat(Text, Value, Settings))
    throw EConvertError(FormatMessage(SInvalidFloat, Text));
  return Value;
}

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
  // NaN and the infinities are handled first, since scientific to_chars would print them without
  // the mantissa and exponent the code below splits.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // This also catches -0.0, which compares equal to 0, so it prints as "0" without a sign.
  if (Value == 0) return "0";
  // 15 significant digits in scientific form give the digits and the decimal exponent.
  char Buffer[40];
  // Precision 14 gives one digit before the point and 14 after, 15 significant in all: 2.5 prints
  // as "2.50000000000000e+00".
  const auto Written =
      std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, 14);
  const std::string_view Sci(Buffer, static_cast<size_t>(Written.ptr - Buffer));
  const size_t EPos = Sci.find('e');
  // The digit filter below drops the sign and the point; Negative keeps the sign for the result.
  const bool Negative = Sci[0] == '-';
  std::string Mantissa;
  for (char C : Sci.substr(0, EPos))
    if (IsDigit(C)) Mantissa.push_back(C);
  int Exponent = 0;
  // from_chars takes a leading minus but not a plus, so a "+" after the 'e' is skipped, while
  // "e-07" parses to -7.
  std::from_chars(Sci.data() + EPos + (Sci[EPos + 1] == '+' ? 2 : 1), Sci.data() + Sci.size(),
                  Exponent);
  while (Mantissa.size() > 1 && Mantissa.back() == '0') Mantissa.pop_back();

  std::string Result;
  if (Negative) Result.push_back('-');
  // Worked cases: 2.5 has mantissa "25" and exponent 0, giving "2.5". -100 has "1" and 2 and is
  // padded to "-100". 0.0001 has "1" and -4, giving "0.0001". 1.5e-7 has "15" and -7, below -5,
  // giving "1.5E-7".
  if (Exponent >= 15 || Exponent < -5) {
    Result.push_back(Mantissa[0]);
    if (Mantissa.size() > 1) {
      Result.push_back(Settings.DecimalSeparator);
      Result.append(Mantissa, 1);
    }
    Result.push_back('E');
    Result.append(IntToStr(Exponent));
  } else if (Exponent < 0) {
    Result.push_back('0');
    Result.push_back(Settings.DecimalSeparator);
    // An exponent of -4 puts three zeros between the separator and the first significant digit.
    Result.append(static_cast<size_t>(-Exponent - 1), '0');
    Result.append(Mantissa);
  } else {
    const size_t IntDigits = static_cast<size_t>(Exponent) + 1;
    if (Mantissa.size() <= IntDigits) {
      Result.append(Mantissa);
      Result.append(IntDigits - Mantissa.size(), '0');
    } else {
      Result.append(Mantissa, 0, IntDigits);
      Result.push_back(Settings.DecimalSeparator);
      Result.append(Mantissa, IntDigits);
    }
  }
  return Result;
}

bool TryStrToDateTime(std::string_view Text, TDateTime& Value,
                      const TFormatSettings& Settings) noexcept {
  size_t Pos = 0;
  SkipBlanks(Text, Pos);
  TDateTime DatePart = 0, TimePart = 0;
  const size_t Start = Pos;
  // A date is tried first. On failure Pos may have moved, so it is reset before a time is tried.
  // With the default separators, "12:30" fails as a date at the ':' and then reads as a time.
  if (!ParseDate(Text, Pos, Settings, DatePart)) {
    Pos = Start;
    if (!ParseTime(Text, Pos, Settings, TimePart)) return false;
  } else {
    const size_t AfterDate = Pos;
    SkipBlanks(Text, Pos);
    if (Pos < Text.size()) {
      // A time after a date needs at least one blank before it: "01.02.2020 12:30" is accepted,
      // but in "01.02.202012:30" the year stops after four digits and the time then fails.
      if (Pos == AfterDate || !ParseTime(Text, Pos, Settings, TimePart)) return false;
    }
  }
  SkipBlanks(Text, Pos);
  if (Pos != Text.size()) return false;
  // Before day 0 the time counts away from zero, as the fraction of a negative day does.
  Value = DatePart < 0 ? DatePart - TimePart : DatePart + TimePart;
  return true;
}

TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings) {
  TDateTime Value;
  if (!TryStrToDateTime(Text, Value, Settings))
    throw EConvertError(FormatMessage(SInvalidDateTime, Text));
  return Value;
}

TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings) {
  size_t Pos = 0;
  SkipBlanks(Text, Pos);
  TDateTime Value;
  // Blanks are skipped even after a failed date; Value is returned only when the date parsed and
  // nothing but blanks followed it.
  bool Ok = ParseDate(Text, Pos, Settings, Value);
  SkipBlanks(Text, Pos);
  if (!Ok || Pos != Text.size()) throw EConvertError(FormatMessage(SInvalidDate, Text));
  return Value;
}

TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings) {
  size_t Pos = 0;
  SkipBlanks(Text, Pos);
  TDateTime Value;
  bool Ok = ParseTime(Text, Pos, Settings, Value);
  SkipBlanks(Text, Pos);
  if (!Ok || Pos != Text.size()) throw EConvertError(FormatMessage(SInvalidTime, Text));
  return Value;
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime,
                           const TFormatSettings& Settings) {
  int Year, Month, Day, Hour, Min, Sec, MSec;
  // Decoding comes first, so a value outside the years 1..9999 raises EConvertError before the
  // pattern is read.
  DecodeDateTime(DateTime, Year, Month, Day, Hour, Min, Sec, MSec);
  std::string Result;
  auto Put = [&Result](int Value, size_t Width) {
    std::string Digits = IntToStr(Value);
    if (Digits.size() < Width) Result.append(Width - Digits.size(), '0');
    Result.append(Digits);
  };
  size_t I = 0;
  while (I < Format.size()) {
    const char C = Format[I];
    const char L = static_cast<char>(C | 0x20);
    size_t Run = 1;
    while (I + Run < Format.size() && (Format[I + Run] | 0x20) == L) ++Run;
    switch (L) {
      case 'd':
        Put(Day, Run >= 2 ? 2 : 1);
        break;
      case 'm':
        Put(Month, Run >= 2 ? 2 : 1);
        break;
      case 'y':
        // Three or more y's print the year padded to four digits; one or two print its last two
        // digits, 1987 as "87" and 1905 as "05".
        Run >= 3 ? Put(Year, 4) : Put(Year % 100, 2);
        break;
      case 'h':
        Put(Hour, Run >= 2 ? 2 : 1);
        break;
      case 'n':
        Put(Min, Run >= 2 ? 2 : 1);
        break;
      case 's':
        Put(Sec, Run >= 2 ? 2 : 1);
        break;
      case 'z':
        // Milliseconds are padded only at three or more z's; "z" and "zz" print the plain number,
        // 5 as "5".
        Put(MSec, Run >= 3 ? 3 : 1);
        break;
      default:
        // Other characters are emitted one at a time, even where the run loop counted several
        // identical ones, so "::" gives two TimeSeparators.
        Run = 1;
        if (C == '/')
          Result.push_back(Settings.DateSeparator);
        else if (C == ':')
          Result.push_back(Settings.TimeSeparator);
        else
          Result.push_back(C);
    }
    I += Run;
  }
  return Result;
}

std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.ShortDateFormat, DateTime, Settings);
}

std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.LongTimeFormat, DateTime, Settings);
}

std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  int Hour, Min, Sec, MSec;
  DecodeTime(DateTime, Hour, Min, Sec, MSec);
  std::string Result = DateToStr(DateTime, Settings);
  // The time is left out only when every part, after rounding to the millisecond, is zero.
  if (Hour != 0 || Min != 0 || Sec != 0 || MSec != 0) {
    Result.push_back(' ');
    Result.append(TimeToStr(DateTime, Settings));
  }
  return Result;
}

std::string Trim(std::string_view Text) {
  return std::string(TrimView(Text));
}

std::string TrimLeft(std::string_view Text) {
  size_t Begin = 0;
  while (Begin < Text.size() && IsBlank(Text[Begin])) ++Begin;
  return std::string(Text.substr(Begin));
}

std::string TrimRight(std::string_view Text) {
  size_t End = Text.size();
  while (End > 0 && IsBlank(Text[End - 1])) --End;
  return std::string(Text.substr(0, End));
}

}  // namespace vellum
