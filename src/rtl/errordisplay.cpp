#include "rtl/errordisplay.h"

#include <cstdio>
#include <mutex>

#include "rtl/exception.h"

namespace vellum {

namespace {

std::mutex DisplayLock;
TErrorDisplay CurrentDisplay;

void DefaultDisplay(const std::exception& E) {
  std::fprintf(stderr, "%s: %s\n", ExceptionClassName(E), E.what());
}

}  // namespace

void ShowException(const std::exception& E) noexcept {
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
