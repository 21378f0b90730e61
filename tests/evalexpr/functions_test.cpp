// The 41 built-in functions at their edges: result kinds, rounding rules, conversions of their
// arguments and their errors.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "evalexpr/functions.h"
#include "evaltest.h"

namespace vellum {
namespace {

using test::TEvalCase;

// Each table row below runs as its own test on a fresh expression with no identifiers or
// parameters.
class FunctionsTest : public ::testing::TestWithParam<TEvalCase> {
 protected:
  test::TTestExpression E;
};

// Compares the one-line 'kind value' or 'EClass: message' of the result with the row.
TEST_P(FunctionsTest, Evaluates) {
  EXPECT_EQ(test::Run(E, GetParam().Text), GetParam().Expected);
}

// Text functions turn numbers and booleans into their text but refuse NULL, except STRING, which
// makes it empty. SUBSTR counts from 1 and refuses a start outside 1 to the length, so any start
// on '' fails. A count past the end is clipped, even 2147483647, and a count of zero or less gives
// an empty string. Its numeric arguments take texts and floats, with 1.9 counting as 1, but not
// booleans.
const TEvalCase TextCases[] = {
    {"UPPER('abc')", "string ABC"},
    {"upper('aBc')", "string ABC"},
    {"UPPER(1.5)", "string 1.5"},
    {"UPPER(TRUE)", "string TRUE"},
    {"UPPER('\xe9t\xe9')", "string \xc9T\xc9"},  // the code page's accented letters
    {"LOWER('AbC')", "string abc"},
    {"LOWER(NULL)", "EEvalError: unable to coerce values"},
    {"TRIM('  a b \t')", "string a b"},
    {"TRIM('   ')", "string "},
    {"TRIM_LEFT('  a ')", "string a "},
    {"TRIM_RIGHT('  a ')", "string   a"},
    {"TRIM(12)", "string 12"},
    {"SUBSTR('abcdef', 2, 3)", "string bcd"},
    {"SUBSTR('abcdef', 5, 10)", "string ef"},
    {"SUBSTR('abcdef', 6, 1)", "string f"},
    {"SUBSTR('abcdef', 1, 0)", "string "},
    {"SUBSTR('abcdef', 2, -1)", "string "},
    {"SUBSTR('abcdef', 2, 2147483647)", "string bcdef"},
    {"SUBSTR('abcdef', 7, 1)", "EEvalError: string index out of range"},
    {"SUBSTR('abcdef', 0, 1)", "EEvalError: string index out of range"},
    {"SUBSTR('', 1, 1)", "EEvalError: string index out of range"},
    {"SUBSTR(12345, 2, 2)", "string 23"},
    {"SUBSTR('abc', '2', 1.9)", "string b"},
    {"SUBSTR('abc', TRUE, 1)", "EEvalError: unable to coerce values"},
    {"SUBSTR(NULL, 1, 1)", "EEvalError: unable to coerce values"},
    {"STRING(NULL)", "string "},
    {"STRING(TRUE)", "string TRUE"},
    {"STRING('x')", "string x"},
    {"STRING(2.5)", "string 2.5"},
    {"STRING(5000000000)", "string 5000000000"},
    {"STRING(-3) || '!'", "string -3!"},
};
INSTANTIATE_TEST_SUITE_P(Text, FunctionsTest, ::testing::ValuesIn(TextCases));

// Dates are day numbers: the whole part is the day and the fraction is the time, both keeping the
// sign, so -1.25 splits into DATE -1 and TIME -0.25. Day 0 is 30.12.1899, so '31.12.1899' is day 1
// and day -1 is the 29th. Texts parse as dd.mm.yyyy with an optional time to milliseconds; NULL
// and booleans do not coerce.
const TEvalCase DateCases[] = {
    {"DATE(2.75)", "integer 2"},
    {"DATE(-1.25)", "integer -1"},
    {"DATE('31.12.1899')", "integer 1"},
    {"TIME(2.75)", "float 0.75"},
    {"TIME(-1.25)", "float -0.25"},
    {"YEAR('29.02.2024')", "integer 2024"},
    {"MONTH('29.02.2024')", "integer 2"},
    {"DAY('29.02.2024')", "integer 29"},
    {"QUARTER('31.03.2024')", "integer 1"},
    {"QUARTER('01.04.2024')", "integer 2"},
    {"QUARTER('31.12.2024')", "integer 4"},
    {"HOUR('31.12.1899 13:45:30.250')", "integer 13"},
    {"MINUTE('31.12.1899 13:45:30.250')", "integer 45"},
    {"SECOND('31.12.1899 13:45:30.250')", "integer 30"},
    {"MILLISECOND('31.12.1899 13:45:30.250')", "integer 250"},
    {"YEAR(0)", "integer 1899"},
    {"DAY(-1)", "integer 29"},
    {"YEAR(NULL)", "EEvalError: unable to coerce values"},
    {"YEAR(TRUE)", "EEvalError: unable to coerce values"},
    {"YEAR('soon')", "EConvertError: 'soon' is not a valid date and time"},
    {"DATE_TO_STRING(0)", "string 30.12.1899"},
    {"TIME_TO_STRING(0.5)", "string 12:00:00"},
    {"TIMESTAMP_TO_STRING(1.5)", "string 31.12.1899 12:00:00"},
    {"TIMESTAMP('31.12.1899 12:00:00')", "float 1.5"},
    {"TIMESTAMP(2)", "float 2"},
};
INSTANTIATE_TEST_SUITE_P(Date, FunctionsTest, ::testing::ValuesIn(DateCases));

// ABS keeps the kind of its argument, so the smallest 32-bit integer stays negative. TRUNC, FLOOR
// and CEIL give an integer while the result fits 32 bits and an int64 beyond that:
// FLOOR(-2147483648.5) is -2147483649, an int64, while CEIL(2147483646.5) is 2147483647, still an
// integer. ROUND takes a half to the even neighbour, 2.5 to 2 and 3.5 to 4, and MROUND takes it
// away from zero, -2.5 to -3.
const TEvalCase NumberCases[] = {
    {"ABS(-3)", "integer 3"},
    {"ABS(-2147483647 - 1)", "integer -2147483648"},
    {"ABS(-5000000000)", "int64 5000000000"},
    {"ABS(-2.5)", "float 2.5"},
    {"ABS('-1')", "EEvalError: unable to coerce values"},
    {"ABS(NULL)", "EEvalError: unable to coerce values"},
    {"TRUNC(-2.7)", "integer -2"},
    {"TRUNC('2.5')", "integer 2"},
    {"TRUNC(3000000000.5)", "int64 3000000000"},
    {"TRUNC(1e19)", "EInvalidOp: Invalid floating point operation"},
    {"TRUNC(TRUE)", "EEvalError: unable to coerce values"},
    {"FLOOR(-2.7)", "integer -3"},
    {"FLOOR(-2147483648.5)", "int64 -2147483649"},
    {"FLOOR(-2147483647.5)", "int64 -2147483648"},
    {"FLOOR(2147483647.5)", "integer 2147483647"},
    {"CEIL(-2.2)", "integer -2"},
    {"CEIL(2147483646.5)", "integer 2147483647"},
    {"CEIL(2147483647.5)", "int64 2147483648"},
    {"ROUND(2.5)", "integer 2"},
    {"ROUND(3.5)", "integer 4"},
    {"ROUND(-2.5)", "integer -2"},
    {"ROUND(2.4999)", "integer 2"},
    {"MROUND(2.5)", "integer 3"},
    {"MROUND(-2.5)", "integer -3"},
    {"MROUND(0.49999999999999994)", "integer 0"},
    {"MROUND(-5000000000.5)", "int64 -5000000001"},
    {"FRAC(-1.25)", "float -0.25"},
    {"FRAC(3)", "float 0"},
    {"FLOAT(3)", "float 3"},
    {"FLOAT(5000000000)", "float 5000000000"},
    {"FLOAT(2.5)", "float 2.5"},
    {"FLOAT('1.5')", "EEvalError: unable to coerce values"},
    {"FLOAT(TRUE)", "EEvalError: unable to coerce values"},
    {"ROUND_TO(3.14159, 2)", "float 3.14"},
    {"ROUND_TO(2.5, 0)", "float 2"},
    {"ROUND_TO(2.675, 2)", "float 2.67"},
    {"ROUND_TO(0.125, 2)", "float 0.12"},
    {"ROUND_TO(1, 18)", "float 1"},
    {"ROUND_TO(1, 19)", "EInvalidOp: Invalid floating point operation"},
    {"ROUND_TO(1, -1)", "EEvalError: invalid argument in ROUND_TO"},
    {"ROUND_TO(1e300, 2)", "EInvalidOp: Invalid floating point operation"},
    {"MROUND_TO(2.5, 0)", "float 3"},
    {"MROUND_TO(2.675, 2)", "float 2.68"},
    {"MROUND_TO(0.125, 2)", "float 0.13"},
    {"MROUND_TO(1.005, 2)", "float 1"},
    {"MROUND_TO(-0.125, 2)", "float -0.13"},
    {"MROUND_TO(1, -1)", "EEvalError: invalid argument in MROUND_TO"},
    {"POW(2, 3)", "float 8"},
    {"POW(2, -1)", "float 0.5"},
    {"POW(0, 0)", "float 1"},
    {"POW(0, 2.5)", "float 0"},
    {"POW(-2, 3.0)", "float -8"},
    {"POW(4, 0.5)", "float 2"},
    {"POW(-8, 1.0 / 3)", "EInvalidOp: Invalid floating point operation"},
    {"POW(0, -1)", "EZeroDivide: Floating point division by zero"},
    {"POW(10, 400)", "EOverflow: Floating point overflow"},
    {"POW(0.5, -2147483647 - 1)", "EOverflow: Floating point overflow"},
    {"POW(2, -1074)", "float 4.94065645841247E-324"},
    {"POW('2', '10')", "float 1024"},
    {"SQRT(16)", "float 4"},
    {"SQRT(2)", "float 1.4142135623731"},
    {"SQRT(-1)", "EInvalidOp: Invalid floating point operation"},
    {"SQR(3)", "integer 9"},
    {"SQR(-46341)", "float 2147488281"},
    {"SQR(1.5)", "float 2.25"},
    {"SQR('3')", "float 9"},
    {"SQR(5000000000)", "float 2.5E19"},
    {"SQR(NULL)", "null"},
    {"SQR(TRUE)", "float 1"},
    {"SQR(1e200)", "EOverflow: Floating point overflow"},
};
// In the rows above, ROUND_TO takes an exact half to even, 0.125 to 0.12, and MROUND_TO takes it
// away from zero, 0.125 to 0.13; ROUND_TO accepts up to 18 digits and raises at 19. Every POW row
// that succeeds gives a float. SQR stays an integer only while the square fits 32 bits: 3 gives 9,
// but 46341 squared, 2147488281, comes back as a float. SQR passes NULL through and counts TRUE as
// 1.
INSTANTIATE_TEST_SUITE_P(Number, FunctionsTest, ::testing::ValuesIn(NumberCases));

// IF reads 'true' and 0 as booleans but refuses NULL. MAX ignores a NULL argument while MIN
// returns null; on a tie MAX keeps the first argument and MIN the second, as (1, 1.0) shows. '10'
// beats 9 as a number but stays a string, texts compare by case so that 'abc' ranks above 'ABD',
// and a text that is not a number beside a number raises.
const TEvalCase ChoiceCases[] = {
    {"IF('true', 1, 2)", "integer 1"},
    {"IF(0, 1, 'two')", "string two"},
    {"IF(2.5 > 1, NULL, 2)", "null"},
    {"IF(NULL, 1, 2)", "EEvalError: unable to coerce values"},
    {"IF(0, 1, 1/0)", "EDivByZero: Division by zero"},
    {"MAX(1, 2.5)", "float 2.5"},
    {"MAX('10', 9)", "string 10"},
    {"MAX('abc', 'abd')", "string abd"},
    {"MAX('abc', 'ABD')", "string abc"},
    {"MAX(NULL, 5)", "integer 5"},
    {"MAX(5, NULL)", "integer 5"},
    {"MIN(NULL, 5)", "null"},
    {"MIN(5, NULL)", "null"},
    {"MAX(1, 1.0)", "integer 1"},
    {"MIN(1, 1.0)", "float 1"},
    {"MAX(FALSE, TRUE)", "boolean TRUE"},
    {"MAX('abc', 1)", "EConvertError: 'abc' не является допустимым значением дробного числа"},
    // 64-bit integers come back as texts; they still compare as numbers.
    {"MAX(5000000000, 10000000000)", "string 10000000000"},
    {"MIN(5000000000, 10000000000)", "string 5000000000"},
    {"MAX(7, 5000000000)", "string 5000000000"},
    {"MIN(7, 5000000000)", "integer 7"},
};
INSTANTIATE_TEST_SUITE_P(Choice, FunctionsTest, ::testing::ValuesIn(ChoiceCases));

// Regression: the fractional power was computed in double precision, so exact roots fell a
// unit short and square roots differed from SQRT in the last digit.
TEST_F(FunctionsTest, FractionalPowersAreComputedInExtendedPrecision) {
  // Each row holds only if the root is exact: a cube root of 8 just below 2 would floor to 1.
  const std::pair<const char*, const char*> Cases[] = {
      {"POW(9, 0.5) = 3", "boolean TRUE"},
      {"FLOOR(POW(8, 1.0 / 3))", "integer 2"},
      {"POW(2, 0.5) = SQRT(2)", "boolean TRUE"},
      {"POW(10, 0.5) = SQRT(10)", "boolean TRUE"},
  };
  for (const auto& [Text, Expected] : Cases) EXPECT_EQ(test::Run(E, Text), Expected) << Text;
}

TEST_F(FunctionsTest, ClockFunctionsReadTheLocalClock) {
  // Both denote today: one as a whole float, the other as an integer.
  EXPECT_EQ(test::Run(E, "CURRENT_DATE = DATE(CURRENT_TIMESTAMP)"), "boolean TRUE");
  // Only the kind is checked, since the value moves with the clock.
  EXPECT_EQ(test::Run(E, "DATE(NOW)").substr(0, 8), "integer ");
  EXPECT_EQ(test::Run(E, "FRAC(CURRENT_DATE) = 0 AND CURRENT_DATE > 45000"), "boolean TRUE");
  // CURRENT_TIME is the fraction of the day alone.
  EXPECT_EQ(test::Run(E, "CURRENT_TIME >= 0 AND CURRENT_TIME < 1"), "boolean TRUE");
  // Two reads in a row differ by less than 0.0001 of a day, about 8.6 seconds.
  EXPECT_EQ(test::Run(E, "NOW - CURRENT_TIMESTAMP < 0.0001"), "boolean TRUE");
  // A function without arguments is its bare name; "()" after it ends the expression.
  EXPECT_EQ(test::Run(E, "NOW()").substr(0, 6), "float ");
}

// Each name appears once and FindFunction maps it back to its own row, with 0 to 3 arguments.
TEST(FuncDefsTest, TheTableHoldsFortyOneUniqueRowsInOrder) {
  std::set<std::string> Names;
  for (const TFuncDef& Def : FuncDefs) {
    EXPECT_TRUE(Names.insert(Def.Name).second) << Def.Name;
    EXPECT_EQ(FindFunction(Def.Name), &Def);
    EXPECT_GE(Def.ArgCount, 0);
    EXPECT_LE(Def.ArgCount, 3);
  }
  EXPECT_EQ(Names.size(), 41u);
  // Fixing the first row, the 19th and the last keeps the table's order from shifting unnoticed.
  EXPECT_STREQ(FuncDefs[0].Name, "CURRENT_DATE");
  EXPECT_STREQ(FuncDefs[18].Name, "SUBSTR");
  EXPECT_STREQ(FuncDefs[40].Name, "SQR");
  // CURRENT_TIMESTAMP and NOW share one handler.
  EXPECT_EQ(FuncDefs[2].Handler, FuncDefs[21].Handler);
  EXPECT_EQ(FindFunction("upper"), nullptr);  // the caller upper-cases
}

}  // namespace
}  // namespace vellum
