// Text and number conversions of the run-time layer, in the 8-bit code page. Texts are
// std::string bytes. A text that a conversion does not accept raises EConvertError; the integer
// and real conversions carry the system's own texts (SInvalidInteger, SInvalidFloat).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace vellum {

// The format settings of the conversions. ShortDateFormat and LongTimeFormat are patterns of
// the letters d, dd (day), m, mm (month), yy, yyyy (year), h, hh (hour), n, nn (minute), s, ss
// (second), z, zzz (millisecond); the separator characters in a pattern are printed as written
// ('/' and ':' stand for DateSeparator and TimeSeparator). Reading a date takes the order of
// day, month and year from ShortDateFormat.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char DateSeparator = '.';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// The settings every conversion uses unless it is given others. Change them only while no
// other thread converts.
TFormatSettings& FormatSettings() noexcept;

// The system's texts of the failed integer and real conversions; %s is the text.
inline constexpr const char* SInvalidInteger = "'%s' не является допустимым значением целого числа";
inline constexpr const char* SInvalidFloat = "'%s' не является допустимым значением дробного числа";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";

// Format with one %s (or %d) replaced by Arg; the message helpers of the layer use it.
std::string FormatMessage(std::string_view Pattern, std::string_view Arg);
std::string FormatMessage(std::string_view Pattern, int64_t Arg);

// Decimal digits with a leading "-" for negative values.
std::string IntToStr(int64_t Value);

// Decimal integers: optional leading blanks, an optional sign, at least one digit and nothing
// after. A text out of the result's range is not accepted either.
int32_t StrToInt(std::string_view Text);
int64_t StrToInt64(std::string_view Text);
bool TryStrToInt(std::string_view Text, int32_t& Value) noexcept;
bool TryStrToInt64(std::string_view Text, int64_t& Value) noexcept;
int32_t StrToIntDef(std::string_view Text, int32_t Default) noexcept;

// Reals: optional blanks around, an optional sign, digits with at most one DecimalSeparator
// (at least one digit in all), then optionally "e" or "E", an optional sign and at least one
// digit. A value beyond the double range is not accepted; one too small becomes 0.
double StrToFloat(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
bool TryStrToFloat(std::string_view Text, double& Value,
                   const TFormatSettings& Settings = FormatSettings()) noexcept;

// The general format with 15 significant digits: plain notation without trailing zeros
// ("2.5", "-100", "0.0001") while the decimal exponent lies in -5..14, else a mantissa and
// "E" with the exponent ("1E15", "1.5E-7"). NaN and the infinities give "NAN", "INF", "-INF".
std::string FloatToStr(double Value, const TFormatSettings& Settings = FormatSettings());

// Dates in ShortDateFormat order with DateSeparator; times as hours, minutes and optionally
// seconds and milliseconds, with TimeSeparator (and DecimalSeparator before the milliseconds).
// StrToDateTime takes a date, a time, or a date and a time after blanks. Years of one or two
// digits fall in 1950..2049.
TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings = FormatSettings());
bool TryStrToDateTime(std::string_view Text, TDateTime& Value,
                      const TFormatSettings& Settings = FormatSettings()) noexcept;

// DateTime printed with a pattern of the letters listed at TFormatSettings.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime,
                           const TFormatSettings& Settings = FormatSettings());
// ShortDateFormat, LongTimeFormat, and both joined by a blank (the time left out at midnight).
std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());
std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings = FormatSettings());

// Without leading and trailing characters of codes 0 to 32.
std::string Trim(std::string_view Text);
// The same part of Text, without a copy. Inline: a reader of tab-separated lines trims every
// field of every line.
inline std::string_view TrimView(std::string_view Text) noexcept {
  size_t Begin = 0, End = Text.size();
  while (Begin < End && static_cast<unsigned char>(Text[Begin]) <= ' ') ++Begin;
  while (End > Begin && static_cast<unsigned char>(Text[End - 1]) <= ' ') --End;
  return Text.substr(Begin, End - Begin);
}
std::string TrimLeft(std::string_view Text);
std::string TrimRight(std::string_view Text);

}  // namespace vellum
