// Files that must not outlive the process when a signal ends it: a save's temporary file, as
// large as the file it replaces, that nothing else would ever remove.
#pragma once

#include <string>

namespace vellum {

// Registers FileName, for the lifetime of the object, as a file to remove should SIGINT, SIGTERM
// or SIGHUP end the process. The handlers are installed at the first registration, and only for
// the signals whose action is still the default one: an ignored signal (nohup) stays ignored,
// and a program that handles a signal itself decides what happens then. A handler removes every
// registered file and ends the process by the signal, as it would have ended without one.
// A name longer than the system allows a path, or beyond the few files that may be registered
// at once, is not registered.
class TRemoveOnSignal {
 public:
  explicit TRemoveOnSignal(const std::string& FileName) noexcept;
  ~TRemoveOnSignal();
  TRemoveOnSignal(const TRemoveOnSignal&) = delete;
  TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;

 private:
  int FSlot;  // -1 when not registered
};

}  // namespace vellum
