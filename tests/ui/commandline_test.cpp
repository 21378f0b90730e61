#include "ui/commandline.h"
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

namespace vellum {
namespace {

struct TLineCase {
  const char* Name;
  std::vector<const char*> Args;  // after the program's name
  std::string FileName;           // the file opened, when the window is to open
  std::optional<int> ExitCode;
  const char* OutHas;   // a text the standard output holds ("" when it stays empty)
  const char* ErrHas;   // a text the standard error holds ("" when it stays empty)
  bool Choose = false;  // the Open dialog chooses the file
};

class CommandLineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(CommandLineTest, ReadsTheFileOrEndsWithItsStatus) {
  const TLineCase& C = GetParam();
  std::vector<const char*> Argv{"vellum"};
  Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
  std::ostringstream Out, Err;
  const TCommandLine Line =
      ParseCommandLine(static_cast<int>(Argv.size()), Argv.data(), "9.8.7", Out, Err);
  EXPECT_EQ(Line.ExitCode, C.ExitCode);
  if (!C.ExitCode) {
    EXPECT_EQ(Line.FileName, C.FileName);
    EXPECT_EQ(Line.Choose, C.Choose);
  }
  for (auto [Text, Has] : {std::pair{Out.str(), C.OutHas}, std::pair{Err.str(), C.ErrHas}}) {
    if (*Has)
      EXPECT_NE(Text.find(Has), std::string::npos) << Text;
    else
      EXPECT_EQ(Text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        TLineCase{"NoArgumentOpensTheDefaultFile", {}, "dec-systemmsg-e.dat", {}, "", ""},
        TLineCase{"AFileIsOpened",
                  {"mods/dec-systemmsg-ru.dat"},
                  "mods/dec-systemmsg-ru.dat",
                  {},
                  "",
                  ""},
        TLineCase{"AFileAfterTheEndOfOptionsMayBeginWithADash",
                  {"--", "-old.dat"},
                  "-old.dat",
                  {},
                  "",
                  ""},
        TLineCase{"ChooseWithoutAFileShowsTheOpenDialog", {"--choose"}, "", {}, "", "", true},
        TLineCase{"ChooseWithAFileOpensIt", {"--choose", "a.dat"}, "a.dat", {}, "", "", false},
        TLineCase{"HelpPrintsTheUsage", {"--help"}, "", 0, "Usage: vellum [OPTIONS] [FILE]", ""},
        TLineCase{"ShortHelpToo", {"-h", "a.dat"}, "", 0, "Exit status: 0", ""},
        TLineCase{"VersionPrintsTheVersion", {"--version"}, "", 0, "vellum 9.8.7\n", ""},
        TLineCase{
            "AnUnknownOptionIsAUsageError", {"--bogus", "a.dat"}, "", ExitUsage, "", "--bogus"},
        // Qt's own options are not taken: one is refused rather than opened as a file.
        TLineCase{"QtsOptionsAreNotTaken", {"-style", "fusion"}, "", ExitUsage, "", "-style"},
        TLineCase{"ASecondFileIsAUsageError", {"a.dat", "b.dat"}, "", ExitUsage, "", "b.dat"},
        TLineCase{"AnEmptyFileNameIsAUsageError", {""}, "", ExitUsage, "", "empty"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CommandLineWithoutArgvTest, NoArgumentVectorAtAllOpensTheDefaultFile) {
  std::ostringstream Out, Err;
  const TCommandLine Line = ParseCommandLine(0, nullptr, "1", Out, Err);
  EXPECT_FALSE(Line.ExitCode);
  EXPECT_EQ(Line.FileName, DefaultMsgFileName);
}

// The real program with no display to connect to: the command line is read first.
class ProgramWithoutDisplayTest : public ::testing::Test {
 protected:
  test::TRunResult Run(const std::string& Arg) {
    return test::RunProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                             "QT_QPA_PLATFORM", VELLUM_PATH, Arg},
                            Dir.File("stderr.txt"));
  }
  test::TTempDir Dir;
};

TEST_F(ProgramWithoutDisplayTest, HelpAndVersionPrintAndSucceed) {
  const test::TRunResult Help = Run("--help");
  EXPECT_EQ(Help.Status, 0) << Help.Err;
  EXPECT_NE(Help.Out.find("Usage: vellum [OPTIONS] [FILE]"), std::string::npos) << Help.Out;
  const test::TRunResult Version = Run("--version");
  EXPECT_EQ(Version.Status, 0) << Version.Err;
  EXPECT_EQ(Version.Out.rfind("vellum ", 0), 0u) << Version.Out;
}

// Qt would abort (status 134) when it finds no display; the program says what is missing and
// ends with the error status that --help lists.
TEST_F(ProgramWithoutDisplayTest, AFileWithoutADisplayIsAClearErrorWithStatus1) {
  const test::TRunResult Result = Run(Dir.File("dec-systemmsg-e.dat"));
  EXPECT_EQ(Result.Status, NoDisplayExitCode) << Result.Err;
  EXPECT_NE(Result.Err.find(SNoDisplay), std::string::npos) << Result.Err;
  EXPECT_NE(Run("--help").Out.find("no\ndisplay can be reached"), std::string::npos);
}

TEST_F(ProgramWithoutDisplayTest, AnUnknownOptionIsAUsageErrorNamingIt) {
  const test::TRunResult Result = Run("--bogus");
  EXPECT_EQ(Result.Status, ExitUsage);
  EXPECT_EQ(Result.Out, "");
  EXPECT_NE(Result.Err.find("--bogus"), std::string::npos) << Result.Err;
}

}  // namespace
}  // namespace vellum
