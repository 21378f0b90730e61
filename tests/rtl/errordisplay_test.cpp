#include "rtl/errordisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/exception.h"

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
