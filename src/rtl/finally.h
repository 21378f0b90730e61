// TFinally: runs a clean-up when its scope ends, however it ends: the try/finally of the
// run-time layer, for the "always, in this order" steps of an operation that must run after
// success and failure alike, and for the counters and flags a scope sets and must put back.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "rtl/errordisplay.h"
#include "rtl/exception.h"

namespace vellum {

template <typename F>
class TFinally {
 public:
  explicit TFinally(F Action) : FAction(std::move(Action)) {
    if constexpr (!CannotFail) FPendingAtStart = std::uncaught_exceptions();
  }
  // A clean-up that fails after the scope ended normally fails the operation, as a finally
  // block's error would. When the scope is left by an exception, that exception goes on (a
  // destructor cannot throw a second one) and the clean-up's error goes to the application's
  // error display instead.
  // Whether the scope is being left by an exception is asked only when the clean-up fails, and
  // a clean-up that cannot fail (declared noexcept) does not count the exceptions in flight at
  // all: a read by record number runs such a scope for every row it reads.
  ~TFinally() noexcept(CannotFail) {
    if constexpr (CannotFail) {
      FAction();
    } else {
      try {
        FAction();
      } catch (const std::exception& E) {
        if (std::uncaught_exceptions() == FPendingAtStart) throw;
        ShowException(E);
      } catch (...) {
        if (std::uncaught_exceptions() == FPendingAtStart) throw;
        // Nothing may leave a destructor during unwinding: that would end the program.
        ShowException(Exception("Unknown exception in a clean-up"));
      }
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  static constexpr bool CannotFail = std::is_nothrow_invocable_v<F&>;
  F FAction;
  int FPendingAtStart = 0;  // exceptions already in flight when the scope began
};

}  // namespace vellum
