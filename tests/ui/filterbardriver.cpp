// The real window for the filter bar's smoke test, driven from outside by xdotool:
//   filterbar_driver FILE
// opens the main window on FILE on the platform Qt chooses (the virtual X display), prints
// "ready", then prints "rows: TEXT" each time the status bar's count of rows changes and
// "bar: shown" or "bar: hidden" each time the filter bar shows or hides, so that the test sees
// what the user would read.
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/application.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"

namespace {

void Say(const std::string& Line) {
  const std::string Text = Line + "\n";
  if (::write(STDOUT_FILENO, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size()))
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filterbar_driver FILE\n");
    return 2;
  }
  int QtArgc = 1;
  vellum::TApplication App(QtArgc, argv);
  vellum::TUnitsStartup Units;
  vellum::TMainWindow Window(nullptr, argv[1]);
  Window.show();
  QApplication::processEvents();
  Say("ready");
  std::string Rows;
  int Bar = -1;
  QTimer Watch;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    const std::string Now =
        Window.StatusSection(vellum::TStatusSection::ssRows)->text().toStdString();
    if (Now != Rows) Say("rows: " + (Rows = Now));
    if (const int Shown = Window.FilterBar->isVisible(); Shown != Bar)
      Say(std::string("bar: ") + ((Bar = Shown) ? "shown" : "hidden"));
  });
  Watch.start(50);
  return QApplication::exec();
}
