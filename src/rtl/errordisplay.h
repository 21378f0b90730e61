// The application's error display: where an exception goes when nothing else can handle it
// (a failed row test, a deferred call, the window's event loop). The hook is replaceable: one
// line on stderr by default, the standard error box in the window, a recorder in tests.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace vellum {

// The whole text of E as UTF-8, as every display shows it: Message() for the exceptions of
// Vellum (what() would stop at a zero byte in it), what() for others, made UTF-8 by MixedToUtf8.
std::string ExceptionMessageUtf8(const std::exception& E);

using TErrorDisplay = std::function<void(const std::exception&)>;

// Shows E through the current hook. EAbort is the silent abort and is never shown.
// The hook is called on the calling thread; it must not throw.
void ShowException(const std::exception& E) noexcept;

// Installs Display (an empty function restores the default) and returns the previous hook.
TErrorDisplay SetErrorDisplay(TErrorDisplay Display);

// Installs a hook for the lifetime of the scope, then puts the previous one back.
class TErrorDisplayScope {
 public:
  explicit TErrorDisplayScope(TErrorDisplay Display)
      : FPrevious(SetErrorDisplay(std::move(Display))) {}
  ~TErrorDisplayScope() { SetErrorDisplay(std::move(FPrevious)); }
  TErrorDisplayScope(const TErrorDisplayScope&) = delete;
  TErrorDisplayScope& operator=(const TErrorDisplayScope&) = delete;

 private:
  TErrorDisplay FPrevious;
};

}  // namespace vellum
