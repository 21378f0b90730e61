// The parser and code generator: the emitted programs (through the disassembler), the null-test
// rewrite, COALESCE and NVL jumps, jump threading, literal widths, every parse error, and the
// limits that keep any text within the program's operands and the parser's storage.
#include <gtest/gtest.h>

#include <string>

#include "evalexpr/disasm.h"
#include "evalexpr/evalerrors.h"
#include "evalexpr/parser.h"
#include "evaltest.h"
#include "rtl/convert.h"

namespace vellum {
namespace {

using test::TEvalCase;

// The identifiers get indexes 0 to 5 in list order, so a=0, b=1, c=2, f=3, x=4 and "my field"=5 in
// the listings. Named parameters are indexed in order: p=0, q=1.
class ParserTest : public ::testing::TestWithParam<TEvalCase> {
 protected:
  ParserTest() {
    for (const char* Name : {"a", "b", "c", "f", "x", "my field"}) E.SetIdent(Name, Variant(1));
    E.Params.emplace_back("p", Variant(2));
    E.Params.emplace_back("q", Variant::Null());
  }
  test::TTestExpression E;
};

// The listing has one line per instruction, "index opcode operand", where jump targets are an
// index or end. A parse error appears in place of the listing.
TEST_P(ParserTest, Emits) {
  EXPECT_EQ(test::Listing(E, GetParam().Text), GetParam().Expected);
}

// Operands come before their operator, * binds tighter than +, and - groups to the left. A minus
// directly in front of a numeric literal is folded into the literal, as in 2*-3 pushing -3. The
// literal is read before the sign is applied, so -2147483648 becomes 64-bit even though it fits in
// 32 bits. Each ? gets the next index, while each :p reuses index 0.
const TEvalCase ProgramCases[] = {
    {"1 + 2 * 3", "0 opPushInteger 1\n1 opPushInteger 2\n2 opPushInteger 3\n3 opMul\n4 opAdd\n"},
    {"(1 + 2) * 3", "0 opPushInteger 1\n1 opPushInteger 2\n2 opAdd\n3 opPushInteger 3\n4 opMul\n"},
    {"1 - 2 - 3", "0 opPushInteger 1\n1 opPushInteger 2\n2 opSub\n3 opPushInteger 3\n4 opSub\n"},
    {"'a' || \"my field\" % 2",
     "0 opPushString 'a'\n1 opPushIdent 5\n2 opPushInteger 2\n3 opMod\n4 opConcat\n"},
    {"2*-3", "0 opPushInteger 2\n1 opPushInteger -3\n2 opMul\n"},
    {"a - -1", "0 opPushIdent 0\n1 opPushInteger -1\n2 opSub\n"},
    {"-2.5e1", "0 opPushFloat -25\n"},
    {"12345678", "0 opPushInteger 12345678\n"},
    {"123456789", "0 opPushInteger 123456789\n"},
    {"2147483647", "0 opPushInteger 2147483647\n"},
    {"2147483648", "0 opPushInt64 2147483648\n"},
    {"-2147483647", "0 opPushInteger -2147483647\n"},
    {"-2147483648", "0 opPushInt64 -2147483648\n"},
    {"00000000042", "0 opPushInteger 42\n"},
    {"-12345678", "0 opPushInteger -12345678\n"},
    {"-99999999", "0 opPushInteger -99999999\n"},
    {"1e5", "0 opPushFloat 1e+05\n"},
    {"1ex", "0 opPushFloat 1\n"},  // the real 1, then the identifier ex, not compiled
    {"TRUE <> FALSE", "0 opPushTrue\n1 opPushFalse\n2 opNe\n"},
    {"NULL", "0 opPushNull\n"},
    {"'it''s'", "0 opPushString 'it''s'\n"},
    {"a =~ b", "0 opPushIdent 0\n1 opPushIdent 1\n2 opTextEq\n"},
    {"a LIKE 'x%'", "0 opPushIdent 0\n1 opPushString 'x%'\n2 opLike\n"},
    {"x BETWEEN 1 AND 2", "0 opPushIdent 4\n1 opPushInteger 1\n2 opPushInteger 2\n3 opBetween\n"},
    {"NOT NOT a", "0 opPushIdent 0\n1 opNot\n2 opNot\n"},
    // A further NOT after a complete NOT-term compiles another term above the first.
    {"NOT a NOT b", "0 opPushIdent 0\n1 opNot\n2 opPushIdent 1\n3 opNot\n"},
    {"? + ? + :p + :p",
     "0 opPushUnnamedParam 0\n1 opPushUnnamedParam 1\n2 opAdd\n3 opPushParam 0\n4 opAdd\n"
     "5 opPushParam 0\n6 opAdd\n"},
    {"UPPER(SUBSTR(a, 1, 2))",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opPushInteger 2\n3 SUBSTR\n4 UPPER\n"},
    {"CURRENT_DATE > a", "0 CURRENT_DATE\n1 opPushIdent 0\n2 opGt\n"},
    {"NOW()", "0 CURRENT_TIMESTAMP\n"},  // one handler serves both names
    // Compilation stops after one complete expression; a comparison takes one operator.
    {"a = 1 xyz", "0 opPushIdent 0\n1 opPushInteger 1\n2 opEq\n"},
    {"a = b = c", "0 opPushIdent 0\n1 opPushIdent 1\n2 opEq\n"},
};
INSTANTIATE_TEST_SUITE_P(Programs, ParserTest, ::testing::ValuesIn(ProgramCases));

// IS NULL on a bare identifier or named parameter, even in parentheses, fuses into one opcode with
// the index as operand (f is 3, q is 1). Any other operand pushes its value and then tests it.
// COALESCE's jump lands on opIsNull itself.
const TEvalCase NullTestCases[] = {
    {"f IS NULL", "0 opIdentIsNull 3\n"},
    {"f IS NOT NULL", "0 opIdentIsNotNull 3\n"},
    {":q IS NULL", "0 opParamIsNull 1\n"},
    {":q IS NOT NULL", "0 opParamIsNotNull 1\n"},
    {"? IS NULL", "0 opPushUnnamedParam 0\n1 opIsNull\n"},
    {"(f) IS NULL", "0 opIdentIsNull 3\n"},
    {"f + 1 IS NULL", "0 opPushIdent 3\n1 opPushInteger 1\n2 opAdd\n3 opIsNull\n"},
    {"COALESCE(a, f) IS NULL",
     "0 opPushIdent 0\n1 opJumpIfNotNull -> 3\n2 opPushIdent 3\n3 opIsNull\n"},
    {"(a OR f) IS NOT NULL",
     "0 opPushIdent 0\n1 opJumpIfTrue -> 3\n2 opPushIdent 3\n3 opIsNotNull\n"},
    {"a = 1 AND f IS NULL",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opEq\n3 opJumpIfFalse -> end\n4 opIdentIsNull 3\n"},
};
INSTANTIATE_TEST_SUITE_P(NullTests, ParserTest, ::testing::ValuesIn(NullTestCases));

// Every chain operand except the last is followed by a conditional jump. A jump that lands on a
// jump of the same kind is retargeted to that jump's target. opInElement jumps when the element
// matches.
const TEvalCase JumpCases[] = {
    {"COALESCE(a, b, c)",
     "0 opPushIdent 0\n1 opJumpIfNotNull -> end\n2 opPushIdent 1\n3 opJumpIfNotNull -> end\n"
     "4 opPushIdent 2\n"},
    {"COALESCE(a)", "0 opPushIdent 0\n"},
    {"NVL(a, 1) + 1",
     "0 opPushIdent 0\n1 opJumpIfNotNull -> 3\n2 opPushInteger 1\n3 opPushInteger 1\n4 opAdd\n"},
    {"a AND b AND c",
     "0 opPushIdent 0\n1 opJumpIfFalse -> end\n2 opPushIdent 1\n3 opJumpIfFalse -> end\n"
     "4 opPushIdent 2\n"},
    // The inner OR's jump lands on the outer one and is threaded to the outer chain's end.
    {"(a OR b) OR c",
     "0 opPushIdent 0\n1 opJumpIfTrue -> end\n2 opPushIdent 1\n3 opJumpIfTrue -> end\n"
     "4 opPushIdent 2\n"},
    {"((a AND b) AND c) AND x",
     "0 opPushIdent 0\n1 opJumpIfFalse -> end\n2 opPushIdent 1\n3 opJumpIfFalse -> end\n"
     "4 opPushIdent 2\n5 opJumpIfFalse -> end\n6 opPushIdent 4\n"},
    // Unlike jumps are not threaded: a FALSE from the AND must still meet the OR.
    {"(a AND b) OR c",
     "0 opPushIdent 0\n1 opJumpIfFalse -> 3\n2 opPushIdent 1\n3 opJumpIfTrue -> end\n"
     "4 opPushIdent 2\n"},
    {"(a OR b) AND c",
     "0 opPushIdent 0\n1 opJumpIfTrue -> 3\n2 opPushIdent 1\n3 opJumpIfFalse -> end\n"
     "4 opPushIdent 2\n"},
    // An IN match leaves TRUE, so its jump goes on past a following OR.
    {"a IN (1, 2) OR b",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opInElement -> end\n3 opPushInteger 2\n"
     "4 opInElement -> end\n5 opInEnd\n6 opJumpIfTrue -> end\n7 opPushIdent 1\n"},
    {"a NOT IN (1) AND b",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opNotInElement -> end\n3 opNotInEnd\n"
     "4 opJumpIfFalse -> end\n5 opPushIdent 1\n"},
    // ... but not past a jump that a match would not take again.
    {"a IN (1) AND b",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opInElement -> 4\n3 opInEnd\n"
     "4 opJumpIfFalse -> end\n5 opPushIdent 1\n"},
    {"a NOT IN (1) OR b",
     "0 opPushIdent 0\n1 opPushInteger 1\n2 opNotInElement -> 4\n3 opNotInEnd\n"
     "4 opJumpIfTrue -> end\n5 opPushIdent 1\n"},
    // An element followed by another element is not threaded.
    {"a IN (b IN (1))",
     "0 opPushIdent 0\n1 opPushIdent 1\n2 opPushInteger 1\n3 opInElement -> 5\n4 opInEnd\n"
     "5 opInElement -> end\n6 opInEnd\n"},
    // Short circuits inside IN elements end at their element.
    {"a IN (b OR c, x)",
     "0 opPushIdent 0\n1 opPushIdent 1\n2 opJumpIfTrue -> 4\n3 opPushIdent 2\n"
     "4 opInElement -> end\n5 opPushIdent 4\n6 opInElement -> end\n7 opInEnd\n"},
    {"a IN () OR b", "0 opPushIdent 0\n1 opInEnd\n2 opJumpIfTrue -> end\n3 opPushIdent 1\n"},
    {"a NOT IN ()", "0 opPushIdent 0\n1 opNotInEnd\n"},
};
INSTANTIATE_TEST_SUITE_P(Jumps, ParserTest, ::testing::ValuesIn(JumpCases));

// A minus is accepted only directly before a numeric literal, so -x and -(1) fail. A decimal point
// needs a digit after it. A run of digits too large for 64 bits fails in conversion. IS at the
// start is read as an identifier name.
const TEvalCase ErrorCases[] = {
    {"", "EParseError: misplaced \"\""},
    {"   ", "EParseError: misplaced \"\""},
    {"a +", "EParseError: misplaced \"+\""},
    {"a.b", "EParseError: misplaced \"a.b\""},
    {"a.", "EParseError: expecting an identifier"},
    {")", "EParseError: misplaced \")\""},
    {"COALESCE()", "EParseError: misplaced \")\""},
    {"x IN (1,)", "EParseError: misplaced \")\""},
    {"-x", "EParseError: Expecting a number"},
    {"-(1)", "EParseError: Expecting a number"},
    {"nobody", "EParseError: unknown identifier: nobody"},
    {":nobody", "EParseError: unknown parameter: nobody"},
    {"x BETWEEN 1 OR 2", "EParseError: \"AND\" expected"},
    {"(a", "EParseError: \")\" expected"},
    {"SUBSTR(a, 1)", "EParseError: \",\" expected"},
    {"UPPER(a, b)", "EParseError: \")\" expected"},
    {"UPPER a", "EParseError: \"(\" expected"},
    {"x IN 1", "EParseError: \"(\" expected"},
    {"x IN (1, 2", "EParseError: \",\" expected"},
    {"COALESCE(1, 2", "EParseError: \",\" expected"},
    {"COALESCE 1", "EParseError: \"(\" expected"},
    {"NVL(1)", "EParseError: \",\" expected"},
    {"NVL(1, 2, 3)", "EParseError: \")\" expected"},
    {"a = 1 ^", "EParseError: invalid character encountered: ^"},
    {"12.", "EParseError: invalid character encountered: ."},
    {"99999999999999999999",
     "EConvertError: '99999999999999999999' не является допустимым значением целого числа"},
    {"1e+", "EConvertError: '1e+' не является допустимым значением дробного числа"},
    {"IS = 1", "EParseError: unknown identifier: IS"},
    {"a IS NOT 5", "EParseError: invalid \"IS\" expression"},
};
INSTANTIATE_TEST_SUITE_P(Errors, ParserTest, ::testing::ValuesIn(ErrorCases));

// The literal table holds one entry per occurrence, so the repeated 'one' is stored twice. Each
// push takes a handler plus a pointer operand, and each concat takes only a handler. The size
// therefore shows that the program buffer holds exactly the code that was emitted.
TEST_F(ParserTest, LiteralsLiveInTheTargetsTableAndTheProgramIsTrimmed) {
  E.SetExpression("'one' || 'two' || 'one'");
  E.Prepare();
  ASSERT_EQ(E.Literals().size(), 3u);
  EXPECT_EQ(E.Literals()[1], "two");
  EXPECT_EQ(E.ProgramSize(),
            static_cast<int32_t>(3 * (HandlerSize + sizeof(const char*)) + 2 * HandlerSize));
  EXPECT_EQ(test::Run(E), "string onetwoone");
}

TEST_F(ParserTest, ALongProgramGrowsItsBuffer) {
  std::string Text = "0";
  for (int I = 1; I <= 500; ++I) Text += " + " + std::to_string(I);
  E.SetExpression(Text);
  E.Prepare();
  EXPECT_EQ(E.ProgramSize(), static_cast<int32_t>(501 * (HandlerSize + 4) + 500 * HandlerSize));
  EXPECT_EQ(test::Run(E), "integer 125250");
}

// With ',' as the decimal separator, 1,5 reads as a single real, so MAX gets one argument and
// reports that a comma is expected. The float result is also printed with a comma. The saved
// settings are restored before the expectations are checked, so the last listing uses '.' again
// and gets two integer arguments.
TEST_F(ParserTest, TheLocaleSeparatorJoinsNumbers) {
  TFormatSettings Saved = FormatSettings();
  FormatSettings().DecimalSeparator = ',';
  std::string Got = test::Listing(E, "MAX(1,5) + 2.5");
  std::string Value = test::Run(E, "1,5 + 1");
  FormatSettings() = Saved;
  EXPECT_EQ(Got, "EParseError: \",\" expected");  // MAX received the one argument 1,5
  EXPECT_EQ(Value, "float 2,5");
  EXPECT_EQ(test::Listing(E, "MAX(1,5)"), "0 opPushInteger 1\n1 opPushInteger 5\n2 MAX\n");
}

// Texts built to overrun the one-byte operands or the fixed working storage are refused.
class ParserLimitTest : public ::testing::Test {
 protected:
  // Joins Count copies of Part with Join between them; a Count of 0 gives an empty text.
  static std::string Repeat(const std::string& Part, int Count, const std::string& Join) {
    std::string Text;
    for (int I = 0; I < Count; ++I) Text += (I ? Join : "") + Part;
    return Text;
  }
  test::TTestExpression E;
};

// 255 parentheses plus the whole expression make 256 levels, which is accepted; 256 parentheses
// make 257 levels and are refused. Function calls count as levels too. 100000 unclosed parentheses
// hit the depth limit before any missing ")" is reported.
TEST_F(ParserLimitTest, NestingDeeperThan256LevelsIsRefused) {
  // The whole expression is the first level.
  std::string Deep = std::string(255, '(') + "1" + std::string(255, ')');
  EXPECT_EQ(test::Run(E, Deep), "integer 1");
  std::string Deeper = std::string(256, '(') + "1" + std::string(256, ')');
  EXPECT_EQ(test::Run(E, Deeper),
            "EParseError: expression nested too deeply: more than 256 levels");
  EXPECT_EQ(test::Run(E, Repeat("UPPER(", 300, "") + "'x'" + std::string(300, ')')),
            "EParseError: expression nested too deeply: more than 256 levels");
  EXPECT_EQ(test::Run(E, Repeat("NOT", 240, " ") + " TRUE"), "boolean TRUE");
  EXPECT_EQ(test::Run(E, std::string(100000, '(')),
            "EParseError: expression nested too deeply: more than 256 levels");
}

// A chain of N operands emits N-1 jumps: 8193 FALSEs give 8192 jumps, which is accepted, and 8194
// give 8193, which is refused. An IN list emits one jump per element, so its limit falls at 8192
// elements. COALESCE behaves like a chain.
TEST_F(ParserLimitTest, MoreThan8192JumpsInOneChainOrListAreRefused) {
  const char* Refused = "EParseError: too many jumps in one chain or list: more than 8192";
  EXPECT_EQ(test::Run(E, Repeat("FALSE", 8193, " OR ")), "boolean FALSE");
  EXPECT_EQ(test::Run(E, Repeat("FALSE", 8194, " OR ")), Refused);
  EXPECT_EQ(test::Run(E, Repeat("TRUE", 8194, " AND ")), Refused);
  EXPECT_EQ(test::Run(E, "0 IN (" + Repeat("1", 8192, ",") + ")"), "boolean FALSE");
  EXPECT_EQ(test::Run(E, "0 IN (" + Repeat("1", 8193, ",") + ")"), Refused);
  EXPECT_EQ(test::Run(E, "COALESCE(" + Repeat("NULL", 8193, ",") + ")"), "null");
  EXPECT_EQ(test::Run(E, "COALESCE(" + Repeat("NULL", 8194, ",") + ")"), Refused);
  // Separate chains each have their own allowance.
  EXPECT_EQ(test::Run(E, "(" + Repeat("FALSE", 8000, " OR ") + ") AND (" +
                             Repeat("FALSE", 8000, " OR ") + ")"),
            "boolean FALSE");
}

// Identifier vN and parameter pN get index N, so v255 + :p255 = 255 + 255 = 510. Index 256 does
// not fit a one-byte operand, and the fused IS NULL form is checked in the same way. Unnamed
// parameters take indexes 0..255, so the 257th ? is refused.
TEST_F(ParserLimitTest, IndexesAbove255AreRefused) {
  for (int I = 0; I < 300; ++I) E.SetIdent("v" + std::to_string(I), Variant(I));
  for (int I = 0; I < 300; ++I) E.Params.emplace_back("p" + std::to_string(I), Variant(I));
  EXPECT_EQ(test::Run(E, "v255 + :p255"), "integer 510");
  EXPECT_EQ(test::Run(E, "v256"), "EParseError: identifier index above 255: v256");
  EXPECT_EQ(test::Run(E, ":p256"), "EParseError: parameter index above 255: p256");
  EXPECT_EQ(test::Run(E, "v256 IS NULL"), "EParseError: identifier index above 255: v256");
  E.SetExpression(Repeat("?", 256, " + "));
  EXPECT_NO_THROW(E.Prepare());
  EXPECT_EQ(E.UnnamedParamCount(), 256);
  EXPECT_EQ(test::Run(E, Repeat("?", 257, " + ")), "EParseError: more than 256 \"?\" parameters");
}

}  // namespace
}  // namespace vellum
