/*
 * Sends an exception that nothing else handles to one replaceable hook, kept in a global guarded
 * by a mutex. With no hook set, it writes the class name and UTF-8 message as one line on stderr.
 * ShowException copies the hook under the lock and calls it after releasing it, so a hook may call
 * SetErrorDisplay itself.
 */
#include "rtl/errordisplay.h"

#include <cstdio>
#include <mutex>

#include "rtl/codepage.h"
#include "rtl/exception.h"

namespace vellum {

namespace {

std::mutex DisplayLock;
TErrorDisplay CurrentDisplay;

void DefaultDisplay(const std::exception& E) {
  const std::string Line =
      std::string(ExceptionClassName(E)) + ": " + ExceptionMessageUtf8(E) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
}

}  // namespace

std::string ExceptionMessageUtf8(const std::exception& E) {
  if (const auto* Own = dynamic_cast<const Exception*>(&E)) return MixedToUtf8(Own->Message());
  return MixedToUtf8(E.what());
}

void ShowException(const std::exception& E) noexcept {
  // The cast also matches any class derived from EAbort, so none of them reaches a hook.
  if (dynamic_cast<const EAbort*>(&E)) return;
  TErrorDisplay Display;
  {
    std::lock_guard Guard(DisplayLock);
    Display = CurrentDisplay;
  }
  try {
    if (Display)
      Display(E);
    else
      DefaultDisplay(E);
  } catch (...) {
    // A display that fails has nowhere left to report to.
  }
}

TErrorDisplay SetErrorDisplay(TErrorDisplay Display) {
  std::lock_guard Guard(DisplayLock);
  TErrorDisplay Previous = std::move(CurrentDisplay);
  CurrentDisplay = std::move(Display);
  return Previous;
}

}  // namespace vellum
