// The application object of the desktop program, its standard error box and Halt.
#pragma once

#include <QApplication>

#include <exception>

namespace vellum {

inline constexpr const char* ApplicationTitle = "Vellum";

// The program's QApplication. No exception ever leaves one of its event handlers: notify()
// catches what a handler throws and passes it to the run-time layer's error display
// (ShowException), which drops the silent abort, EAbort; the event loop then goes on.
// The display is whatever hook is installed: TUnitsStartup installs ShowErrorBox.
class TApplication : public QApplication {
 public:
  // Argc and Argv must outlive the application, as for QApplication. The application's name,
  // which is the title of its message boxes, is ApplicationTitle.
  TApplication(int& Argc, char** Argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

// The standard error box: a critical message box with E's message under the application's
// title and one OK button, modal over the active window. GUI thread only.
void ShowErrorBox(const std::exception& E);
inline constexpr const char* ErrorBoxName = "ErrorBox";

// Ends the process at once with ExitCode: no further dialog, no close confirmation, no window
// or unit shut-down. Buffered standard output is flushed first.
[[noreturn]] void Halt(int ExitCode);

}  // namespace vellum
