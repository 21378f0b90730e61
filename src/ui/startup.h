// The desktop program's start and exit. The units start in this order once the application
// object exists: the standard error box becomes the error display, the Qt dialog port is
// installed (CustomDlg reads the work area then), the deferred-call facility starts, the
// grid's shared style gets its option, and the object map unit creates its lock and map. (The
// main window's group set belongs to its TForm1.) Then the main window is created; its creation
// loads the message file, so the file is loaded before the window first shows. The event loop
// runs until the window closes; at exit the window goes first, then the object map is freed,
// the deferred calls stop, and the port and the error display are removed.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "memtbl/objmap.h"
#include "rtl/errordisplay.h"
#include "support/custdlg.h"
#include "syncrun/syncrun.h"
#include "ui/qtdialogport.h"

namespace vellum {

// The units' start-up for the lifetime of the object, their shut-down in reverse order when it
// goes. Construct it after the TApplication and destroy it after the main window.
class TUnitsStartup {
 public:
  TUnitsStartup();
  TUnitsStartup(const TUnitsStartup&) = delete;
  TUnitsStartup& operator=(const TUnitsStartup&) = delete;

  TQtDialogPort& Port() noexcept { return FPort; }

 private:
  // Members start in declaration order and stop in reverse.
  TErrorDisplayScope FErrorDisplay;
  TQtDialogPort FPort;
  TDialogPortScope FPortScope;
  TSyncRunScope FSyncRun;
  struct TGridUnit {
    TGridUnit();
  } FGridUnit;
  TObjMapUnit FObjMap;
};

// Creates the main window, which loads the message file as it is created. It may end the
// program with Halt (a missing message file) or throw, or give no window when the user chose
// none (the Open dialog of --choose cancelled). The main window's unit supplies it.
using TMainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Creates the main window with CreateMainWindow, shows it, runs the event loop until the last
// window closes, and destroys the window. Returns the event loop's exit code; 0 when
// CreateMainWindow gave no window; or 1 when the window could not be created: its exception
// has then gone to the error display (an EAbort silently) and no window has shown. Needs the
// application object and the units started.
int RunMainWindow(const TMainWindowFactory& CreateMainWindow);

// The whole life of the desktop program, for main(): the code page of the user's locale, the
// application object, the units' start-up, RunMainWindow, then the units' shut-down and the
// application object's end. When the application object cannot start (no display can be
// reached), the program ends at once with NoDisplayExitCode after the line SNoDisplay on
// stderr.
int RunDesktop(int& Argc, char** Argv, const TMainWindowFactory& CreateMainWindow);
inline constexpr int NoDisplayExitCode = 1;
inline constexpr const char* SNoDisplay =
    "vellum: no display could be reached to open the window; run it in a desktop session, "
    "or under xvfb-run without one";

}  // namespace vellum
