/*
 * Turns a zero-terminated expression text into tokens on demand. NextToken skips blanks, then
 * dispatches on the first byte to one reader, which advances FPos and sets the current token's
 * kind and text. A name is checked against the keywords first and then against the function table,
 * whose matching row is kept in FFunctionRow. The compound keywords NOT IN, IS NULL and IS NOT
 * NULL, and the refusal of unknown functions, rely on Peek. Peek reads the following token,
 * consumes it only when its kind matches, and caches what each position reads in FPeeked.
 */
#include "evalexpr/lexer.h"

#include "evalexpr/evalerrors.h"
#include "rtl/finally.h"

namespace vellum {

namespace {

// Bytes 1 to 32 are skipped; zero stays out so the skip stops at the end of the text.
bool IsBlank(char C) {
  unsigned char U = static_cast<unsigned char>(C);
  return U >= 1 && U <= 32;
}
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
bool IsLetter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
// After the first letter a plain name also takes digits, '$' and the double quote, so a"b reads as
// one name.
bool IsNameChar(char C) {
  return IsLetter(C) || IsDigit(C) || C == '"' || C == '$';
}

std::string AsciiUpper(const std::string& Text) {
  std::string Upper = Text;
  // Only ASCII letters change, so keywords match in any ASCII case while other bytes stay as they
  // are.
  for (char& C : Upper)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return Upper;
}

}  // namespace

TExpressionLexer::TExpressionLexer(const char* Text, char DecimalSeparator)
    : FDecimalSeparator(DecimalSeparator), FPos(Text), FTokenStart(Text) {}

void TExpressionLexer::NextToken() {
  while (IsBlank(*FPos)) ++FPos;
  FTokenStart = FPos;
  char C = *FPos;
  if (C == '\0')
    FTokenKind = tkEnd;
  else if (C == '"' || IsLetter(C))
    ReadName();
  else if (C == '\'')
    ReadString();
  else if (IsDigit(C))
    ReadNumber();
  else if (C == ':')
    ReadNamedParam();
  else
    ReadOperator();
}

bool TExpressionLexer::Peek(TTokenKind Kind) {
  ++FPeekDepth;
  // The guard lowers the depth on every exit, a throw included.
  TFinally Leave([this] { --FPeekDepth; });
  if (FPeekDepth > MaxPeekDepth)
    throw EParseError("expression nested too deeply: more than 256 names or keywords in a row");
  const char* Start = FPos;
  auto Known = FPeeked.find(Start);
  if (Known == FPeeked.end()) {
    TTokenKind SavedKind = FTokenKind;
    std::string SavedText = FTokenText;
    const TFuncDef* SavedRow = FFunctionRow;
    const char* SavedStart = FTokenStart;
    // NextToken overwrites the current token; its kind, text and start are saved around it and put
    // back afterwards.
    NextToken();
    FTokenStart = SavedStart;
    // The row is recorded only when the read changed it and is reapplied on a later hit, so a
    // cached peek leaves FFunctionRow as the first read did.
    Known = FPeeked
                .emplace(Start, TPeeked{FTokenKind, FPos,
                                        FFunctionRow != SavedRow ? FFunctionRow : nullptr})
                .first;
    FTokenKind = SavedKind;
    FTokenText = std::move(SavedText);
  } else if (Known->second.Row) {
    FFunctionRow = Known->second.Row;
  }
  bool Match = Known->second.Kind == Kind;
  // A match consumes the peeked token; otherwise FPos returns to where the peek began.
  FPos = Match ? Known->second.End : Start;
  return Match;
}

void TExpressionLexer::ReadPlainName(std::string& Into) {
  const char* Start = FPos;
  while (IsNameChar(*FPos)) ++FPos;
  Into.append(Start, FPos);
}

void TExpressionLexer::ReadQuotedName(std::string& Into) {
  ++FPos;
  while (*FPos != '\0') {
    if (*FPos == '"') {
      // A doubled quote stays in the name as one quote, so "a""b" reads as a"b; a name without its
      // closing quote runs to the end of the text.
      if (FPos[1] != '"') {
        ++FPos;
        return;
      }
      ++FPos;  // a doubled quote stands for one
    }
    Into.push_back(*FPos++);
  }
}

void TExpressionLexer::ReadDottedParts() {
  while (*FPos == '.') {
    ++FPos;
    FTokenText.push_back('.');
    // Each dot must be followed by a quoted or plain name: a."b c" gives the text a.b c with the
    // kind tkDottedIdent.
    if (*FPos == '"')
      ReadQuotedName(FTokenText);
    else if (IsLetter(*FPos))
      ReadPlainName(FTokenText);
    else
      throw EParseError("expecting an identifier");
    FTokenKind = tkDottedIdent;
  }
}

void TExpressionLexer::ReadName() {
  FTokenText.clear();
  if (*FPos == '"') {
    ReadQuotedName(FTokenText);
    FTokenKind = tkIdent;
    ReadDottedParts();
    return;
  }
  ReadPlainName(FTokenText);
  // Keywords are compared on an upper-case copy; the token text keeps the case as written.
  const std::string Upper = AsciiUpper(FTokenText);
  if (Upper == "AND") {
    FTokenKind = tkAnd;
  } else if (Upper == "OR") {
    FTokenKind = tkOr;
  } else if (Upper == "NOT") {
    // NOT IN becomes one token by consuming the IN; a NOT followed by anything else leaves that
    // token for the next read.
    FTokenKind = Peek(tkIn) ? tkNotIn : tkNot;
  } else if (Upper == "BETWEEN") {
    FTokenKind = tkBetween;
  } else if (Upper == "IN") {
    FTokenKind = tkIn;
  } else if (Upper == "NULL") {
    FTokenKind = tkNull;
  } else if (Upper == "TRUE") {
    FTokenKind = tkTrue;
  } else if (Upper == "FALSE") {
    FTokenKind = tkFalse;
  } else if (Upper == "LIKE") {
    FTokenKind = tkLike;
  } else if (Upper == "IS") {
    // IS followed by NULL or NOT NULL becomes one operator; IS NOT followed by anything else
    // throws, and an IS followed by neither stays a plain name.
    if (Peek(tkNull)) {
      FTokenKind = tkIsNull;
    } else if (Peek(tkNot)) {
      if (!Peek(tkNull)) throw EParseError("invalid \"IS\" expression");
      FTokenKind = tkIsNotNull;
    } else {
      FTokenKind = tkIdent;
      ReadDottedParts();
    }
  } else if (Upper == "COALESCE") {
    FTokenKind = tkCoalesce;
  } else if (Upper == "NVL") {
    FTokenKind = tkNvl;
  } else if (const TFuncDef* Row = FindFunction(Upper)) {
    FTokenKind = tkFunction;
    FFunctionRow = Row;
  } else {
    FTokenKind = tkIdent;
    ReadDottedParts();
    // A name that is not in the table but is followed by an opening parenthesis is refused here
    // instead of being read as an identifier.
    if (Peek(tkLParen)) throw EParseError("unknown function: " + FTokenText);
  }
}

void TExpressionLexer::ReadString() {
  ++FPos;
  FTokenText.clear();
  while (*FPos != '\0') {
    if (*FPos == '\'') {
      // 'it''s' reads as it's; a string missing its closing quote ends with the text.
      if (FPos[1] != '\'') {
        ++FPos;
        break;
      }
      ++FPos;  // a doubled quote stands for one
    }
    FTokenText.push_back(*FPos++);
  }
  FTokenKind = tkString;
}

void TExpressionLexer::ReadNumber() {
  const char* Start = FPos;
  while (IsDigit(*FPos)) ++FPos;
  char C = *FPos;
  bool IsSeparator = C == '.' || C == FDecimalSeparator;
  if (!IsSeparator && C != 'E' && C != 'e') {
    FTokenKind = tkInteger;
    FTokenText.assign(Start, FPos);
    return;
  }
  if (IsSeparator) {
    if (!IsDigit(FPos[1])) {
      // "12." is the integer 12; the separator is left for the next token.
      FTokenKind = tkInteger;
      FTokenText.assign(Start, FPos);
      return;
    }
    ++FPos;
    while (IsDigit(*FPos)) ++FPos;
  }
  // The exponent is taken only when its letter is followed by a sign or a digit, so 1.5e+3 and 2e5
  // are read whole.
  if ((*FPos == 'E' || *FPos == 'e') && (FPos[1] == '+' || FPos[1] == '-' || IsDigit(FPos[1]))) {
    FPos += 2;
    while (IsDigit(*FPos)) ++FPos;
  }
  FTokenKind = tkFloat;
  FTokenText.assign(Start, FPos);
  // The token text is given the locale's separator, so with ',' the text 1.5 becomes 1,5; the
  // token holds at most one separator.
  if (FDecimalSeparator != '.') {
    size_t Dot = FTokenText.find('.');
    if (Dot != std::string::npos) FTokenText[Dot] = FDecimalSeparator;
  }
}

void TExpressionLexer::ReadNamedParam() {
  ++FPos;
  FTokenText.clear();
  // The colon is not part of the text: :id gives id.
  if (*FPos == '"')
    ReadQuotedName(FTokenText);
  else if (IsLetter(*FPos))
    ReadPlainName(FTokenText);
  else
    throw EParseError("expecting parameter name");
  FTokenKind = tkNamedParam;
}

void TExpressionLexer::ReadOperator() {
  char C = *FPos++;
  char Next = *FPos;
  // The text holds only the first character, also for two-character operators such as <= or ||.
  FTokenText.assign(1, C);
  switch (C) {
    case '%':
      FTokenKind = tkMod;
      break;
    case '(':
      FTokenKind = tkLParen;
      break;
    case ')':
      FTokenKind = tkRParen;
      break;
    case '*':
      FTokenKind = tkMul;
      break;
    case '+':
      FTokenKind = tkPlus;
      break;
    case ',':
      FTokenKind = tkComma;
      break;
    case '-':
      FTokenKind = tkMinus;
      break;
    case '/':
      FTokenKind = tkDiv;
      break;
    case '?':
      FTokenKind = tkUnnamedParam;
      break;
    case '<':
      if (Next == '=') {
        FTokenKind = tkLe;
        ++FPos;
      } else if (Next == '>') {
        FTokenKind = tkNe;
        ++FPos;
      } else {
        FTokenKind = tkLt;
      }
      break;
    case '=':
      if (Next == '~') {
        FTokenKind = tkTextEq;
        ++FPos;
      } else {
        FTokenKind = tkEq;
      }
      break;
    case '>':
      if (Next == '=') {
        FTokenKind = tkGe;
        ++FPos;
      } else {
        FTokenKind = tkGt;
      }
      break;
    case '|':
      if (Next != '|') throw EParseError("expecting \"|\"");
      FTokenKind = tkConcat;
      ++FPos;
      break;
    default:
      throw EParseError(std::string("invalid character encountered: ") + C);
  }
}

}  // namespace vellum
