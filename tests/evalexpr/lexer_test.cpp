// The lexer: token kinds and texts, keywords and compound keywords, names, parameters, numbers
// with both decimal separators, and every lexical error.
#include <gtest/gtest.h>

#include <string>

#include "evalexpr/evalerrors.h"
#include "evalexpr/lexer.h"
#include "evaltest.h"

namespace vellum {
namespace {

struct TLexCase {
  const char* Text;
  const char* Tokens;  // "ordinal:text" per token up to tkEnd, or the error
  char Separator = '.';
};

void PrintTo(const TLexCase& Case, std::ostream* Os) {
  *Os << Case.Text;
}

class LexerTest : public ::testing::TestWithParam<TLexCase> {
 protected:
  static std::string Tokens(const char* Text, char Separator) {
    TExpressionLexer Lexer(Text, Separator);
    std::string Out;
    try {
      for (int I = 0; I < 50; ++I) {
        Lexer.NextToken();
        if (Lexer.TokenKind() == tkEnd) return Out;
        if (!Out.empty()) Out += " ";
        Out += std::to_string(Lexer.TokenKind()) + ":" + Lexer.TokenText();
        if (Lexer.TokenKind() == tkFunction) Out += std::string("=") + Lexer.FunctionRow()->Name;
      }
      return Out + " ...";
    } catch (const EParseError& E) {
      return Out + (Out.empty() ? "" : " ") + "EParseError: " + E.what();
    }
  }
};

TEST_P(LexerTest, Reads) {
  EXPECT_EQ(Tokens(GetParam().Text, GetParam().Separator), GetParam().Tokens);
}

const TLexCase LexCases[] = {
    {"", ""},
    {" \t\r\n\x01 ", ""},
    // Operators and punctuation; two-character operators keep the first character as text.
    {"% ( ) * + , - / ?", "35:% 27:( 28:) 33:* 31:+ 29:, 30:- 34:/ 3:?"},
    {"= <> < > <= >= =~ ||", "8:= 9:< 10:< 11:> 12:< 13:> 14:= 32:|"},
    {"a<>b", "1:a 9:< 1:b"},
    {"|", "EParseError: expecting \"|\""},
    {"a | b", "EParseError: expecting \"|\""},
    {"12.", "5:12 EParseError: invalid character encountered: ."},
    {"a & b", "EParseError: invalid character encountered: &"},
    {"[x]", "EParseError: invalid character encountered: ["},
    {"\xe9", "EParseError: invalid character encountered: \xe9"},
    // Keywords and compound keywords, in any case.
    {"and Or NOT between IN null True FALSE like",
     "15:and 16:Or 17:NOT 23:between 36:IN 26:null 24:True 25:FALSE 38:like"},
    {"x NOT IN (1)", "1:x 37:NOT 27:( 5:1 28:)"},
    {"not in", "37:not"},
    {"x IS NULL", "1:x 21:IS"},
    {"x is not null", "1:x 22:is"},
    // x looks ahead for "(", reading IS, which looks ahead in turn.
    {"x IS NOT 5", "EParseError: invalid \"IS\" expression"},
    {"IS = 1", "1:IS 8:= 5:1"},
    {"IS.a", "EParseError: invalid character encountered: ."},  // IS looks ahead first
    {"COALESCE nvl", "39:COALESCE 40:nvl"},
    // Functions by name, regardless of case; no dotted part after them.
    {"upper(Name)", "41:upper=UPPER 27:( 1:Name 28:)"},
    {"Current_Date", "41:Current_Date=CURRENT_DATE"},
    {"foo(1)", "EParseError: unknown function: foo"},
    {"foo (1)", "EParseError: unknown function: foo"},
    {"a.b(1)", "EParseError: unknown function: a.b"},
    {"\"upper\"(x)", "1:upper 27:( 1:x 28:)"},
    // Names.
    {"abc\"d", "1:abc\"d"},
    {"$x", "EParseError: invalid character encountered: $"},
    {"a$1 _b", "1:a$1 1:_b"},
    {"\"my field\"", "1:my field"},
    {"\"say \"\"hi\"\"\"", "1:say \"hi\""},
    {"\"open", "1:open"},
    {"\"AND\"", "1:AND"},
    {"a.b", "2:a.b"},
    {"a.\"b c\".d", "2:a.b c.d"},
    {"\"a\".b", "2:a.b"},
    {"a.", "EParseError: expecting an identifier"},
    {"a.1", "EParseError: expecting an identifier"},
    // Strings.
    {"'it''s'", "6:it's"},
    {"''", "6:"},
    {"'open", "6:open"},
    {"'a' 'b'", "6:a 6:b"},
    // Parameters.
    {":p", "4:p"},
    {":\"p 1\"", "4:p 1"},
    {":and :upper", "4:and 4:upper"},
    {":a.b", "4:a EParseError: invalid character encountered: ."},
    {":1", "EParseError: expecting parameter name"},
    {": p", "EParseError: expecting parameter name"},
    // Numbers.
    {"12345678", "5:12345678"},
    {"1.5 1e5 1E+5 2.5e-3", "7:1.5 7:1e5 7:1E+5 7:2.5e-3"},
    {"1ex", "7:1 1:ex"},
    {"1e+", "7:1e+"},
    {"1.5.2", "7:1.5 EParseError: invalid character encountered: ."},
    {"1,5", "5:1 29:, 5:5"},
    {"1,5", "7:1,5", ','},
    {"1.5", "7:1,5", ','},
    {"MAX(1,2)", "41:MAX=MAX 27:( 7:1,2 28:)", ','},
    {"MAX(1, 2)", "41:MAX=MAX 27:( 5:1 29:, 5:2 28:)", ','},
    {"12,", "5:12 29:,", ','},
    // The look-ahead of NOT raises the error of the token it reads.
    {"NOT ^", "EParseError: invalid character encountered: ^"},
};
INSTANTIATE_TEST_SUITE_P(Tokens, LexerTest, ::testing::ValuesIn(LexCases));

TEST(LexerPeekTest, ConsumesOnlyAMatchAndKeepsTheCurrentToken) {
  TExpressionLexer Lexer("a , b");
  Lexer.NextToken();
  EXPECT_FALSE(Lexer.Peek(tkLParen));
  EXPECT_EQ(Lexer.TokenKind(), tkIdent);
  EXPECT_EQ(Lexer.TokenText(), "a");
  EXPECT_TRUE(Lexer.Peek(tkComma));
  EXPECT_EQ(Lexer.TokenText(), "a");
  Lexer.NextToken();
  EXPECT_EQ(Lexer.TokenText(), "b");
  // At the end the text of the last token stays.
  Lexer.NextToken();
  EXPECT_EQ(Lexer.TokenKind(), tkEnd);
  EXPECT_EQ(Lexer.TokenText(), "b");
}

TEST(LexerPeekTest, APeekedFunctionNameSetsTheFunctionRow) {
  TExpressionLexer Lexer("x lower");
  Lexer.NextToken();
  EXPECT_FALSE(Lexer.Peek(tkLParen));
  ASSERT_NE(Lexer.FunctionRow(), nullptr);
  EXPECT_STREQ(Lexer.FunctionRow()->Name, "LOWER");
}

TEST(LexerPeekTest, LongChainsOfLookAheadsAreRefusedNotOverflowed) {
  // Every name peeks at the next, which peeks in turn: a chain this long is refused.
  std::string Names;
  for (int I = 0; I < 5000; ++I) Names += "n ";
  TExpressionLexer Lexer(Names.c_str());
  EXPECT_THROW(Lexer.NextToken(), EParseError);
  std::string Nots;
  for (int I = 0; I < 5000; ++I) Nots += "NOT ";
  TExpressionLexer NotLexer(Nots.c_str());
  EXPECT_THROW(NotLexer.NextToken(), EParseError);
  // A chain within the limit reads normally.
  std::string Short;
  for (int I = 0; I < 200; ++I) Short += "n ";
  TExpressionLexer ShortLexer(Short.c_str());
  ShortLexer.NextToken();
  EXPECT_EQ(ShortLexer.TokenKind(), tkIdent);
}

TEST(LexerPeekTest, RepeatedLookAheadsReadEachPositionOnce) {
  // Regression: each IS looks ahead twice and the token it reads may be another IS, which
  // took time exponential in their number.
  std::string Text;
  for (int I = 0; I < 200; ++I) Text += "IS ";
  TExpressionLexer Lexer(Text.c_str());
  Lexer.NextToken();
  EXPECT_EQ(Lexer.TokenKind(), tkIdent);
  int Tokens = 1;
  while (Lexer.NextToken(), Lexer.TokenKind() != tkEnd) ++Tokens;
  EXPECT_EQ(Tokens, 200);
}

}  // namespace
}  // namespace vellum
