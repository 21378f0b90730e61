#include "ui/startup.h"

#include "rtl/codepage.h"
#include "rtl/exception.h"
#include "ui/application.h"
#include "ui/qzdbgrideh.h"

namespace vellum {

TUnitsStartup::TUnitsStartup() : FErrorDisplay(ShowErrorBox), FPortScope(FPort) {}

TUnitsStartup::TGridUnit::TGridUnit() {
  DBGridEhDefaultStyle().FilterEditCloseUpApplyFilter = true;
}

int RunMainWindow(const TMainWindowFactory& CreateMainWindow) {
  std::unique_ptr<QWidget> MainWindow;
  try {
    MainWindow = CreateMainWindow();
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception("Unknown exception while creating the main window"));
  }
  if (!MainWindow) return 1;
  MainWindow->show();
  const int ExitCode = QApplication::exec();
  // The window goes before the units it uses stop.
  MainWindow.reset();
  return ExitCode;
}

int RunDesktop(int& Argc, char** Argv, const TMainWindowFactory& CreateMainWindow) {
  UseLocaleCodePage();
  TApplication App(Argc, Argv);
  TUnitsStartup Units;
  return RunMainWindow(CreateMainWindow);
}

}  // namespace vellum
