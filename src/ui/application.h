// The application object of the desktop program, its standard error box and Halt.
#pragma once

#include <QApplication>

#include <exception>
#include <utility>

#include "rtl/errordisplay.h"
#include "rtl/exception.h"

namespace vellum {

inline constexpr const char* ApplicationTitle = "Vellum";
// The name of the program's desktop entry, vellum.desktop, without its extension. The window
// carries it, so that the desktop finds the entry's name and icon for the window, and a file
// manager's "Open with" matches the running program to the entry.
inline constexpr const char* DesktopFileName = "vellum";

// The program's QApplication. No exception ever leaves one of its event handlers: notify()
// catches what a handler throws and passes it to the run-time layer's error display
// (ShowException), which drops the silent abort, EAbort; the event loop then goes on.
// The display is whatever hook is installed: TUnitsStartup installs ShowErrorBox.
class TApplication : public QApplication {
 public:
  // Argc and Argv must outlive the application, as for QApplication. The application's name,
  // which is the title of its message boxes, is ApplicationTitle; its desktop file name is
  // DesktopFileName.
  TApplication(int& Argc, char** Argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

inline constexpr const char* SUnknownHandlerException = "Unknown exception in an event handler";

// Handler wrapped for QObject::connect: an exception it throws goes to the error display where
// it is thrown, as notify() would show it, instead of unwinding through Qt's own frames, which
// are built without exception cleanups and would leak what they hold (the event of a mouse
// click, for one). Slots of the desktop layer that may throw are connected through it.
template <class F>
auto Guarded(F Handler) {
  return [Handler = std::move(Handler)](auto&&... Args) mutable {
    try {
      Handler(std::forward<decltype(Args)>(Args)...);
    } catch (const std::exception& E) {
      ShowException(E);
    } catch (...) {
      ShowException(Exception(SUnknownHandlerException));
    }
  };
}

// The standard error box: a critical message box with E's message under the application's
// title and one OK button, modal over the active window. GUI thread only.
void ShowErrorBox(const std::exception& E);
inline constexpr const char* ErrorBoxName = "ErrorBox";

// Ends the process at once with ExitCode: no further dialog, no close confirmation, no window
// or unit shut-down. Buffered standard output is flushed first.
[[noreturn]] void Halt(int ExitCode);

}  // namespace vellum
