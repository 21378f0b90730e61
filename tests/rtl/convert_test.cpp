/*
 * Checks the text conversions: integer and real parsing with their exact error messages, the
 * general real format, date and time text in both directions, trimming and message formatting. The
 * fixture supplies ConvertErrorOf, which runs one converter and returns the EConvertError message,
 * and Comma, which gives settings using ',' as the decimal separator.
 */
#include "rtl/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/exception.h"

namespace vellum {
namespace {

class ConvertTest : public ::testing::Test {
 protected:
  // Returns "no error" instead of failing so that a missing error shows as a text mismatch in
  // EXPECT_EQ; exceptions other than EConvertError pass through.
  static std::string ConvertErrorOf(void (*Call)(std::string_view), std::string_view Text) {
    try {
      Call(Text);
    } catch (const EConvertError& E) {
      return E.Message();
    }
    return "no error";
  }
  // Default settings with only the decimal separator changed, so every other rule stays the same.
  TFormatSettings Comma() const {
    TFormatSettings S;
    S.DecimalSeparator = ',';
    return S;
  }
};

TEST_F(ConvertTest, IntegersAcceptSignsLeadingBlanksAndTheFullRange) {
  struct {
    const char* Text;
    int64_t Value;
  } const Cases[] = {{"0", 0},
                     {"-17", -17},
                     {"+42", 42},
                     {"  7", 7},
                     {"2147483647", INT32_MAX},
                     {"-2147483648", INT32_MIN},
                     {"007", 7}};
  // Each case fits in 32 bits, so both parsers must agree on it.
  for (const auto& C : Cases) {
    EXPECT_EQ(StrToInt(C.Text), C.Value) << C.Text;
    EXPECT_EQ(StrToInt64(C.Text), C.Value) << C.Text;
  }
  // These values are outside the 32-bit range and are tried only on the 64-bit parser.
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("5000000000"), 5000000000);
}

TEST_F(ConvertTest, RejectedIntegersCarryTheSystemsText) {
  // Leading blanks are accepted but a trailing blank ("7 ") is not; "2147483648" is one past
  // INT32_MAX and "-2147483649" one below INT32_MIN.
  for (const char* Text : {"", "-", "1.5", "12a", "7 ", "2147483648", "-2147483649", "0x10"}) {
    EXPECT_EQ(ConvertErrorOf([](std::string_view T) { StrToInt(T); }, Text),
              std::string("'") + Text + "' не является допустимым значением целого числа");
  }
  for (const char* Text : {"9223372036854775808", "-9223372036854775809", "abc"}) {
    EXPECT_EQ(ConvertErrorOf([](std::string_view T) { StrToInt64(T); }, Text),
              std::string("'") + Text + "' не является допустимым значением целого числа");
  }
  // Returns the default instead of throwing for text that does not parse.
  EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST_F(ConvertTest, RealsFollowTheDecimalSeparator) {
  struct {
    const char* Text;
    double Value;
  } const Cases[] = {{"2.5", 2.5},  {"-0.125", -0.125}, {" 3 ", 3},    {".5", 0.5},    {"5.", 5},
                     {"1e3", 1000}, {"1E-2", 0.01},     {"+4e+1", 40}, {"1e-400", 0.0}};
  // Blanks on both sides and a missing integer or fraction part are accepted; "1e-400" underflows
  // to 0, while "1e999", which overflows, is refused.
  for (const auto& C : Cases) EXPECT_EQ(StrToFloat(C.Text), C.Value) << C.Text;
  EXPECT_EQ(StrToFloat("2,5", Comma()), 2.5);
  // Only the separator from the settings is accepted, so '.' fails once ',' is chosen.
  EXPECT_THROW(StrToFloat("2.5", Comma()), EConvertError);
}

TEST_F(ConvertTest, RejectedRealsCarryTheSystemsText) {
  for (const char* Text : {"1e+", "", ".", "1.2.3", "abc", "1e999", "INF", "1 2"}) {
    EXPECT_EQ(ConvertErrorOf([](std::string_view T) { StrToFloat(T); }, Text),
              std::string("'") + Text + "' не является допустимым значением дробного числа");
  }
}

TEST_F(ConvertTest, FloatToStrUsesTheGeneralFormatWithFifteenDigits) {
  struct {
    double Value;
    const char* Text;
  } const Cases[] = {{0, "0"},
                     {2.5, "2.5"},
                     {-100, "-100"},
                     {0.1 + 0.2, "0.3"},
                     {1.0 / 3, "0.333333333333333"},
                     {123456789012345, "123456789012345"},
                     {1e15, "1E15"},
                     {1.5e20, "1.5E20"},
                     {0.0001, "0.0001"},
                     {0.00001, "0.00001"},
                     {1.5e-7, "1.5E-7"},
                     {-2.75e-300, "-2.75E-300"},
                     {5000000000.0, "5000000000"},
                     {std::numeric_limits<double>::infinity(), "INF"},
                     {std::nan(""), "NAN"}};
  // At most 15 significant digits, so 0.1 + 0.2 prints as 0.3 and one third stops after 15 threes;
  // 1e15 needs a sixteenth digit and switches to the exponent form, 0.00001 stays plain and 1.5e-7
  // does not.
  for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Text) << C.Text;
  EXPECT_EQ(FloatToStr(-1.5, Comma()), "-1,5");
}

TEST_F(ConvertTest, FloatTextsReadBack) {
  // A relative tolerance of 1e-14 allows for the digits lost when the text keeps only 15 of them.
  for (double V : {1.0 / 7, -2.5e-9, 6.02214076e23, 99.99})
    EXPECT_NEAR(StrToFloat(FloatToStr(V)), V, std::fabs(V) * 1e-14);
}

TEST_F(ConvertTest, DateTimeTextsRoundTrip) {
  const TDateTime Day = EncodeDate(2026, 3, 7);
  // A date is a whole day number and the time of day is added as a fraction of a day.
  const TDateTime Moment = Day + EncodeTime(9, 5, 3, 0);
  EXPECT_EQ(DateToStr(Day), "07.03.2026");
  EXPECT_EQ(TimeToStr(Moment), "09:05:03");
  EXPECT_EQ(DateTimeToStr(Moment), "07.03.2026 09:05:03");
  // A time part of exactly midnight is left out of the text.
  EXPECT_EQ(DateTimeToStr(Day), "07.03.2026");
  EXPECT_EQ(StrToDateTime("07.03.2026 09:05:03"), Moment);
  EXPECT_EQ(StrToDateTime("7.3.2026"), Day);
  EXPECT_EQ(StrToDateTime("9:05"), EncodeTime(9, 5, 0, 0));
  // The two-digit year "26" reads back as the same day as the four-digit form.
  EXPECT_EQ(StrToDateTime("07.03.26"), Day);
  EXPECT_EQ(StrToDate(" 07.03.2026 "), Day);
  EXPECT_EQ(StrToTime("23:59:59.5"), EncodeTime(23, 59, 59, 500));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Moment), "2026-03-07 09:05:03.000");
}

TEST_F(ConvertTest, DateOrderComesFromTheShortDateFormat) {
  TFormatSettings S;
  S.ShortDateFormat = "yyyy/mm/dd";
  S.DateSeparator = '-';
  // The order of the parts comes from ShortDateFormat, but the separator comes from DateSeparator,
  // not from the '/' written in the format.
  EXPECT_EQ(StrToDateTime("2026-03-07", S), EncodeDate(2026, 3, 7));
  EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 7), S), "2026-03-07");
}

TEST_F(ConvertTest, RejectedDateTimes) {
  // Refused in turn: empty text, a day the month lacks, a missing year, hour 25, trailing text and
  // a time cut after the colon.
  for (const char* Text : {"", "31.02.2026", "07.03", "07.03.2026 25:00", "07.03.2026x", "12:"})
    EXPECT_THROW(StrToDateTime(Text), EConvertError) << Text;
}

TEST_F(ConvertTest, TrimAndMessages) {
  EXPECT_EQ(Trim(" \t a b\r\n"), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  const std::string_view Text = "\x01 in \x1f";
  EXPECT_EQ(TrimView(Text), "in");
  // The result points into the caller's text, so it must not outlive that text.
  EXPECT_EQ(TrimView(Text).data(), Text.data() + 2) << "a view into the text, not a copy";
  EXPECT_EQ(TrimView(" \t "), "");
  EXPECT_EQ(TrimView("\x7f!\x80"), "\x7f!\x80") << "only codes 0 to 32 are trimmed";
  // A specifier with no matching argument is left in the text as it stands.
  EXPECT_EQ(FormatMessage("index %d: %s", 5), "index 5: %s");
  EXPECT_EQ(FormatMessage("'%s' bad", "q"), "'q' bad");
}

}  // namespace
}  // namespace vellum
