/*
 * Checks TTextReplace. It is built from options (find text, replacement, regex, match case, whole
 * words) and checks the pattern before any text, throwing EReplaceError. Replace takes code-page
 * bytes, writes the UTF-16 result and tells whether anything matched. PreviewReplace gathers one
 * row per matching text and marks rows whose result the code page cannot hold or that pass the
 * length limit.
 */
#include "app/textreplace.h"

#include <gtest/gtest.h>

#include "rtl/codepage.h"
#include "testutil.h"

namespace vellum {
namespace {

struct TReplaceCase {
  const char* Name;
  std::u16string Find, Replacement;
  bool Regex, MatchCase, WholeWords;
  std::string Text;
  const char* Expected;  // nullptr: no match
};

class TextReplaceCases : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(TextReplaceCases, ReplacesEveryMatch) {
  const TReplaceCase& C = GetParam();
  TTextReplace Replacer({C.Find, C.Replacement, C.Regex, C.MatchCase, C.WholeWords});
  // Result starts filled, so a match must leave only the replaced text in it.
  std::u16string Result = u"left over";
  const bool Matched = Replacer.Replace(C.Text, Result);
  if (!C.Expected) {
    EXPECT_FALSE(Matched);
    return;
  }
  ASSERT_TRUE(Matched);
  EXPECT_EQ(WideToAnsi(Result), C.Expected);
}

// In plain mode, dots, parentheses and $1 are literal text. With whole words on, "war_x" does not
// match, since the underscore counts as part of a word. In a regex replacement, $0 is the whole
// match, $$ is one dollar, a $ before a letter stays literal, and a group that took no part gives
// empty text. With whole words on, $1 is still the user's first group, and "43xy" is skipped
// because y follows.
const TReplaceCase Cases[] = {
    {"PlainEveryMatch", u"Clan", u"Guild", false, true, false, "Clan war: Clan",
     "Guild war: Guild"},
    {"PlainMatchCase", u"clan", u"guild", false, true, false, "Clan", nullptr},
    {"PlainIgnoreCase", u"clan", u"guild", false, false, false, "CLAN clan", "guild guild"},
    {"PlainMetacharactersAreLiteral", u"a.b(*)", u"$1", false, true, false, "a.b(*) axb(*)",
     "$1 axb(*)"},
    {"PlainBackslash", u"\\n", u"/", false, true, false, "a\\nb", "a/b"},
    {"WholeWordsSkipsPartsOfWords", u"war", u"peace", false, true, true, "war warlord, war_x war!",
     "peace warlord, war_x peace!"},
    {"WholeWordsAtEnds", u"war", u"X", false, true, true, "war", "X"},
    {"RegexCaptures", u"(\\w+)@(\\w+)", u"$2 at $1 ($0) $$", true, true, false, "me@home",
     "home at me (me@home) $"},
    {"RegexDollarBeforeLetterIsLiteral", u"a", u"$x$", true, true, false, "a", "$x$"},
    {"RegexUnsetGroupIsEmpty", u"(a)|(b)", u"[$1$2]", true, true, false, "ab", "[a][b]"},
    {"RegexIgnoreCase", u"gUiLd", u"clan", true, false, false, "Guild", "clan"},
    {"RegexNoMatch", u"\\d+", u"#", true, true, false, "none here", nullptr},
    {"RegexWholeWordsKeepsGroupNumbers", u"(\\d+)x", u"<$1>", true, true, true, "3x 43xy",
     "<3> 43xy"},
    {"LineBreaksAreCharacters", u"\\n", u" ", true, true, false, "one\ntwo", "one two"},
};

// Each case's Name becomes its test name, so names must be distinct and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(All, TextReplaceCases, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return Info.param.Name; });

// Texts are code-page bytes: a pattern of decoded characters matches them, and case is folded
// on the decoded characters.
TEST(TextReplaceTest, MatchesCodePageTextsByTheirCharacters) {
  test::TCodePageScope Page("windows-1251");
  const std::string Text = test::Bytes({0xCA, 0xEB, 0xE0, 0xED});  // "Клан"
  // Case is folded on the decoded characters, so the lower-case pattern finds the capitalised
  // text, while the exact-case replacer does not.
  TTextReplace Replacer({u"клан", u"Гильдия", false, false, false});
  std::u16string Result;
  ASSERT_TRUE(Replacer.Replace(Text, Result));
  EXPECT_EQ(Result, u"Гильдия");
  TTextReplace Exact({u"клан", u"x", false, true, false});
  EXPECT_FALSE(Exact.Replace(Text, Result));
}

struct TRefusedCase {
  const char* Name;
  TReplaceOptions Options;
  const char* Message;  // a part of the error's text
};

class TextReplaceRefusals : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(TextReplaceRefusals, RefusesBeforeAnyText) {
  const TRefusedCase& C = GetParam();
  try {
    TTextReplace Replacer(C.Options);
    // Reaching here means the constructor accepted the options. An exception of any other type
    // escapes and fails the test.
    FAIL() << "no error";
  } catch (const EReplaceError& E) {
    EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
  }
}

// Fields are, in order, the find text, the replacement, regex, match case and whole words.
// Positions count from 1 in the pattern as typed. For "ab(c" the error is at 5, just past its end,
// and "a)(" points at 3 even with whole words on.
const TRefusedCase Refusals[] = {
    {"EmptyFind", {u"", u"x"}, "empty"},
    {"StarMatchesEmpty", {u"x*", u"y", true}, "matches empty text"},
    {"CaretMatchesEmpty", {u"^", u"y", true}, "matches empty text"},
    {"OptionalMatchesEmpty", {u"(ab)?", u"y", true, true, true}, "matches empty text"},
    {"UnbalancedParen", {u"ab(c", u"y", true}, "unbalanced parentheses at character 5"},
    {"ExtraParenIsPlacedInTheUsersText", {u"a)(", u"y", true, true, true}, "at character 3"},
    {"MissingBracket", {u"[ab", u"y", true}, "a [ without its ]"},
    {"GroupBeyondThePattern", {u"(a)", u"$2", true}, "names $2, but the pattern has 1 group"},
    {"GroupWithoutGroups", {u"a", u"$1", true}, "has no groups"},
};

INSTANTIATE_TEST_SUITE_P(All, TextReplaceRefusals, ::testing::ValuesIn(Refusals),
                         [](const auto& Info) { return Info.param.Name; });

// A pattern that matches empty text only between characters passes the check on empty text;
// its first empty match stops the replace instead of inserting text everywhere.
TEST(TextReplaceTest, AnEmptyMatchInATextIsRefused) {
  // \b matches nothing in empty text, so the constructor's check passes. In "word" the first empty
  // match throws, while in "   " there is no boundary and so no match.
  TTextReplace Replacer({u"\\b", u"|", true});
  std::u16string Result;
  EXPECT_THROW(Replacer.Replace("word", Result), EReplaceError);
  EXPECT_FALSE(Replacer.Replace("   ", Result)) << "no word boundary, no match";
}

TEST(TextReplaceTest, PreviewRefusesResultsTheCodePageOrTheLimitCannotHold) {
  test::TCodePageScope Page("windows-1252");
  TTextReplace Wider({u"a", u"\u4E00", false});
  TTextReplace Longer({u"a", u"aaa", false});
  TReplacePreview Preview;
  // Arguments are the row, the ID, the text and a limit of 10. "xa" becomes x and U+4E00, which
  // windows-1252 cannot hold. "aaaa" becomes 12 characters, past 10, and "aaa" becomes 9, which is
  // kept. So there are three rows, two of them refused.
  PreviewReplace(Wider, 11, 1, "xa", 10, Preview);
  PreviewReplace(Longer, 12, 2, "aaaa", 10, Preview);  // 12 characters
  PreviewReplace(Longer, 13, 3, "aaa", 10, Preview);   // 9
  PreviewReplace(Longer, 14, 4, "none", 10, Preview);  // no match, no row
  ASSERT_EQ(Preview.Rows.size(), 3u);
  EXPECT_EQ(Preview.RefusedRows, 2u);
  EXPECT_EQ(Preview.Rows[0].Refusal, TReplaceRefusal::rfNotInCodePage);
  EXPECT_NE(Preview.Rows[0].Reason.find("U+4E00"), std::string::npos) << Preview.Rows[0].Reason;
  EXPECT_EQ(Preview.Rows[1].Refusal, TReplaceRefusal::rfTooLong);
  EXPECT_NE(Preview.Rows[1].Reason.find("12 characters"), std::string::npos);
  EXPECT_EQ(Preview.Rows[2].Refusal, TReplaceRefusal::rfNone);
  EXPECT_EQ(Preview.Rows[2].RowId, 13);
  EXPECT_EQ(Preview.Rows[2].ID, 3);
  EXPECT_EQ(Preview.Rows[2].Before, "aaa");
  EXPECT_EQ(Preview.Rows[2].After, "aaaaaaaaa");
  EXPECT_TRUE(Preview.Rows[2].Reason.empty());
}

}  // namespace
}  // namespace vellum
