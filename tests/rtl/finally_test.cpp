#include "rtl/finally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exception.h"

namespace vellum {
namespace {

// Records what reaches the error display while a test runs.
class FinallyTest : public ::testing::Test {
 public:
  std::vector<std::string> Shown;
  TErrorDisplayScope Display{[this](const std::exception& E) { Shown.push_back(E.what()); }};
  std::vector<std::string> Steps;
  std::string Seen;

  void Operation(bool BodyFails, bool CleanUpFails) {
    TFinally Done([&] {
      Steps.push_back("clean-up");
      if (CleanUpFails) throw Exception("clean-up failed");
    });
    Steps.push_back("body");
    if (BodyFails) throw Exception("body failed");
  }
  // The message of what left Operation, or "" when nothing did.
  std::string ErrorOf(bool BodyFails, bool CleanUpFails) {
    try {
      Operation(BodyFails, CleanUpFails);
    } catch (const Exception& E) {
      return E.Message();
    }
    return "";
  }
};

TEST_F(FinallyTest, CleanUpRunsAfterTheBodyWhetherItSucceedsOrFails) {
  EXPECT_EQ(ErrorOf(false, false), "");
  EXPECT_EQ(ErrorOf(true, false), "body failed");
  EXPECT_EQ(Steps, (std::vector<std::string>{"body", "clean-up", "body", "clean-up"}));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(FinallyTest, AFailingCleanUpFailsAnOperationThatSucceeded) {
  EXPECT_EQ(ErrorOf(false, true), "clean-up failed");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(FinallyTest, WhenBothFailTheBodysErrorGoesOnAndTheCleanUpsIsShown) {
  EXPECT_EQ(ErrorOf(true, true), "body failed");
  EXPECT_EQ(Shown, std::vector<std::string>{"clean-up failed"});
}

// A clean-up declared noexcept takes the path that counts no exceptions in flight; it runs at
// the end of the scope as any other, after success and failure alike.
TEST_F(FinallyTest, ACleanUpThatCannotFailRunsAfterSuccessAndFailure) {
  for (const bool BodyFails : {false, true}) {
    try {
      TFinally Done([this]() noexcept { Steps.push_back("clean-up"); });
      static_assert(noexcept(Done.~TFinally()));
      Steps.push_back("body");
      if (BodyFails) throw Exception("body failed");
    } catch (const Exception& E) {
      Steps.push_back(E.Message());
    }
  }
  EXPECT_EQ(Steps,
            (std::vector<std::string>{"body", "clean-up", "body", "clean-up", "body failed"}));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(FinallyTest, ScopesEndInReverseOrderAndAnExceptionCaughtInsideIsNotPending) {
  {
    TFinally Outer([&] { Steps.push_back("outer"); });
    TFinally Inner([&] { Steps.push_back("inner"); });
    try {
      throw Exception("handled");
    } catch (const Exception&) {
      // Inside a handler an exception is caught, not in flight: a clean-up ending here still
      // fails the operation.
      EXPECT_EQ(ErrorOf(false, true), "clean-up failed");
    }
  }
  EXPECT_EQ(Steps, (std::vector<std::string>{"body", "clean-up", "inner", "outer"}));
}

TEST_F(FinallyTest, ACleanUpRunningDuringUnwindingOfAnOuterErrorStillReportsItsOwnFailure) {
  // A scope begun while an exception is already unwinding (a destructor's own operation) ends
  // normally relative to its start: its clean-up's error is its caller's.
  struct TInDestructor {
    FinallyTest& Test;
    ~TInDestructor() { Test.Seen = Test.ErrorOf(false, true); }
  };
  try {
    TInDestructor Probe{*this};
    throw Exception("outer");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Seen, "clean-up failed");
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
}  // namespace vellum
