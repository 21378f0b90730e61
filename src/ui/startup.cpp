#include "ui/startup.h"

#include "ui/application.h"

namespace vellum {

TUnitsStartup::TUnitsStartup() : FErrorDisplay(ShowErrorBox), FPortScope(FPort) {}

int RunDesktop(int& Argc, char** Argv, const TMainWindowFactory& CreateMainWindow) {
  TApplication App(Argc, Argv);
  TUnitsStartup Units;
  std::unique_ptr<QWidget> MainWindow;
  try {
    MainWindow = CreateMainWindow();
  } catch (const std::exception& E) {
    ShowException(E);
  }
  if (!MainWindow) return 1;
  MainWindow->show();
  const int ExitCode = App.exec();
  // The window goes before the units it uses stop.
  MainWindow.reset();
  return ExitCode;
}

}  // namespace vellum
