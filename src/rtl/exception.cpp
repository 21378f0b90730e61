/*
 * Throws the silent abort and names exceptions for display, reporting std::bad_alloc under the
 * library's own EOutOfMemory name.
 */
#include "rtl/exception.h"

namespace vellum {

void Abort() {
  throw EAbort("Operation aborted");
}

const char* ExceptionClassName(const std::exception& E) noexcept {
  if (auto* Own = dynamic_cast<const Exception*>(&E)) return Own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&E)) return "EOutOfMemory";
  return "Exception";
}

}  // namespace vellum
