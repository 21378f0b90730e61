#include "rtl/codepage.h"

#include <gtest/gtest.h>

namespace vellum {
namespace {

TEST(CodePageTest, CodePageCharactersRoundTripThroughWideText) {
  std::string All;
  for (int C = 1; C < 256; ++C) All.push_back(static_cast<char>(C));
  bool Lost = true;
  EXPECT_EQ(WideToAnsi(AnsiToWide(All), &Lost), All);
  EXPECT_FALSE(Lost);
}

TEST(CodePageTest, KnownMappings) {
  EXPECT_EQ(AnsiToWide("\x80"), u"\u20AC");  // euro sign
  EXPECT_EQ(AnsiToWide("\xE9t\xE9"), u"\u00E9t\u00E9");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
}

TEST(CodePageTest, MissingCharactersBecomeQuestionMarksAndAreReportedLost) {
  bool Lost = false;
  EXPECT_EQ(WideToAnsi(u"a\u0416b", &Lost), "a?b");  // Cyrillic Zhe
  EXPECT_TRUE(Lost);
  EXPECT_EQ(Utf8ToAnsi("\xD0\x96", &Lost), "?");
  EXPECT_TRUE(Lost);
  // A literal question mark is not a loss.
  EXPECT_EQ(WideToAnsi(u"why?", &Lost), "why?");
  EXPECT_FALSE(Lost);
}

TEST(CodePageTest, EmptyAndZeroCharacters) {
  bool Lost = true;
  EXPECT_EQ(WideToAnsi(u"", &Lost), "");
  EXPECT_FALSE(Lost);
  EXPECT_EQ(WideToAnsi(std::u16string_view(u"a\0b", 3), &Lost), std::string("a\0b", 3));
  EXPECT_FALSE(Lost);
}

}  // namespace
}  // namespace vellum
