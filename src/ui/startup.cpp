#include "ui/startup.h"

#include <cstdio>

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
    if (!MainWindow) return 0;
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

namespace {

QtMessageHandler PreviousMessageHandler = nullptr;

// Qt ends the program with abort() when no platform can be started (no display): the window
// program says so in a line and ends with its error status instead.
void StartMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtFatalMsg) {
    if (PreviousMessageHandler) PreviousMessageHandler(Type, Context, Text);
    return;
  }
  // Qt's own text would suggest reinstalling the program; its warnings before it have named
  // the display already.
  std::fprintf(stderr, "%s\n", SNoDisplay);
  Halt(NoDisplayExitCode);
}

}  // namespace

int RunDesktop(int& Argc, char** Argv, const TMainWindowFactory& CreateMainWindow) {
  UseLocaleCodePage();
  PreviousMessageHandler = qInstallMessageHandler(StartMessageHandler);
  TApplication App(Argc, Argv);
  qInstallMessageHandler(PreviousMessageHandler);
  TUnitsStartup Units;
  return RunMainWindow(CreateMainWindow);
}

}  // namespace vellum
