// The operators: result kinds and values, wrapping, coercion in both operand orders, the
// null rules, LIKE, and the short-circuit forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "evalexpr/operators.h"
#include "evaltest.h"

namespace vellum {
namespace {

using test::TEvalCase;

// Each parameter runs on a fresh fixture, so the identifier values set in the constructor are the
// same for every case and nothing carries over from one case to the next.
class OperatorsTest : public ::testing::TestWithParam<TEvalCase> {
 protected:
  // Binds one identifier of each kind: n null, i the 32-bit integer 7, s the text abc, d 2.5 and b
  // TRUE. Cases depend on these exact values; for example "s || i || d" yields abc72.5 and "i + 1
  // IN (8)" is TRUE.
  OperatorsTest() {
    E.SetIdent("n", Variant::Null());
    E.SetIdent("i", Variant(int32_t{7}));
    E.SetIdent("s", Variant("abc"));
    E.SetIdent("d", Variant(2.5));
    E.SetIdent("b", Variant(true));
  }
  test::TTestExpression E;
};

// test::Run renders either the result as "kind value" or the thrown error as "class: message", so
// one string comparison covers both successes and failures.
TEST_P(OperatorsTest, Evaluates) {
  EXPECT_EQ(test::Run(E, GetParam().Text), GetParam().Expected);
}

// Integer division truncates toward zero (-7 / 2 = -3), and the remainder takes the dividend's
// sign (-7 % 2 = -1, 7 % -2 = 1). 32-bit results wrap: 2147483647 + 1 gives -2147483648, and 65536
// * 65536 = 2^32 wraps to 0. A literal beyond the 32-bit range is 64-bit and wraps at that width.
// Dividing the smallest value by -1 raises EIntOverflow instead of wrapping. Floating errors are
// reported by class.
const TEvalCase ArithmeticCases[] = {
    {"1 + 2", "integer 3"},
    {"7 / 2", "integer 3"},
    {"-7 / 2", "integer -3"},
    {"-7 % 2", "integer -1"},
    {"7 % -2", "integer 1"},
    {"7.0 / 2", "float 3.5"},
    {"7.5 % 2", "EEvalError: unable to coerce values"},
    {"2 * 3.5", "float 7"},
    {"2147483647 + 1", "integer -2147483648"},
    {"-2147483647 - 2", "integer 2147483647"},
    {"65536 * 65536", "integer 0"},
    {"2147483648 + 1", "int64 2147483649"},
    {"2147483648 - 2147483647", "int64 1"},
    {"9223372036854775807 + 1", "int64 -9223372036854775808"},
    {"3037000500 * 3037000500", "int64 -9223372036709301616"},
    {"5000000000 / 2", "int64 2500000000"},
    {"i * 2", "integer 14"},
    {"d * 2", "float 5"},
    // A text converts to the kind of the number, on either side.
    {"'12' + 3", "integer 15"},
    {"3 + '12'", "integer 15"},
    {"'1.5' + 1", "EConvertError: '1.5' не является допустимым значением целого числа"},
    {"'1.5' + 1.0", "float 2.5"},
    {"1.0 + '1.5'", "float 2.5"},
    {"'5000000000' + 1",
     "EConvertError: '5000000000' не является допустимым значением целого числа"},
    {"'5000000000' + 5000000000", "int64 10000000000"},
    {"'5a' + 1", "EConvertError: '5a' не является допустимым значением целого числа"},
    {"TRUE + 1", "integer 2"},
    {"1 + FALSE", "integer 1"},
    {"TRUE + 0.5", "float 1.5"},
    {"'a' + 'b'", "EEvalError: unable to coerce values"},
    {"TRUE + TRUE", "EEvalError: unable to coerce values"},
    {"'TRUE' + FALSE", "EEvalError: unable to coerce values"},
    {"NULL + NULL", "EEvalError: unable to coerce values"},
    {"NULL + 1", "EEvalError: unable to coerce values"},
    {"1 - n", "EEvalError: unable to coerce values"},
    {"1 / 0", "EDivByZero: Division by zero"},
    {"1 % 0", "EDivByZero: Division by zero"},
    {"5000000000 / 0", "EDivByZero: Division by zero"},
    {"-2147483648 / -1", "int64 2147483648"},  // the literal is already 64-bit
    {"(-2147483647 - 1) / -1", "EIntOverflow: Integer overflow"},
    {"(-2147483647 - 1) % -1", "EIntOverflow: Integer overflow"},
    {"-9223372036854775808 / -1", "EIntOverflow: Integer overflow"},
    {"1.0 / 0", "EZeroDivide: Floating point division by zero"},
    {"-1 / 0.0", "EZeroDivide: Floating point division by zero"},
    {"0.0 / 0", "EInvalidOp: Invalid floating point operation"},
    {"1e308 * 10", "EOverflow: Floating point overflow"},
    {"-1e308 - 1e308", "EOverflow: Floating point overflow"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, OperatorsTest, ::testing::ValuesIn(ArithmeticCases));

// || turns each operand into text, with booleans as TRUE and 2.5 as 2.5, and refuses a null on
// either side. =~ compares the texts without regard to case.
const TEvalCase TextCases[] = {
    {"'a' || 'b'", "string ab"},
    {"1 || 2", "string 12"},
    {"TRUE || 'x'", "string TRUEx"},
    {"2.5 || ''", "string 2.5"},
    {"5000000000 || '!'", "string 5000000000!"},
    {"s || i || d", "string abc72.5"},
    {"'x' || NULL", "EEvalError: unable to coerce values"},
    {"n || 'x'", "EEvalError: unable to coerce values"},
    {"'abc' =~ 'ABC'", "boolean TRUE"},
    {"5 =~ '5'", "boolean TRUE"},
    {"TRUE =~ 'true'", "boolean TRUE"},
    {"'abc' =~ 'abd'", "boolean FALSE"},
    {"NULL =~ 'a'", "EEvalError: unable to coerce values"},
};
INSTANTIATE_TEST_SUITE_P(Text, OperatorsTest, ::testing::ValuesIn(TextCases));

// The cases show that = on texts is case-sensitive, while ordering ignores case: 'abc' <= 'ABC'
// and 'a' < 'B' are both TRUE. A null equals nothing, not even itself, so NULL <> NULL is TRUE,
// and any ordering that involves a null is FALSE.
const TEvalCase ComparisonCases[] = {
    {"'abc' = 'ABC'", "boolean FALSE"},
    {"'abc' = 'abc'", "boolean TRUE"},
    {"'abc' <= 'ABC'", "boolean TRUE"},
    {"'abc' >= 'ABC'", "boolean TRUE"},
    {"'abc' < 'ABC'", "boolean FALSE"},
    {"'a' < 'B'", "boolean TRUE"},
    {"NULL = NULL", "boolean FALSE"},
    {"NULL <> NULL", "boolean TRUE"},
    {"n = n", "boolean FALSE"},
    {"NULL < 1", "boolean FALSE"},
    {"NULL >= 1", "boolean FALSE"},
    {"1 > NULL", "boolean FALSE"},
    // Equality without coercion: a text on the left compares exactly with a number's text.
    {"'5' = 5", "boolean TRUE"},
    {"5 = '5'", "boolean TRUE"},
    {"' 5' = 5", "boolean FALSE"},
    {"'5.0' = 5", "boolean FALSE"},
    {"'TRUE' = TRUE", "boolean TRUE"},
    {"TRUE = 'TRUE'", "boolean TRUE"},
    {"'True' = TRUE", "boolean TRUE"},
    {"FALSE = 'false'", "boolean TRUE"},
    {"2 = 2.0", "boolean TRUE"},
    {"2.0 = 2", "boolean TRUE"},
    {"TRUE = 7", "boolean TRUE"},
    {"7 = TRUE", "boolean TRUE"},
    {"FALSE = 0.0", "boolean TRUE"},
    {"'2.5' = d", "boolean TRUE"},
    {"d = '2.5'", "boolean TRUE"},
    {"5000000000 = 5000000000.0", "boolean TRUE"},
    {"5000000000 = '5000000000'", "boolean TRUE"},
    {"2147483648 = 2147483648", "boolean TRUE"},
    {"1 <> 2", "boolean TRUE"},
    // Two integers against each other and against values of the wider kinds.
    {"i = 7", "boolean TRUE"},
    {"7 = 8", "boolean FALSE"},
    {"-2147483647 = -2147483647", "boolean TRUE"},
    {"1 = 4294967297", "boolean FALSE"},
    {"4294967297 = 1", "boolean FALSE"},
    {"1 = 1.5", "boolean FALSE"},
    {"2 = 1 + 1 AND 3 <> i", "boolean TRUE"},
    // Ordering coerces the earlier kind to the later one.
    {"'12' > 9", "boolean TRUE"},
    {"9 < '12'", "boolean TRUE"},
    {"'x' > 9", "EConvertError: 'x' не является допустимым значением целого числа"},
    {"5000000000 > 2147483647", "boolean TRUE"},
    {"2147483647 < 5000000000", "boolean TRUE"},
    {"FALSE < TRUE", "boolean TRUE"},
    {"TRUE > 0", "boolean TRUE"},
    {"'yes' < TRUE", "boolean TRUE"},
    {"1.5 <= 1.5", "boolean TRUE"},
    // BETWEEN: inclusive, bounds not reordered, all three brought to the highest kind.
    {"5 BETWEEN 1 AND 5", "boolean TRUE"},
    {"5 BETWEEN 5 AND 1", "boolean FALSE"},
    {"'b' BETWEEN 'A' AND 'C'", "boolean TRUE"},
    {"NULL BETWEEN 1 AND 2", "boolean FALSE"},
    {"1 BETWEEN NULL AND 2", "boolean FALSE"},
    {"2 BETWEEN '1' AND 3.5", "boolean TRUE"},
    {"5000000000 BETWEEN 1 AND 5000000001", "boolean TRUE"},
    {"'a' BETWEEN 1 AND 2", "EConvertError: 'a' не является допустимым значением целого числа"},
    {"i + 1 BETWEEN 2 * 4 AND 8", "boolean TRUE"},
};
INSTANTIATE_TEST_SUITE_P(Comparison, OperatorsTest, ::testing::ValuesIn(ComparisonCases));

// % matches any run of characters, including an empty one, and _ matches exactly one character.
// Letters are compared case-sensitively, and the pattern must cover the whole text. Numbers and
// booleans are first turned into their text, for example 123 into '123'. A null text or pattern
// raises the coerce error.
const TEvalCase LikeCases[] = {
    {"'abc' LIKE 'a%'", "boolean TRUE"},
    {"'abc' LIKE 'A%'", "boolean FALSE"},
    {"'abc' LIKE '_b_'", "boolean TRUE"},
    {"'ab' LIKE '_b_'", "boolean FALSE"},
    {"'' LIKE '%'", "boolean TRUE"},
    {"'' LIKE '_'", "boolean FALSE"},
    {"'a%c' LIKE 'a%'", "boolean TRUE"},
    {"123 LIKE '1%'", "boolean TRUE"},
    {"TRUE LIKE 'T%E'", "boolean TRUE"},
    {"'abc' LIKE 'abc'", "boolean TRUE"},
    {"'abc' LIKE 'ab'", "boolean FALSE"},
    {"'abcabd' LIKE '%ab_'", "boolean TRUE"},
    {"'mississippi' LIKE '%iss%ppi'", "boolean TRUE"},
    {"'mississippi' LIKE 'm%ss%s_p%'", "boolean TRUE"},
    {"'mississippi' LIKE '%iss%ppx'", "boolean FALSE"},
    {"'aXbXc' LIKE '%X%X%X%'", "boolean FALSE"},
    {"'abc' LIKE '%%%c'", "boolean TRUE"},
    {"'abc' LIKE '%'", "boolean TRUE"},
    {"'abc' LIKE ''", "boolean FALSE"},
    {"'abc' LIKE '%bc'", "boolean TRUE"},
    {"'abc' LIKE '%Bc'", "boolean FALSE"},
    {"'abc' LIKE '%b%'", "boolean TRUE"},
    {"'abc' LIKE '%%abcd%%'", "boolean FALSE"},
    {"'abc' LIKE 'abcd%'", "boolean FALSE"},
    {"'abc' LIKE '%zabc'", "boolean FALSE"},
    {"12345 LIKE '%234%'", "boolean TRUE"},
    // One run with patterns that differ, the second one by a single character.
    {"'abc' LIKE 'a%' AND 'abc' LIKE '%z'", "boolean FALSE"},
    {"'abc' LIKE '%b%' AND 'abc' LIKE '%b_' AND 'abc' LIKE '%b'", "boolean FALSE"},
    {"'abc' LIKE 'ab%' AND 'x' LIKE 'ab%'", "boolean FALSE"},
    {"s LIKE 'a' || '%' AND s LIKE '%' || 'c'", "boolean TRUE"},
    {"'abc' LIKE NULL || '%'", "EEvalError: unable to coerce values"},
    {"NULL LIKE '%'", "EEvalError: unable to coerce values"},
    {"'a' LIKE NULL", "EEvalError: unable to coerce values"},
};
INSTANTIATE_TEST_SUITE_P(Like, OperatorsTest, ::testing::ValuesIn(LikeCases));

// In these cases NOT treats 0 and 'abc' as false, and 'true' and 2.5 as true. In an AND or OR
// chain, every operand except the last must be a boolean, and the last operand is returned
// unchanged. IN stops at the first match, so a later 1/0 is never evaluated. COALESCE and NVL
// likewise skip the operands after the first non-null one.
const TEvalCase LogicCases[] = {
    {"NOT TRUE", "boolean FALSE"},
    {"NOT 0", "boolean TRUE"},
    {"NOT 'abc'", "boolean TRUE"},
    {"NOT 'true'", "boolean FALSE"},
    {"NOT NOT 2.5", "boolean TRUE"},
    {"NOT NULL", "EEvalError: unable to coerce values"},
    {"NULL IS NULL", "boolean TRUE"},
    {"1 IS NOT NULL", "boolean TRUE"},
    {"n IS NULL", "boolean TRUE"},
    {"i IS NULL", "boolean FALSE"},
    {"(1 / 0) IS NULL", "EDivByZero: Division by zero"},
    // The last operand of a chain is the chain's value, whatever its kind.
    {"TRUE AND 5", "integer 5"},
    {"TRUE AND TRUE AND 'x'", "string x"},
    {"FALSE AND (1/0 = 1)", "boolean FALSE"},
    {"TRUE OR 'x'", "boolean TRUE"},
    {"FALSE OR NULL", "null"},
    {"NULL AND FALSE", "EEvalError: unable to coerce values"},
    {"NULL OR TRUE", "EEvalError: unable to coerce values"},
    {"1 AND TRUE", "EEvalError: unable to coerce values"},
    {"'TRUE' OR TRUE", "EEvalError: unable to coerce values"},
    {"FALSE OR FALSE OR TRUE", "boolean TRUE"},
    {"TRUE AND FALSE OR TRUE", "boolean TRUE"},
    {"(TRUE OR 1/0 = 1) AND (FALSE OR 2 > 1)", "boolean TRUE"},
    {"(FALSE OR FALSE) OR 3", "integer 3"},
    {"(TRUE AND TRUE) AND 4", "integer 4"},
    // IN and NOT IN compare with equality; a null equals nothing.
    {"1 IN (2, '1')", "boolean TRUE"},
    {"1 IN ()", "boolean FALSE"},
    {"1 NOT IN ()", "boolean TRUE"},
    {"1 IN () OR TRUE", "boolean TRUE"},
    {"NULL IN (NULL)", "boolean FALSE"},
    {"NULL NOT IN (1)", "boolean TRUE"},
    {"n NOT IN (n)", "boolean TRUE"},
    {"2 IN (1, 2, 1/0)", "boolean TRUE"},
    {"3 IN (1, 2, 1/0)", "EDivByZero: Division by zero"},
    {"2 NOT IN (1, 2, 1/0)", "boolean FALSE"},
    {"'abc' IN ('ABC', s)", "boolean TRUE"},
    {"i + 1 IN (8)", "boolean TRUE"},
    {"(1 IN (1)) IN (TRUE)", "boolean TRUE"},
    {"2 IN (1 + 1) AND 3 IN (1, 2)", "boolean FALSE"},
    {"5 IN (1, 2) OR 5 IN (5)", "boolean TRUE"},
    {"5 IN (FALSE OR TRUE, 5)", "boolean TRUE"},
    {"COALESCE(NULL, NULL)", "null"},
    {"COALESCE(NULL, 2, 1/0)", "integer 2"},
    {"COALESCE(n, s)", "string abc"},
    {"COALESCE(1)", "integer 1"},
    {"NVL(NULL, 'x')", "string x"},
    {"NVL(NULL, NULL)", "null"},
    {"NVL(FALSE, 1/0)", "boolean FALSE"},
    {"COALESCE(NULL, NULL IN (1), 1) IN (FALSE)", "boolean TRUE"},
};
INSTANTIATE_TEST_SUITE_P(Logic, OperatorsTest, ::testing::ValuesIn(LogicCases));

// E.Reads counts how often each identifier is fetched, which shows whether a skipped operand was
// evaluated. In "2 IN (i, 1, i)" nothing matches, so both i are read, giving 2. In "(FALSE OR i =
// 7) AND i = 7" the OR has to read i, and its TRUE then requires the AND's right side as well.
TEST_F(OperatorsTest, ShortCircuitsReadNoSkippedValue) {
  struct TCase {
    const char* Text;
    const char* Expected;
    // The number of times identifier i is expected to be read for this text.
    int IReads;
  } Cases[] = {
      {"FALSE AND i = 1", "boolean FALSE", 0},
      {"TRUE OR i = 1", "boolean TRUE", 0},
      {"NVL(1, i)", "integer 1", 0},
      {"COALESCE(n, 2, i)", "integer 2", 0},
      {"2 IN (1, 2, i)", "boolean TRUE", 0},
      {"2 IN (i, 1, i)", "boolean FALSE", 2},
      {"(FALSE OR i = 7) AND i = 7", "boolean TRUE", 2},
  };
  for (const TCase& C : Cases) {
    // The counts are cleared before each case; otherwise they would add up across cases and every
    // count after the first would be off.
    E.Reads.clear();
    EXPECT_EQ(test::Run(E, C.Text), C.Expected) << C.Text;
    EXPECT_EQ(E.Reads["i"], C.IReads) << C.Text;
  }
}

// The plain backtracking match of the pattern rules, to check the fast one against.
bool Backtrack(const char* T, const char* P) {
  // Walks text and pattern in step until either one runs out. A % run is handled by recursing on
  // each possible rest of the text.
  while (*T && *P) {
    // Consecutive % signs behave like one, so the whole run is skipped before any matching is
    // tried.
    if (*P == '%') {
      while (*P == '%') ++P;
      // A pattern that ends in % matches whatever text remains, including none.
      if (!*P) return true;
      // Tries the rest of the pattern at each later start in the text. The empty rest is never
      // tried, because the pattern now begins with a character that needs one. The number of
      // attempts grows exponentially with the number of % runs, so this version is only used on
      // short words.
      for (; *T; ++T)
        if (Backtrack(T, P)) return true;
      return false;
    }
    // _ accepts any one character; any other pattern character must equal the text character
    // exactly.
    if (*P != '_' && *P != *T) return false;
    ++T;
    ++P;
  }
  // Text is left over but the pattern is used up, so there is no match.
  if (*T) return false;
  while (*P == '%') ++P;
  // Once the text is used up, only % signs may remain: 'ab' matches 'ab%%' but not 'ab_'.
  return !*P;
}

// Every word over Alphabet of at most MaxLength characters, the empty one first.
std::vector<std::string> Words(const std::string& Alphabet, size_t MaxLength) {
  // Round L appends each alphabet character to every word of length L-1, so word counts go 1, k,
  // k^2, and so on. For "ab" with 2 the result is "", a, b, aa, ab, ba, bb.
  std::vector<std::string> Result{""};
  for (size_t Begin = 0, Length = 1; Length <= MaxLength; ++Length) {
    // End is taken before the round's pushes, so words added in this round are only extended in
    // the next round.
    const size_t End = Result.size();
    for (size_t I = Begin; I < End; ++I)
      for (char C : Alphabet) Result.push_back(Result[I] + C);
    Begin = End;
  }
  return Result;
}

// 127 texts times 1365 patterns gives 173355 pairs. LikeMatch takes a pointer and a length, while
// Backtrack takes a text ended by NUL.
TEST(LikeMatchTest, AgreesWithBacktrackingOnEveryShortTextAndPattern) {
  // Every text over {a, b} up to 6 characters against every pattern over {a, b, %, _} up to 5.
  int Mismatches = 0;
  for (const std::string& T : Words("ab", 6))
    for (const std::string& P : Words("ab%_", 5))
      if (LikeMatch(T.data(), T.size(), P.data(), P.size()) != Backtrack(T.c_str(), P.c_str())) {
        ADD_FAILURE() << "'" << T << "' LIKE '" << P << "'";
        // The test stops after eleven mismatches so that one bug cannot flood the output.
        if (++Mismatches > 10) return;
      }
}

// The texts use "abA", so an uppercase A meets a pattern 'a' and the case-sensitive rule is
// exercised. The reference result is LikeMatch, which the previous test already checks.
TEST(LikePatternTest, AgreesWithLikeMatchOnEveryShortTextAndPattern) {
  // One pattern object taken apart again for each pattern, as a stack's is when the pattern of
  // its LIKE changes; every form occurs: plain, "%" at either end or both, only "%", "_".
  TLikePattern Like;
  int Mismatches = 0, Matches = 0;
  const std::vector<std::string> Texts = Words("abA", 5);
  for (const std::string& P : Words("ab%_", 5)) {
    Like.Assign(P.c_str());
    // Holds must accept exactly the text that was just assigned; a stack would presumably rely on
    // this to decide whether to assign again.
    ASSERT_TRUE(Like.Holds(P.c_str())) << P;
    for (const std::string& T : Texts) {
      const bool Expected = LikeMatch(T.data(), T.size(), P.data(), P.size());
      // Counting the expected matches lets the test fail if it passes only because every answer is
      // false.
      Matches += Expected;
      if (Like.Matches(T.c_str()) != Expected) {
        ADD_FAILURE() << "'" << T << "' LIKE '" << P << "'";
        if (++Mismatches > 10) return;
      }
    }
  }
  EXPECT_GT(Matches, 0);
}

// A fresh object holds the empty pattern. Holds compares characters, not meaning, so "%ab%%" is
// refused even though it matches the same texts as "%ab%".
TEST(LikePatternTest, HoldsOnlyTheSameCharacters) {
  TLikePattern Like;
  EXPECT_TRUE(Like.Holds(""));
  Like.Assign("%ab%");
  EXPECT_TRUE(Like.Holds("%ab%"));
  EXPECT_FALSE(Like.Holds("%ab"));
  EXPECT_FALSE(Like.Holds("%ab%%"));
  EXPECT_FALSE(Like.Holds(""));
}

// Ten % runs, each followed by a, and then b: a backtracker tries about C(40,10), roughly 847
// million, placements of the a's across forty characters before it gives up.
TEST(LikeMatchTest, AnswersTheBacktrackingWorstCaseWithoutBlowingUp) {
  std::string Text(40, 'a');
  const char* Pattern = "%a%a%a%a%a%a%a%a%a%a%b";
  EXPECT_FALSE(LikeMatch(Text.data(), Text.size(), Pattern, std::strlen(Pattern)));
  // With b as the last character, the forty characters hold ten a's followed by the b, so the
  // pattern now matches.
  Text.back() = 'b';
  EXPECT_TRUE(LikeMatch(Text.data(), Text.size(), Pattern, std::strlen(Pattern)));
}

}  // namespace
}  // namespace vellum
