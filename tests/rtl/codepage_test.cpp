#include "rtl/codepage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "rtl/exception.h"
#include "rtl/localecompare.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::TCodePageScope;

TEST(CodePageTest, DefaultIsWindows1252) {
  EXPECT_STREQ(DefaultAnsiCodePageName, "windows-1252");
  TCodePageScope Pinned(DefaultAnsiCodePageName);
  EXPECT_EQ(AnsiCodePageName(), "windows-1252");
}

// Every byte of each code page comes back from its wide character, bytes the code page leaves
// undefined included: a text read from a file survives an edit of its neighbours.
class CodePageRoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(CodePageRoundTripTest, EveryByteRoundTripsThroughWideAndUtf8Text) {
  TCodePageScope Pinned(GetParam());
  std::string All;
  for (int C = 0; C < 256; ++C) All.push_back(static_cast<char>(C));
  bool Lost = true;
  EXPECT_EQ(WideToAnsi(AnsiToWide(All), &Lost), All);
  EXPECT_FALSE(Lost);
  EXPECT_EQ(Utf8ToAnsiStrict(AnsiToUtf8(All)), All);
}

INSTANTIATE_TEST_SUITE_P(SingleByteCodePages, CodePageRoundTripTest,
                         testing::Values("windows-1250", "windows-1251", "windows-1252",
                                         "windows-1253", "windows-1254", "windows-1255",
                                         "windows-1256", "windows-1257", "windows-1258",
                                         "windows-874"));

TEST(CodePageTest, KnownMappings) {
  TCodePageScope Pinned("windows-1252");
  EXPECT_EQ(AnsiToWide("\x80"), u"\u20AC");  // euro sign
  EXPECT_EQ(AnsiToWide("\xE9t\xE9"), u"\u00E9t\u00E9");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"), "\x80");
}

TEST(CodePageTest, MissingCharactersBecomeQuestionMarksAndAreReportedLost) {
  TCodePageScope Pinned("windows-1252");
  bool Lost = false;
  EXPECT_EQ(WideToAnsi(u"a\u0416b", &Lost), "a?b");  // Cyrillic Zhe
  EXPECT_TRUE(Lost);
  EXPECT_EQ(Utf8ToAnsi("\xD0\x96", &Lost), "?");
  EXPECT_TRUE(Lost);
  // A literal question mark is not a loss.
  EXPECT_EQ(WideToAnsi(u"why?", &Lost), "why?");
  EXPECT_FALSE(Lost);
  // Nor is a look-alike taken for the letter: "ā" has no byte, though "a" is close.
  EXPECT_EQ(WideToAnsi(u"\u0101", &Lost), "?");
  EXPECT_TRUE(Lost);
}

TEST(CodePageTest, EmptyAndZeroCharacters) {
  TCodePageScope Pinned("windows-1252");
  bool Lost = true;
  EXPECT_EQ(WideToAnsi(u"", &Lost), "");
  EXPECT_FALSE(Lost);
  EXPECT_EQ(WideToAnsi(std::u16string_view(u"a\0b", 3), &Lost), std::string("a\0b", 3));
  EXPECT_FALSE(Lost);
  EXPECT_EQ(Utf8ToAnsiStrict(""), "");
}

TEST(CodePageTest, WideTextToUtf8KeepsEveryCharacterAndReplacesLoneSurrogates) {
  struct TCase {
    std::u16string Wide;
    std::string Utf8;
  } Cases[] = {
      {u"", ""},
      {u"caf\u00E9 \u0416", "caf\xC3\xA9 \xD0\x96"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{u'x', char16_t(0xDE00)}, "x\xEF\xBF\xBD"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(WideToUtf8(Case.Wide), Case.Utf8) << Case.Utf8;
}

TEST(CodePageTest, StrictConversionRefusesNamingTheCharactersAndTheCodePage) {
  TCodePageScope Pinned("windows-1252");
  try {
    Utf8ToAnsiStrict("\xD0\x94\xD0\xBE\xD0\x94 caf\xC3\xA9");  // "ДоД café"
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    const std::string Message = E.what();
    EXPECT_NE(Message.find("windows-1252"), std::string::npos) << Message;
    EXPECT_NE(Message.find("U+0414 (CYRILLIC CAPITAL LETTER DE)"), std::string::npos) << Message;
    EXPECT_NE(Message.find("U+043E (CYRILLIC SMALL LETTER O)"), std::string::npos) << Message;
    // Each character once; the message itself is plain ASCII, which any display shows.
    EXPECT_EQ(Message.find("U+0414"), Message.rfind("U+0414")) << Message;
    for (char C : Message) EXPECT_LT(static_cast<unsigned char>(C), 0x80) << Message;
  }
  // Malformed UTF-8 and characters past the basic plane are refused too.
  EXPECT_THROW(Utf8ToAnsiStrict("a\xFF"), EConvertError);
  EXPECT_THROW(Utf8ToAnsiStrict("\xF0\x9F\x98\x80"), EConvertError);  // an emoji
  EXPECT_THROW(WideToAnsiStrict(std::u16string(1, char16_t(0xD800))), EConvertError);
  // A long list of missing characters is cut short.
  std::string Many;  // the 32 capital letters of Russian, U+0410 to U+042F
  for (int I = 0; I < 32; ++I) Many += {'\xD0', static_cast<char>(0x90 + I)};
  try {
    Utf8ToAnsiStrict(Many);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_NE(std::string(E.what()).find("and 24 more"), std::string::npos) << E.what();
  }
}

TEST(CodePageTest, Windows1251HoldsCyrillic) {
  TCodePageScope Pinned("windows-1251");
  const std::string Russian = "\xC4\xEE\xE1\xE0\xE2\xEB\xE5\xED\xEE";  // "Добавлено"
  EXPECT_EQ(AnsiToUtf8(Russian),
            "\xD0\x94\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xBE");
  EXPECT_EQ(Utf8ToAnsiStrict(AnsiToUtf8(Russian)), Russian);
  EXPECT_EQ(WideToAnsi(u"\u0416"), "\xC6");
  // Case mapping and comparison follow the code page in use.
  EXPECT_EQ(AnsiUpperCase(Russian), "\xC4\xCE\xC1\xC0\xC2\xCB\xC5\xCD\xCE");
  EXPECT_TRUE(AnsiSameText("\xC6", "\xE6"));  // "Ж" and "ж"
  // "é" is not in windows-1251.
  EXPECT_THROW(Utf8ToAnsiStrict("caf\xC3\xA9"), EConvertError);
}

TEST(CodePageTest, ComposedAndDecomposedLettersMeetTheCodePage) {
  {
    TCodePageScope Pinned("windows-1252");
    // "e" and a combining acute accent: the code page has the composed letter.
    EXPECT_EQ(WideToAnsiStrict(u"e\u0301"), "\xE9");
  }
  TCodePageScope Pinned("windows-1258");
  // Vietnamese "ệ" (e, circumflex, dot below): windows-1258 holds "ê" and a combining dot
  // below, not the letter itself.
  const std::string Bytes = WideToAnsiStrict(u"Vi\u1EC7t");
  EXPECT_EQ(Bytes, "Vi\xEA\xF2t");
  // Back to wide text: the same letters, decomposed as the code page writes them.
  EXPECT_EQ(AnsiToWide(Bytes), u"Vi\u00EA\u0323t");
  EXPECT_EQ(WideToAnsiStrict(AnsiToWide(Bytes)), Bytes);
  // "ắ": "ă" is in the code page, the acute accent combines.
  EXPECT_EQ(WideToAnsiStrict(u"\u1EAF"), "\xE3\xEC");
}

TEST(CodePageTest, UnknownOrMultiByteCodePagesAreRefusedAndChangeNothing) {
  TCodePageScope Pinned("windows-1252");
  EXPECT_THROW(SetAnsiCodePage("no-such-code-page"), EConvertError);
  EXPECT_THROW(SetAnsiCodePage("Shift_JIS"), EConvertError);
  EXPECT_THROW(SetAnsiCodePage("UTF-8"), EConvertError);
  EXPECT_EQ(AnsiCodePageName(), "windows-1252");
}

struct TLocaleCase {
  const char* Locale;
  const char* CodePage;
};

class CodePageOfLocaleTest : public testing::TestWithParam<TLocaleCase> {};

TEST_P(CodePageOfLocaleTest, MapsAsWindowsMapsTheLanguage) {
  EXPECT_EQ(CodePageOfLocale(GetParam().Locale), GetParam().CodePage) << GetParam().Locale;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CodePageOfLocaleTest,
    testing::Values(
        // Western and every other Latin-script language, the plain locales, and the languages
        // whose Windows code page takes several bytes a character.
        TLocaleCase{"en_US.UTF-8", "windows-1252"}, TLocaleCase{"de_DE", "windows-1252"},
        TLocaleCase{"fr_CA.ISO-8859-1", "windows-1252"}, TLocaleCase{"C", "windows-1252"},
        TLocaleCase{"POSIX", "windows-1252"}, TLocaleCase{"C.UTF-8", "windows-1252"},
        TLocaleCase{"", "windows-1252"}, TLocaleCase{"ja_JP.UTF-8", "windows-1252"},
        TLocaleCase{"zh_CN.GB18030", "windows-1252"}, TLocaleCase{"ko_KR", "windows-1252"},
        TLocaleCase{"hi_IN", "windows-1252"}, TLocaleCase{"sw_KE", "windows-1252"},
        // Central European.
        TLocaleCase{"cs_CZ.UTF-8", "windows-1250"}, TLocaleCase{"pl_PL", "windows-1250"},
        TLocaleCase{"hu_HU", "windows-1250"}, TLocaleCase{"hr_HR", "windows-1250"},
        TLocaleCase{"sq_AL", "windows-1250"}, TLocaleCase{"ro_RO", "windows-1250"},
        // Cyrillic.
        TLocaleCase{"ru_RU.UTF-8", "windows-1251"}, TLocaleCase{"ru", "windows-1251"},
        TLocaleCase{"uk_UA.KOI8-U", "windows-1251"}, TLocaleCase{"be_BY", "windows-1251"},
        TLocaleCase{"bg_BG", "windows-1251"}, TLocaleCase{"mk_MK", "windows-1251"},
        TLocaleCase{"kk_KZ", "windows-1251"}, TLocaleCase{"ky_KG", "windows-1251"},
        TLocaleCase{"tt_RU", "windows-1251"}, TLocaleCase{"mn_MN", "windows-1251"},
        // Languages of two scripts: the modifier decides, else the locale's usual script.
        TLocaleCase{"sr_RS.UTF-8", "windows-1251"}, TLocaleCase{"sr_RS@latin", "windows-1250"},
        TLocaleCase{"sr_ME.UTF-8", "windows-1250"}, TLocaleCase{"sr_ME@cyrillic", "windows-1251"},
        TLocaleCase{"bs_BA", "windows-1250"}, TLocaleCase{"bs_BA@cyrillic", "windows-1251"},
        TLocaleCase{"uz_UZ.UTF-8", "windows-1254"},
        TLocaleCase{"uz_UZ.UTF-8@cyrillic", "windows-1251"}, TLocaleCase{"az_AZ", "windows-1254"},
        TLocaleCase{"tr_TR.UTF-8", "windows-1254"},
        // The rest.
        TLocaleCase{"el_GR", "windows-1253"}, TLocaleCase{"he_IL", "windows-1255"},
        TLocaleCase{"iw_IL", "windows-1255"}, TLocaleCase{"ar_EG.UTF-8", "windows-1256"},
        TLocaleCase{"fa_IR", "windows-1256"}, TLocaleCase{"ur_PK", "windows-1256"},
        TLocaleCase{"et_EE", "windows-1257"}, TLocaleCase{"lv_LV", "windows-1257"},
        TLocaleCase{"lt_LT", "windows-1257"}, TLocaleCase{"vi_VN", "windows-1258"},
        TLocaleCase{"th_TH.UTF-8", "windows-874"}));

// Sets or unsets the locale variables for the scope, then puts back what was there.
class TLocaleEnvironment {
 public:
  TLocaleEnvironment(const char* All, const char* Type, const char* Lang) {
    Set("LC_ALL", All);
    Set("LC_CTYPE", Type);
    Set("LANG", Lang);
  }
  ~TLocaleEnvironment() {
    for (auto& [Name, Value] : FSaved)
      Value ? ::setenv(Name.c_str(), Value->c_str(), 1) : ::unsetenv(Name.c_str());
  }

 private:
  void Set(const char* Name, const char* Value) {
    const char* Old = std::getenv(Name);
    FSaved.emplace_back(Name, Old ? std::optional<std::string>(Old) : std::nullopt);
    Value ? ::setenv(Name, Value, 1) : ::unsetenv(Name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST(CodePageTest, EnvironmentLocaleTakesLcAllThenLcCtypeThenLang) {
  {
    TLocaleEnvironment Env("ru_RU.UTF-8", "de_DE", "el_GR");
    EXPECT_EQ(EnvironmentLocale(), "ru_RU.UTF-8");
  }
  {
    TLocaleEnvironment Env("", "de_DE", "el_GR");
    EXPECT_EQ(EnvironmentLocale(), "de_DE");
  }
  {
    TLocaleEnvironment Env(nullptr, nullptr, "el_GR");
    EXPECT_EQ(EnvironmentLocale(), "el_GR");
    TCodePageScope Restore("windows-1252");
    UseLocaleCodePage();
    EXPECT_EQ(AnsiCodePageName(), "windows-1253");
  }
  TLocaleEnvironment Env(nullptr, nullptr, nullptr);
  EXPECT_EQ(EnvironmentLocale(), "C");
}

}  // namespace
}  // namespace vellum
