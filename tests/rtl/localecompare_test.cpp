#include "rtl/localecompare.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/ucol.h>

#include <cstring>
#include <random>
#include <thread>

namespace vellum {
namespace {

int SignOf(int V) {
  return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

class LocaleCompareTest : public ::testing::Test {};

TEST_F(LocaleCompareTest, CaseSensitiveAndIgnoringCase) {
  constexpr int Differs = 2;
  struct {
    const char* A;
    const char* B;
    int Str, Text;
  } const Cases[] = {
      {"abc", "abc", 0, 0},  {"abc", "ABC", Differs, 0}, {"a", "b", -1, -1},
      {"B", "a", 1, 1},  // the locale, not the bytes: a before B
      {"", "a", -1, -1},     {"abc", "abd", -1, -1},     {"\xE9t\xE9", "\xC9T\xC9", Differs, 0},
      {"e", "\xE9", -1, -1},  // an accent counts in both
      {"\xE9", "f", -1, -1},
  };
  for (const auto& C : Cases) {
    if (C.Str == Differs) {
      // Which case comes first is the locale's; only the difference is certain.
      EXPECT_NE(AnsiCompareStr(C.A, C.B), 0) << C.A << " / " << C.B;
      EXPECT_EQ(SignOf(AnsiCompareStr(C.A, C.B)), -SignOf(AnsiCompareStr(C.B, C.A)));
    } else {
      EXPECT_EQ(SignOf(AnsiCompareStr(C.A, C.B)), C.Str) << C.A << " / " << C.B;
      EXPECT_EQ(SignOf(AnsiCompareStr(C.B, C.A)), -C.Str) << C.B << " / " << C.A;
    }
    EXPECT_EQ(SignOf(AnsiCompareText(C.A, C.B)), C.Text) << C.A << " / " << C.B;
    EXPECT_EQ(SignOf(AnsiCompareText(C.B, C.A)), -C.Text) << C.B << " / " << C.A;
  }
  EXPECT_TRUE(AnsiSameText("Hello", "hELLO"));
  EXPECT_FALSE(AnsiSameStr("Hello", "hELLO"));
}

TEST_F(LocaleCompareTest, AsciiAndDecodedPathsAgree) {
  // The same ASCII words compared alone and with a non-ASCII tail that does not decide.
  const char* Words[] = {"apple", "Apple", "banana", "a-b", "ab", "a b", "10", "9", "_x"};
  for (const char* A : Words)
    for (const char* B : Words) {
      const std::string TailA = std::string(A) + "\xE9", TailB = std::string(B) + "\xE9";
      if (SignOf(AnsiCompareText(A, B)) != 0) {
        EXPECT_EQ(SignOf(AnsiCompareText(A, B)), SignOf(AnsiCompareText(TailA, TailB)))
            << A << " / " << B;
      }
    }
}

TEST_F(LocaleCompareTest, AsciiTextsCompareAsTheCollatorSays) {
  // The oracle: the collator of the same locale, used directly.
  const icu::Locale& Default = icu::Locale::getDefault();
  const char* Name = std::strcmp(Default.getVariant(), "POSIX") == 0 ? "" : Default.getName();
  UErrorCode Status = U_ZERO_ERROR;
  UCollator* Oracle = ucol_open(Name, &Status);
  ASSERT_TRUE(U_SUCCESS(Status));
  std::mt19937 Random(7);
  const std::string Alphabet = "aAbBcChHzZ09 -_.,'!\t\x01~";
  auto Text = [&] {
    std::string T(Random() % 6, ' ');
    for (char& C : T) C = Alphabet[Random() % Alphabet.size()];
    return T;
  };
  for (int I = 0; I < 5000; ++I) {
    const std::string A = Text(), B = Text();
    for (bool WithCase : {true, false}) {
      ucol_setStrength(Oracle, WithCase ? UCOL_TERTIARY : UCOL_SECONDARY);
      const int Expected = ucol_strcollUTF8(Oracle, A.data(), int32_t(A.size()), B.data(),
                                            int32_t(B.size()), &Status);
      const int Actual = WithCase ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
      ASSERT_EQ(SignOf(Actual), Expected) << "[" << A << "] [" << B << "] case " << WithCase;
    }
  }
  ucol_close(Oracle);
}

TEST_F(LocaleCompareTest, CollationKeysOrderAsTheComparisons) {
  // Texts mixing case, accents of the code page, ignored characters and common beginnings, so
  // that many pairs are equal ignoring case or differ only past a long shared start.
  std::mt19937 Random(11);
  const std::string Alphabet = "aAbBeE\xE9\xC9zZ09 -_.'\x01";
  const char* Starts[] = {"", "The castle siege ", "the CASTLE siege ", "\xC9t\xE9 "};
  auto Text = [&] {
    std::string T = Starts[Random() % 4];
    for (size_t N = Random() % 5; N > 0; --N) T += Alphabet[Random() % Alphabet.size()];
    return T;
  };
  auto KeyOf = [](const std::string& T, bool WithCase) {
    std::string Key = "prefix kept";  // the key is appended to what Out holds
    AnsiCollationKey(T, WithCase, Key);
    EXPECT_EQ(Key.substr(0, 11), "prefix kept");
    return Key.substr(11);
  };
  for (int I = 0; I < 5000; ++I) {
    const std::string A = Text(), B = Text();
    for (bool WithCase : {true, false}) {
      const int Expected = WithCase ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
      ASSERT_EQ(SignOf(KeyOf(A, WithCase).compare(KeyOf(B, WithCase))), SignOf(Expected))
          << "[" << A << "] [" << B << "] case " << WithCase;
    }
  }
  EXPECT_EQ(KeyOf("Abc", false), KeyOf("aBC", false));
  EXPECT_NE(KeyOf("Abc", true), KeyOf("aBC", true));
  // A text far longer than the room first guessed for its key.
  const std::string Long(5000, '\xE9');
  EXPECT_LT(KeyOf(Long.substr(0, 4999), false), KeyOf(Long, false));
}

TEST_F(LocaleCompareTest, EachThreadHasItsOwnCollator) {
  int Results[2] = {9, 9};
  std::thread T1([&] { Results[0] = SignOf(AnsiCompareText("x", "X")); });
  std::thread T2([&] { Results[1] = SignOf(AnsiCompareStr("a", "b")); });
  T1.join();
  T2.join();
  EXPECT_EQ(Results[0], 0);
  EXPECT_EQ(Results[1], -1);
}

TEST_F(LocaleCompareTest, SingleByteCaseMapping) {
  EXPECT_EQ(AnsiUpperCase("abc xyz 12"), "ABC XYZ 12");
  EXPECT_EQ(AnsiLowerCase("AbC"), "abc");
  EXPECT_EQ(AnsiUpperCase("\xE9\xFF"), "\xC9\x9F");  // e acute, y diaeresis
  EXPECT_EQ(AnsiLowerCase("\xC9\x8A"), "\xE9\x9A");  // E acute, S caron
  EXPECT_EQ(AnsiUpperCase("\xDF\xB5"), "\xDF\xB5");  // sharp s and micro have no partner here
  EXPECT_EQ(AnsiUpperChar('q'), 'Q');
  EXPECT_EQ(AnsiLowerChar('Q'), 'q');
}

}  // namespace
}  // namespace vellum
