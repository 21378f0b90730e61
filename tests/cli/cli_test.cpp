// End-to-end tests of vellum-cli: the real program on files the tests make.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstdio>
#include <string>

#include "app/msgfile.h"
#include "testutil.h"

namespace vellum {
namespace {

struct TRunResult {
  int Status = -1;
  std::string Out, Err;
};

std::string Quote(const std::string& Arg) {
  std::string Quoted = "'";
  for (char C : Arg) {
    if (C == '\'')
      Quoted += "'\\''";
    else
      Quoted += C;
  }
  return Quoted + "'";
}

class CliTest : public ::testing::Test {
 protected:
  TRunResult Run(const std::vector<std::string>& Args) {
    std::string Command = Quote(VELLUM_CLI_PATH);
    for (const std::string& Arg : Args) Command += " " + Quote(Arg);
    std::string ErrFile = Dir.File("stderr.txt");
    Command += " 2>" + Quote(ErrFile) + " </dev/null";
    TRunResult Result;
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (!Pipe) return Result;
    std::array<char, 4096> Buffer;
    size_t Got;
    while ((Got = std::fread(Buffer.data(), 1, Buffer.size(), Pipe)) > 0)
      Result.Out.append(Buffer.data(), Got);
    int Raw = ::pclose(Pipe);
    Result.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    Result.Err = test::ReadFileBytes(ErrFile);
    return Result;
  }
  test::TTempDir Dir;
};

TEST_F(CliTest, DemoThenCheckReportsIdenticalRoundTrip) {
  std::string File = Dir.File("demo.dat");
  TRunResult Demo = Run({"demo", "--records", "3000", "--seed", "5", File});
  ASSERT_EQ(Demo.Status, 0) << Demo.Err;
  TRunResult Check = Run({"check", File});
  ASSERT_EQ(Check.Status, 0) << Check.Err;
  EXPECT_EQ(Check.Out.substr(0, Check.Out.find('\n')), "records: 3000");
  EXPECT_NE(Check.Out.find("\ngroups: "), std::string::npos);
  EXPECT_NE(Check.Out.find("round trip: identical\n"), std::string::npos) << Check.Out;

  // The same seed gives the same bytes.
  std::string Again = Dir.File("again.dat");
  ASSERT_EQ(Run({"demo", "--records", "3000", "--seed", "5", Again}).Status, 0);
  EXPECT_EQ(test::ReadFileBytes(Again), test::ReadFileBytes(File));
}

TEST_F(CliTest, CheckReportsTheFirstDifferingByte) {
  // One record whose empty message is stored as 01 00: it writes back as 00.
  std::string File = test::Bytes({1, 0, 0, 0}) + std::string(8, '\0') + test::Bytes({1, 0}) +
                     std::string(4, '\0') + test::Bytes({1, 2, 3, 4}) + test::Bytes({0, 0}) +
                     std::string(20, '\0') + test::Bytes({0, 0});
  test::WriteFileBytes(Dir.File("m.dat"), File);
  TRunResult Check = Run({"check", Dir.File("m.dat")});
  ASSERT_EQ(Check.Status, 0) << Check.Err;
  EXPECT_EQ(Check.Out, "records: 1\ngroups: 1\nround trip: differs at offset 12\n");
}

TEST_F(CliTest, BrokenFilesAreErrorsWithTheClassAndMessage) {
  struct TCase {
    std::string Content, Expected;
  } Cases[] = {
      {test::Bytes({5, 0, 0, 0, 1, 2}), "EReadError: Stream read error\n"},
      {test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "ERangeError: "},
      {"", "EReadError: Stream read error\n"},
  };
  for (const TCase& Case : Cases) {
    test::WriteFileBytes(Dir.File("bad.dat"), Case.Content);
    TRunResult Check = Run({"check", Dir.File("bad.dat")});
    EXPECT_EQ(Check.Status, 1);
    EXPECT_EQ(Check.Out, "") << "no report on a partial load";
    EXPECT_EQ(Check.Err.substr(0, Case.Expected.size()), Case.Expected) << Check.Err;
  }
  TRunResult Missing = Run({"check", Dir.File("missing.dat")});
  EXPECT_EQ(Missing.Status, 1);
  EXPECT_EQ(Missing.Err.rfind("EFOpenError: Cannot open file", 0), 0u) << Missing.Err;
}

TEST_F(CliTest, ExportWritesOneLinePerRecordAndRefusesMessagesTheImportWouldChange) {
  std::string File = Dir.File("demo.dat");
  ASSERT_EQ(Run({"demo", "--records", "50", File}).Status, 0);
  TRunResult ToStdout = Run({"export", File});
  ASSERT_EQ(ToStdout.Status, 0) << ToStdout.Err;
  EXPECT_EQ(std::count(ToStdout.Out.begin(), ToStdout.Out.end(), '\n'), 51);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("out.tsv")}).Status, 0);
  EXPECT_EQ(test::ReadFileBytes(Dir.File("out.tsv")), ToStdout.Out);

  // One record: ID 9, AuxInt 0, the message "a<TAB>b", group 0, colour and AuxByte 0, two empty
  // texts, the block, two empty texts.
  std::string Tabbed = test::Bytes({1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 4, 'a', '\t', 'b', 0}) +
                       std::string(4, '\0') + std::string(4, '\0') + test::Bytes({0, 0}) +
                       std::string(20, '\0') + test::Bytes({0, 0});
  test::WriteFileBytes(Dir.File("tab.dat"), Tabbed);
  ASSERT_EQ(Run({"check", Dir.File("tab.dat")}).Status, 0) << "the fixture must decode";
  TRunResult Refused = Run({"export", Dir.File("tab.dat"), "-o", Dir.File("tab.tsv")});
  EXPECT_EQ(Refused.Status, 1);
  EXPECT_EQ(Refused.Err.rfind("EExportError: Cannot export: the messages of IDs 9 ", 0), 0u)
      << Refused.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir.File("tab.tsv")));
}

TEST_F(CliTest, EvalPrintsTheKindAndValueOfTheResult) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Out;
    const char* Err;
  } Cases[] = {
      {{"eval", "1 + 2 * 3"}, 0, "integer\t7\n", ""},
      {{"eval", "2147483648 + 1"}, 0, "int64\t2147483649\n", ""},
      {{"eval", "7.0 / 2"}, 0, "float\t3.5\n", ""},
      {{"eval", "1.0 / 3"}, 0, "float\t0.333333333333333\n", ""},
      {{"eval", "'it''s' || 5"}, 0, "string\tit's5\n", ""},
      {{"eval", "UPPER('\xc3\xa9t\xc3\xa9')"}, 0, "string\t\xc3\x89T\xc3\x89\n", ""},
      {{"eval", "'abc' LIKE 'a%' AND NOT FALSE"}, 0, "boolean\tTRUE\n", ""},
      {{"eval", "NULL IN (NULL)"}, 0, "boolean\tFALSE\n", ""},
      {{"eval", "COALESCE(NULL, NULL)"}, 0, "null\t\n", ""},
      {{"eval", "--", "-5"}, 0, "integer\t-5\n", ""},
      {{"eval", "x BETWEEN 1 OR 2"}, 1, "", "EParseError: unknown identifier: x\n"},
      {{"eval", "1 BETWEEN 1 OR 2"}, 1, "", "EParseError: \"AND\" expected\n"},
      {{"eval", "1 / 0"}, 1, "", "EDivByZero: Division by zero\n"},
      {{"eval", "NULL OR TRUE"}, 1, "", "EEvalError: unable to coerce values\n"},
      {{"eval", "?"}, 1, "", "EEvalError: unnamed parameters not set\n"},
      {{"eval", ""}, 1, "", "EParseError: misplaced \"\"\n"},
      {{"eval", "'\xd0\x96'"}, 1, "",
       "EConvertError: the expression has characters outside the code page\n"},
      {{"eval"}, 2, "", nullptr},
      {{"eval", "1", "2"}, 2, "", nullptr},
  };
  for (const TCase& C : Cases) {
    TRunResult R = Run(C.Args);
    std::string Shown = C.Args.size() > 1 ? C.Args.back() : "";
    EXPECT_EQ(R.Status, C.Status) << Shown << ": " << R.Err;
    EXPECT_EQ(R.Out, C.Out) << Shown;
    if (C.Err) {
      EXPECT_EQ(R.Err, C.Err) << Shown;
    }
  }
}

TEST_F(CliTest, ExportThenImportOfBothChangesNothingByteForByte) {
  std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "2000", "--seed", "3", File}).Status, 0);
  std::string Original = test::ReadFileBytes(File);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  TRunResult Import = Run({"import", File, Dir.File("m.tsv"), "--what", "both"});
  ASSERT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out, "lines: 2000\nrows changed: 0\nlines without a row: 0\n");
  EXPECT_EQ(test::ReadFileBytes(File), Original);
  EXPECT_EQ(test::ReadFileBytes(File + ".bak"), Original);
}

TEST_F(CliTest, ImportCountsChangedRowsAndLinesWithoutARowAndWritesWhereAsked) {
  std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "20", "--seed", "3", File}).Status, 0);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  std::string Export = test::ReadFileBytes(Dir.File("m.tsv"));
  // The first data line gets a new text and colour; a line for an ID nobody has is added.
  size_t First = Export.find('\n') + 1;
  size_t Tab = Export.find('\t', Export.find('\t', First) + 1);
  size_t TabEnd = Export.find('\t', Tab + 1);
  Export.replace(Tab + 1, TabEnd - Tab - 1, "Brand new text");
  Export += "999999\t0\tnobody\t#000000\t00\t00\t00\r\n";
  test::WriteFileBytes(Dir.File("m.tsv"), Export);

  TRunResult Colors =
      Run({"import", File, Dir.File("m.tsv"), "--what", "colors", "-o", Dir.File("c.dat")});
  ASSERT_EQ(Colors.Status, 0) << Colors.Err;
  EXPECT_EQ(Colors.Out, "lines: 21\nrows changed: 0\nlines without a row: 1\n");
  TRunResult Messages =
      Run({"import", File, Dir.File("m.tsv"), "--what", "messages", "-o", Dir.File("n.dat")});
  ASSERT_EQ(Messages.Status, 0) << Messages.Err;
  EXPECT_EQ(Messages.Out, "lines: 21\nrows changed: 1\nlines without a row: 1\n");
  EXPECT_FALSE(std::filesystem::exists(File + ".bak")) << "FILE itself was not written";
  TqzMemStream S;
  S.LoadFromFile(Dir.File("n.dat"));
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  EXPECT_EQ(Msgs[0].Message, "Brand new text");

  EXPECT_EQ(Run({"import", File, Dir.File("m.tsv"), "--what", "everything"}).Status, 2);
  TRunResult Missing = Run({"import", File, Dir.File("none.tsv")});
  EXPECT_EQ(Missing.Status, 1);
  EXPECT_EQ(Missing.Err.rfind("EFOpenError: ", 0), 0u) << Missing.Err;
}

TEST_F(CliTest, UsageErrorsExitTwoAndHelpAndVersionExitZero) {
  EXPECT_EQ(Run({}).Status, 2);
  EXPECT_EQ(Run({"frobnicate"}).Status, 2);
  EXPECT_EQ(Run({"check"}).Status, 2);
  EXPECT_EQ(Run({"demo", "--records", "many", Dir.File("x.dat")}).Status, 2);
  TRunResult Help = Run({"--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("check"), std::string::npos);
  TRunResult Version = Run({"--version"});
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out.rfind("vellum-cli ", 0), 0u) << Version.Out;
}

}  // namespace
}  // namespace vellum
