/*
 * Compiles a find pattern and a replacement into an ICU matcher and a list of replacement pieces,
 * then rewrites code-page texts with them. The constructor checks what it can once: that the
 * pattern compiles, does not match empty text, and that the replacement's groups exist. Replace
 * decodes each text into the reused UnicodeString, walks the matches and builds the result from
 * the text between them and the pieces. PreviewReplace runs it on one row and decides whether the
 * result can be taken.
 */
#include "app/textreplace.h"

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

#include "rtl/codepage.h"
#include "rtl/convert.h"

namespace vellum {

namespace {

constexpr const char* SEmptyMatch = "the pattern matches empty text";

// What went wrong in a pattern, in words; ICU's own name for the rarer faults.
std::string RegexFault(UErrorCode Status) {
  switch (Status) {
    case U_REGEX_RULE_SYNTAX:
      return "syntax error";
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
      return "unknown escape sequence";
    case U_REGEX_PROPERTY_SYNTAX:
      return "bad character property";
    case U_REGEX_MISMATCHED_PAREN:
      return "unbalanced parentheses";
    case U_REGEX_NUMBER_TOO_BIG:
      return "number too large";
    case U_REGEX_BAD_INTERVAL:
      return "bad {min,max} repetition";
    case U_REGEX_MAX_LT_MIN:
      return "{min,max} with max below min";
    case U_REGEX_INVALID_BACK_REF:
      return "back reference to a group the pattern lacks";
    case U_REGEX_LOOK_BEHIND_LIMIT:
      return "a look-behind must have a bounded length";
    case U_REGEX_MISSING_CLOSE_BRACKET:
      return "a [ without its ]";
    case U_REGEX_INVALID_RANGE:
      return "a range [x-y] with x after y";
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
      return "bad group name";
    default:
      return u_errorName(Status);
  }
}

// The place of a compile error as a character position from 1 in the whole pattern: ICU counts
// from the start of the error's line when it names one.
int32_t ErrorPosition(const std::u16string& Pattern, const UParseError& Error) {
  size_t LineStart = 0;
  for (int32_t Line = 1; Line < Error.line && LineStart < Pattern.size(); ++Line) {
    const size_t Break = Pattern.find(u'\n', LineStart);
    if (Break == std::u16string::npos) break;
    LineStart = Break + 1;
  }
  const int64_t At = static_cast<int64_t>(LineStart) + std::max<int32_t>(Error.offset, 0);
  return static_cast<int32_t>(std::min<int64_t>(At, static_cast<int64_t>(Pattern.size())) + 1);
}

icu::UnicodeString Unicode(const std::u16string& Text) {
  return icu::UnicodeString(Text.data(), static_cast<int32_t>(Text.size()));
}

std::unique_ptr<icu::RegexPattern> Compile(const std::u16string& Text, uint32_t Flags,
                                           const std::u16string& Shown) {
  UParseError Error{};
  UErrorCode Status = U_ZERO_ERROR;
  // The caller owns the compiled pattern; the error position is measured in Shown, not Text, since
  // Text may be quoted or wrapped.
  std::unique_ptr<icu::RegexPattern> Pattern(
      icu::RegexPattern::compile(Unicode(Text), Flags, Error, Status));
  if (U_FAILURE(Status))
    throw EReplaceError("The pattern does not compile: " + RegexFault(Status) + " at character " +
                        std::to_string(ErrorPosition(Shown, Error)));
  return Pattern;
}

// A plain text as a pattern that matches it and nothing else: ICU takes a backslash before any
// character that is not a letter or digit as that character itself.
std::u16string Quoted(const std::u16string& Text) {
  std::u16string Pattern;
  Pattern.reserve(Text.size() * 2);
  for (char16_t C : Text) {
    // Only ASCII punctuation and symbols are escaped and characters from 0x80 up pass as they are:
    // "a.b" becomes "a\.b".
    const bool AsciiAlnum =
        (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
    if (C < 0x80 && !AsciiAlnum) Pattern.push_back(u'\\');
    Pattern.push_back(C);
  }
  return Pattern;
}

std::string GroupText(int Group) {
  return "$" + std::to_string(Group);
}

}  // namespace

struct TTextReplace::TState {
  // One piece of the replacement: a literal text, or a capture group (0: the whole match).
  struct TPart {
    std::u16string Literal;
    int Group = -1;
  };
  std::unique_ptr<icu::RegexPattern> Pattern;
  std::unique_ptr<icu::RegexMatcher> Matcher;
  std::vector<TPart> Parts;
  icu::UnicodeString Text;  // the text being matched, decoded; reused from call to call
};

TTextReplace::TTextReplace(const TReplaceOptions& Options) : F(std::make_unique<TState>()) {
  if (Options.Find.empty()) throw EReplaceError("The text to find is empty");
  const uint32_t Flags = Options.MatchCase ? 0 : UREGEX_CASE_INSENSITIVE;
  const std::u16string Pattern = Options.Regex ? Options.Find : Quoted(Options.Find);
  // The pattern alone first: its errors are placed in what the user typed, and no wrapping can
  // make a broken pattern compile.
  std::unique_ptr<icu::RegexPattern> Alone = Compile(Pattern, Flags, Options.Find);
  int32_t Groups = 0;
  {
    UErrorCode Status = U_ZERO_ERROR;
    // A matcher on empty text gives the group count the replacement is checked against, and shows
    // whether the pattern can match nothing at all.
    std::unique_ptr<icu::RegexMatcher> Empty(Alone->matcher(icu::UnicodeString(), Status));
    if (U_FAILURE(Status)) throw EReplaceError(std::string("Cannot match: ") + u_errorName(Status));
    Groups = Empty->groupCount();
    if (Empty->find(Status) && U_SUCCESS(Status))
      throw EReplaceError(std::string("The pattern matches empty text: ") +
                          "it would insert the replacement between every two characters");
  }
  if (Options.WholeWords)
    F->Pattern = Compile(u"(?<!\\w)(?:" + Pattern + u")(?!\\w)", Flags, Options.Find);
  else
    F->Pattern = std::move(Alone);

  // The replacement's pieces, checked once instead of at every match.
  TState::TPart Literal;
  const std::u16string& R = Options.Replacement;
  for (size_t I = 0; I < R.size(); ++I) {
    // Outside regex mode, for any character but $, and for a $ that ends the replacement, the
    // character is literal.
    if (!Options.Regex || R[I] != u'$' || I + 1 == R.size()) {
      Literal.Literal.push_back(R[I]);
      continue;
    }
    const char16_t Next = R[I + 1];
    if (Next == u'$') {
      Literal.Literal.push_back(u'$');
      ++I;
    } else if (Next >= u'0' && Next <= u'9') {
      const int Group = Next - u'0';
      // $0 is always allowed; a digit above the group count is refused here instead of at every
      // match.
      if (Group > Groups)
        throw EReplaceError("The replacement names " + GroupText(Group) + ", but the pattern has " +
                            (Groups == 0
                                 ? std::string("no groups")
                                 : std::to_string(Groups) + (Groups == 1 ? " group" : " groups")));
      if (!Literal.Literal.empty()) F->Parts.push_back(std::move(Literal));
      Literal = {};
      F->Parts.push_back({{}, Group});
      ++I;
    } else {
      // A $ before any other character stays a dollar sign, and that character is read on the next
      // pass. Example: "x$1$$y" gives the pieces "x", group 1 and "$y".
      Literal.Literal.push_back(u'$');
    }
  }
  if (!Literal.Literal.empty()) F->Parts.push_back(std::move(Literal));

  UErrorCode Status = U_ZERO_ERROR;
  // The matcher is made without input; Replace resets it onto each text.
  F->Matcher.reset(F->Pattern->matcher(Status));
  if (U_FAILURE(Status)) throw EReplaceError(std::string("Cannot match: ") + u_errorName(Status));
  // A pattern that backtracks without end must not hang the editor: about a second a text.
  F->Matcher->setTimeLimit(1000, Status);
}

TTextReplace::~TTextReplace() = default;

bool TTextReplace::Replace(std::string_view Text, std::u16string& Result) {
  const TAnsiCodePage& Page = AnsiCodePage();
  const int32_t Length = static_cast<int32_t>(Text.size());
  // One UTF-16 unit per code-page byte, so match positions index Chars directly and never exceed
  // Length.
  char16_t* Buffer = F->Text.getBuffer(Length);
  for (int32_t I = 0; I < Length; ++I) Buffer[I] = Page.Wide[static_cast<uint8_t>(Text[I])];
  F->Text.releaseBuffer(Length);
  const char16_t* Chars = std::as_const(F->Text).getBuffer();

  icu::RegexMatcher& Matcher = *F->Matcher;
  Matcher.reset(F->Text);
  UErrorCode Status = U_ZERO_ERROR;
  int32_t Done = 0;
  bool Matched = false;
  while (Matcher.find(Status)) {
    const int32_t Start = Matcher.start(Status), End = Matcher.end(Status);
    if (Start == End) throw EReplaceError(SEmptyMatch);
    // Result is cleared only at the first match, so when nothing matches it is left as the caller
    // passed it.
    if (!Matched) Result.clear();
    Matched = true;
    Result.append(Chars + Done, static_cast<size_t>(Start - Done));
    for (const TState::TPart& Part : F->Parts) {
      if (Part.Group < 0) {
        Result += Part.Literal;
        continue;
      }
      const int32_t From = Matcher.start(Part.Group, Status), To = Matcher.end(Part.Group, Status);
      // A group that took no part in the match has start -1 and adds nothing.
      if (From >= 0) Result.append(Chars + From, static_cast<size_t>(To - From));
    }
    Done = End;
  }
  // ICU ends find with these statuses when the time limit or its stack runs out; they get a
  // message the user can act on.
  if (Status == U_REGEX_TIME_OUT || Status == U_REGEX_STACK_OVERFLOW)
    throw EReplaceError("The pattern takes too long on a message: simplify it");
  if (U_FAILURE(Status)) throw EReplaceError(std::string("Cannot match: ") + u_errorName(Status));
  if (!Matched) return false;
  // The text after the last match completes the result.
  Result.append(Chars + Done, static_cast<size_t>(Length - Done));
  return true;
}

void PreviewReplace(TTextReplace& Replacer, int32_t RowId, int32_t ID, std::string_view Text,
                    size_t MaxLength, TReplacePreview& Preview) {
  // The buffer lives on from row to row on the same thread.
  thread_local std::u16string Wide;
  if (!Replacer.Replace(Text, Wide)) return;
  TReplaceRow Row;
  Row.RowId = RowId;
  Row.ID = ID;
  Row.Before = std::string(Text);
  bool Lost = false;
  Row.After = WideToAnsi(Wide, &Lost);
  if (Lost) {
    Row.Refusal = TReplaceRefusal::rfNotInCodePage;
    try {
      // The strict conversion runs only for its error message, which names what the code page
      // lacks; Row.After keeps the lossy result.
      WideToAnsiStrict(Wide);
    } catch (const EConvertError& E) {
      Row.Reason = E.Message();
    }
  } else if (Row.After.size() > MaxLength) {
    Row.Refusal = TReplaceRefusal::rfTooLong;
    Row.Reason = "The result has " + std::to_string(Row.After.size()) +
                 " characters; a message holds at most " + std::to_string(MaxLength);
  }
  if (Row.Refusal != TReplaceRefusal::rfNone) ++Preview.RefusedRows;
  Preview.Rows.push_back(std::move(Row));
}

}  // namespace vellum
