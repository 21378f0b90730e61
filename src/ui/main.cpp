// vellum [--choose] [FILE]: the desktop editor on FILE, by default "dec-systemmsg-e.dat" in the
// current directory, or with --choose the file the Open dialog chooses. The command line is
// read before the application object exists, so that --help, --version and a usage error need
// no display.
#include <iostream>
#include <memory>

#include "app/journal.h"
#include "ui/commandline.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"
#include "ui/windowsettings.h"

int main(int argc, char** argv) {
  const vellum::TCommandLine Line =
      vellum::ParseCommandLine(argc, argv, VELLUM_VERSION, std::cout, std::cerr);
  if (Line.ExitCode) return *Line.ExitCode;

  // Qt sees the program's name only: a file name must never be taken for one of its options.
  static char Name[] = "vellum";
  char* QtArgv[] = {argc > 0 && argv[0] ? argv[0] : Name, nullptr};
  int QtArgc = 1;
  // The journal and the settings outlive the window, which records the edits in the one and
  // what it remembers in the other.
  vellum::TJournal Journal(vellum::TJournal::DefaultFolder());
  std::unique_ptr<vellum::TWindowSettings> Settings;
  return vellum::RunDesktop(
      QtArgc, QtArgv, [&Line, &Journal, &Settings]() -> std::unique_ptr<QWidget> {
        Settings = std::make_unique<vellum::TWindowSettings>();
        std::string FileName = Line.FileName;
        if (Line.Choose && !vellum::ChooseStartFile(Settings.get(), FileName)) return nullptr;
        return std::make_unique<vellum::TMainWindow>(nullptr, FileName, &Journal, Settings.get());
      });
}
