/*
 * Builds a CLI11 parser with --version, --choose and one optional FILE, plus a help footer that
 * ends with the key list. It parses Argv into a TCommandLine whose FileName starts as
 * DefaultMsgFileName. CLI11's help, version and usage errors arrive as ParseError and become an
 * ExitCode. Only after a successful parse is --choose applied.
 */
#include "ui/commandline.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "ui/commands.h"

namespace vellum {

TCommandLine ParseCommandLine(int Argc, const char* const* Argv, const std::string& Version,
                              std::ostream& Out, std::ostream& Err) {
  TCommandLine Line;
  // A program started with no argument vector at all is started without arguments.
  if (Argc < 1 || !Argv || !Argv[0]) return Line;

  CLI::App App{"Vellum: the editor of decoded system-message tables", "vellum"};
  App.set_version_flag("--version", "vellum " + Version);
  bool Choose = false;
  App.add_flag("--choose", Choose,
               "without FILE, show the Open dialog (with the recent files) instead of opening " +
                   std::string(DefaultMsgFileName) + "; cancelling it ends the program");
  App.add_option("FILE", Line.FileName,
                 std::string("message file to open (default: ") + DefaultMsgFileName +
                     " in the current directory)")
      ->check([](const std::string& Name) {
        // A CLI11 check reports success with an empty string and failure with the message it
        // returns.
        return Name.empty() ? std::string("the file name is empty") : std::string();
      });
  App.footer("Without FILE the editor opens " + std::string(DefaultMsgFileName) +
             " in the current directory, and ends\n"
             "after an error message when there is none; with --choose, it shows the Open\n"
             "dialog instead. The file is written only by Save (in place), Save As and\n"
             "Update (to a name you choose); the previous file is kept with \".bak\"\n"
             "appended. Open and Open Recent (or a file dropped on the window) open another\n"
             "file, asking first when there are unsaved changes. Every posted change is kept\n"
             "in a recovery journal until it is saved, and offered back after a crash.\n\n"
             "Exit status: 0 when the window is closed (or the Open dialog of --choose\n"
             "cancelled), 1 when the file is not found or no\n"
             "display can be reached (DISPLAY or WAYLAND_DISPLAY unset, or the display\n"
             "refuses the connection), 2 on a usage error.\n\n"
             "Keys in the window (Help > Keys lists them too):\n" +
             KeyListText());
  try {
    App.parse(Argc, Argv);
  } catch (const CLI::ParseError& E) {
    // App.exit prints the help or version text to Out and returns 0, or prints the error to Err
    // and returns non-zero. For example, "--help" gives ExitCode 0, while an unknown option gives
    // ExitUsage.
    const int Code = App.exit(E, Out, Err);
    Line.ExitCode = Code == 0 ? 0 : ExitUsage;
    return Line;
  }
  // "vellum --choose" sets Choose and empties the default FileName. "vellum --choose a.msg" keeps
  // FileName "a.msg" with Choose false.
  if (Choose && App.count("FILE") == 0) {
    Line.Choose = true;
    Line.FileName.clear();
  }
  return Line;
}

}  // namespace vellum
