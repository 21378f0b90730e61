#include "rtl/errordisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/convert.h"
#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

TEST(ErrorDisplayTest, HookReceivesErrorsButNotTheSilentAbort) {
  std::vector<std::string> Shown;
  {
    TErrorDisplayScope Scope([&](const std::exception& E) {
      Shown.push_back(std::string(ExceptionClassName(E)) + ": " + E.what());
    });
    ShowException(EReadError(SReadError));
    ShowException(EAbort("silent"));
    ShowException(std::runtime_error("plain"));
  }
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0], "EReadError: Stream read error");
  EXPECT_EQ(Shown[1], "Exception: plain");
}

TEST(ErrorDisplayTest, ScopeRestoresThePreviousHook) {
  int Outer = 0, Inner = 0;
  TErrorDisplayScope OuterScope([&](const std::exception&) { ++Outer; });
  {
    TErrorDisplayScope InnerScope([&](const std::exception&) { ++Inner; });
    ShowException(Exception("one"));
  }
  ShowException(Exception("two"));
  EXPECT_EQ(Inner, 1);
  EXPECT_EQ(Outer, 1);
}

TEST(ErrorDisplayTest, TheDefaultDisplayWritesOneLineOnStderr) {
  TErrorDisplayScope Default{TErrorDisplay()};  // whatever hook is installed, the default now
  ::testing::internal::CaptureStderr();
  ShowException(EReadError(SReadError));
  ShowException(EAbort("silent"));
  ShowException(std::runtime_error("plain"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "EReadError: Stream read error\nException: plain\n");
}

// Regression: a value typed in the code page beside the system's own (UTF-8) text was shown as
// if the whole text were in the code page ("'ы5' РЅРµ СЏРІР»СЏРµС‚СЃСЏ…").
TEST(ErrorDisplayTest, TheErrorTextIsUtf8WhicheverCodePageItsValueCameIn) {
  struct TCase {
    const char* CodePage;
    std::string Typed;  // in the code page
    std::string Shown;  // UTF-8
  } Cases[] = {
      {"windows-1251",
       "\xFB"
       "5",
       "ы5"},
      {"windows-1252",
       "\xE9"
       "5",
       "é5"},
      {"windows-1252", "\xC3\xA9", "é"},  // valid UTF-8 stays what it says
  };
  for (const TCase& Case : Cases) {
    test::TCodePageScope Pinned(Case.CodePage);
    try {
      StrToInt(Case.Typed);
      ADD_FAILURE() << Case.Shown << " converted";
    } catch (const EConvertError& E) {
      EXPECT_EQ(ExceptionMessageUtf8(E),
                "'" + Case.Shown + "' не является допустимым значением целого числа")
          << Case.CodePage;
    }
  }
}

// Regression: a message holding a zero byte was shown only up to it ("EConvertError: '4").
TEST(ErrorDisplayTest, AZeroByteInTheMessageIsShownAndTheRestFollows) {
  const EConvertError E(std::string("'4\0' is not a valid integer value (line 2)", 42));
  EXPECT_EQ(ExceptionMessageUtf8(E), "'4\\0' is not a valid integer value (line 2)");
  TErrorDisplayScope Default{TErrorDisplay()};
  ::testing::internal::CaptureStderr();
  ShowException(E);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "EConvertError: '4\\0' is not a valid integer value (line 2)\n");
}

TEST(ErrorDisplayTest, AHookThatThrowsIsContainedAndStaysInstalled) {
  int Calls = 0;
  TErrorDisplayScope Scope([&](const std::exception&) {
    ++Calls;
    throw Exception("display failed");
  });
  // An exception leaving ShowException, which is noexcept, would end the process at once: the
  // child must reach its own exit status.
  EXPECT_EXIT(
      {
        ShowException(Exception("x"));
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  ShowException(Exception("y"));
  ShowException(Exception("z"));
  EXPECT_EQ(Calls, 2);
}

TEST(ErrorDisplayTest, AbortThrowsTheSilentException) {
  EXPECT_THROW(Abort(), EAbort);
}

}  // namespace
}  // namespace vellum
