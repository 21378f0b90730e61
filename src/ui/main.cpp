// vellum: the desktop editor. It takes no arguments and opens "dec-systemmsg-e.dat" in the
// current directory.
#include <memory>

#include "ui/mainwindow.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  return vellum::RunDesktop(argc, argv, [] { return std::make_unique<vellum::TMainWindow>(); });
}
