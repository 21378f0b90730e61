// The desktop program's command line, vellum [--choose] [FILE]. It is read before the application
// object exists, so that --help, --version and a mistyped option need no display. Qt's own options
// are not taken: the window starts with the program name only (QT_QPA_PLATFORM and Qt's other
// environment variables still apply).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/mainform.h"

namespace vellum {

struct TCommandLine {
  // The message file to open as the current file: FILE, or the editor's own file in the
  // current directory.
  std::string FileName = DefaultMsgFileName;
  // --choose without FILE: the Open dialog chooses the file instead of the default (FileName
  // is then empty). With FILE, --choose changes nothing.
  bool Choose = false;
  // Set when the program is to end at once with this status instead of opening the window:
  // 0 after --help or --version (the text went to Out), ExitUsage on a usage error (the
  // message went to Err).
  std::optional<int> ExitCode;
};

inline constexpr int ExitUsage = 2;

// Reads Argv[1 .. Argc): "--help" (or "-h") and "--version" print to Out, an unknown option,
// a second file or an empty file name is a usage error on Err; "--" ends the options, so that a
// file name may begin with "-". Version is printed after the program's name.
TCommandLine ParseCommandLine(int Argc, const char* const* Argv, const std::string& Version,
                              std::ostream& Out, std::ostream& Err);

}  // namespace vellum
