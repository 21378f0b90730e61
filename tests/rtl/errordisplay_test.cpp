#include "rtl/errordisplay.h"

#include <gtest/gtest.h>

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

TEST(ErrorDisplayTest, AHookThatThrowsIsContained) {
  TErrorDisplayScope Scope([](const std::exception&) { throw Exception("display failed"); });
  EXPECT_NO_THROW(ShowException(Exception("x")));
}

TEST(ErrorDisplayTest, AbortThrowsTheSilentException) {
  EXPECT_THROW(Abort(), EAbort);
}

}  // namespace
}  // namespace vellum
