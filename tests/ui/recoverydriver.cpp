// The window of the recovery test, run as a program of its own so that the test can kill it:
//   recovery_driver FILE JOURNALFOLDER SEED STEPS
// opens the real main window on FILE with its journal in JOURNALFOLDER (on the offscreen
// platform unless QT_QPA_PLATFORM names another), prints "ready", then runs the seed's script
// (recoveryscript.h) through the window's own paths: a post as the grid posts a row, Undo and
// Redo through their commands. After each step it prints "done N", written straight to the
// pipe, and when the script is over it waits to be killed.
#include <unistd.h>

#include <QAction>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/journal.h"
#include "recoveryscript.h"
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
  if (argc != 5) {
    std::fprintf(stderr, "usage: recovery_driver FILE JOURNALFOLDER SEED STEPS\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int QtArgc = 1;
  vellum::TApplication App(QtArgc, argv);
  vellum::TUnitsStartup Units;
  vellum::TJournal Journal(argv[2]);
  vellum::TMainWindow Window(nullptr, argv[1], &Journal);
  Window.show();
  QApplication::processEvents();
  vellum::TForm1& Form = Window.Form();
  Say("ready");
  const auto Steps =
      vellum::test::MakeScript(static_cast<uint32_t>(std::stoul(argv[3])), std::stoi(argv[4]));
  for (size_t I = 0; I < Steps.size(); ++I) {
    const vellum::test::TScriptStep& Step = Steps[I];
    switch (Step.Kind) {
      case vellum::test::TScriptStep::skPost:
        Form.mtMsg.SetRecNo(Step.RecNo);
        Form.mtMsg.Edit();
        Form.mtMsgMessage->SetAsString(Step.Message);
        Form.mtMsg.Post();
        break;
      case vellum::test::TScriptStep::skUndo:
        Window.Action("actUndo")->trigger();
        break;
      case vellum::test::TScriptStep::skRedo:
        Window.Action("actRedo")->trigger();
        break;
    }
    QApplication::processEvents();
    Say("done " + std::to_string(I + 1));
  }
  for (;;) ::pause();
}
