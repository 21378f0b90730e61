// The lexer of expression texts: one token at a time, with a one-token look-ahead (Peek) for
// the compound keywords and for telling an unknown function from an identifier. Lexical errors
// are EParseError, raised when the token is read, during a look-ahead too.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "evalexpr/functions.h"

namespace vellum {

// Token kinds. The parser tests some as ranges, so the ordinals are fixed; 18 to 20 are unused.
enum TTokenKind : uint8_t {
  tkEnd = 0,
  tkIdent = 1,
  tkDottedIdent = 2,
  tkUnnamedParam = 3,
  tkNamedParam = 4,
  tkInteger = 5,
  tkString = 6,
  tkFloat = 7,
  tkEq = 8,
  tkNe = 9,
  tkLt = 10,
  tkGt = 11,
  tkLe = 12,
  tkGe = 13,
  tkTextEq = 14,
  tkAnd = 15,
  tkOr = 16,
  tkNot = 17,
  tkIsNull = 21,
  tkIsNotNull = 22,
  tkBetween = 23,
  tkTrue = 24,
  tkFalse = 25,
  tkNull = 26,
  tkLParen = 27,
  tkRParen = 28,
  tkComma = 29,
  tkMinus = 30,
  tkPlus = 31,
  tkConcat = 32,
  tkMul = 33,
  tkDiv = 34,
  tkMod = 35,
  tkIn = 36,
  tkNotIn = 37,
  tkLike = 38,
  tkCoalesce = 39,
  tkNvl = 40,
  tkFunction = 41,
};

class TExpressionLexer {
 public:
  // Look-aheads nest (a name peeks at the next token, which may be a name that peeks in turn);
  // deeper chains than this are refused so that no text can exhaust the machine stack.
  static constexpr int MaxPeekDepth = 256;

  // Text must stay alive and unchanged while the lexer reads it; it ends at its first zero.
  // DecimalSeparator is the locale's, which a number may use besides ".".
  explicit TExpressionLexer(const char* Text, char DecimalSeparator = '.');

  // Reads the next token into the current token. At the end of the text the kind is tkEnd and
  // the token text stays that of the last token read.
  void NextToken();
  // Reads the following token without changing the current one; when its kind is Kind it is
  // consumed and the result is true, otherwise the scan position is restored.
  bool Peek(TTokenKind Kind);

  TTokenKind TokenKind() const noexcept { return FTokenKind; }
  // Where the current token begins in the text (the text's end for tkEnd).
  const char* TokenStart() const noexcept { return FTokenStart; }
  const std::string& TokenText() const noexcept { return FTokenText; }
  // The row of the last tkFunction token read (peeked ones included).
  const TFuncDef* FunctionRow() const noexcept { return FFunctionRow; }
  char DecimalSeparator() const noexcept { return FDecimalSeparator; }

 protected:
  const TFuncDef* FFunctionRow = nullptr;

 private:
  void ReadName();
  void ReadPlainName(std::string& Into);
  void ReadQuotedName(std::string& Into);
  void ReadDottedParts();
  void ReadString();
  void ReadNumber();
  void ReadNamedParam();
  void ReadOperator();

  // What reading a token from a position gave: a token's look-aheads make it depend on nothing
  // else. Remembered so that repeated look-aheads (IS peeks twice, and the token it peeks at
  // may be another IS) read each position once instead of exponentially often.
  struct TPeeked {
    TTokenKind Kind;
    const char* End;
    const TFuncDef* Row;  // the function row the read left, null when it left it unchanged
  };
  std::unordered_map<const char*, TPeeked> FPeeked;

  std::string FTokenText;
  TTokenKind FTokenKind = tkEnd;
  char FDecimalSeparator;
  const char* FPos;
  const char* FTokenStart;
  int FPeekDepth = 0;
};

}  // namespace vellum
