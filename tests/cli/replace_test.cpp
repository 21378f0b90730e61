// End-to-end tests of vellum-cli replace: what it prints and writes, its options, and the rows
// and patterns it refuses with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "cli/clifixture.h"
#include "testutil.h"

namespace vellum {
namespace {

// Three records out of ID order: replace prints rows in ID order and writes them in file order.
class CliReplaceTest : public CliTest {
 protected:
  // Original keeps the file's bytes, so later cases can show that a run wrote nothing to FILE.
  void SetUp() override {
    WriteRecords(File, {
                           {30, 1, 0x0000FF, "Clan hall of clan 30"},
                           {10, 1, 0x123456, "clan\tten"},
                           {20, 2, 0x000000, "no match"},
                       });
    Original = test::ReadFileBytes(File);
  }
  // Reads a message file with ReadMsgFile and returns the message texts in file order.
  std::vector<std::string> MessagesOf(const std::string& Name) {
    TqzMemStream S;
    S.LoadFromFile(Name);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    std::vector<std::string> Texts;
    for (const TMsg& Msg : Msgs) Texts.push_back(Msg.Message);
    return Texts;
  }
  std::string File = Dir.File("m.dat");
  std::string Original;
};

TEST_F(CliReplaceTest, ReplacePrintsTheChangedRowsAndWritesWithTheBackup) {
  // "(?i)" makes the regex ignore case. It turns "Clan hall" into "Guild:hall" and "clan 30" into
  // "Guild:30", but "clan\tten" has no space after clan and stays as it is.
  TRunResult R = Run({"replace", File, "(?i)clan (\\w+)", "Guild:$1", "--regex"});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // Each printed row is the ID, the old message and the new one, tab-separated.
  EXPECT_EQ(R.Out, "30\tClan hall of clan 30\tGuild:hall of Guild:30\n");
  EXPECT_EQ(MessagesOf(File),
            (std::vector<std::string>{"Guild:hall of Guild:30", "clan\tten", "no match"}))
      << "in file order; \"clan<TAB>ten\" has no space after clan";
  // Without -o, FILE is rewritten and its previous bytes go to FILE.bak.
  EXPECT_EQ(test::ReadFileBytes(File + ".bak"), Original);
}

// Every case writes to out.dat with -o. A case whose Written list is the original texts expects no
// row to change.
TEST_F(CliReplaceTest, OptionsChooseTheMatchesAndTheRows) {
  struct TCase {
    std::vector<std::string> Args;
    std::vector<std::string> Written;
  };
  // The search is case-sensitive by default. --words skips "cla" because it sits inside a word.
  // --where limits the rows, and "$0" in a regex replacement is the whole match.
  const TCase Cases[] = {
      {{"clan", "guild"}, {"Clan hall of guild 30", "guild\tten", "no match"}},
      {{"clan", "guild", "--ignore-case"}, {"guild hall of guild 30", "guild\tten", "no match"}},
      {{"cla", "X", "--words"}, {"Clan hall of clan 30", "clan\tten", "no match"}},
      {{"clan", "X", "--words", "--ignore-case", "--where", "ID = 30"},
       {"X hall of X 30", "clan\tten", "no match"}},
      {{"[a-z]+", "<$0>", "--regex", "--where", "Group = 2"},
       {"Clan hall of clan 30", "clan\tten", "<no> <match>"}},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Args{"replace", File};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    Args.insert(Args.end(), {"-o", Dir.File("out.dat")});
    // Removes the previous case's output, so the exists check reflects only this run.
    std::filesystem::remove(Dir.File("out.dat"));
    TRunResult R = Run(Args);
    EXPECT_EQ(R.Status, 0) << C.Args[0] << ": " << R.Err;
    // Both cases that change nothing keep "clan\tten" as it was, so checking the first and third
    // texts is enough to recognise them.
    if (C.Written[0] == "Clan hall of clan 30" && C.Written[2] == "no match") {
      EXPECT_FALSE(std::filesystem::exists(Dir.File("out.dat"))) << C.Args[0] << ": no match";
      EXPECT_EQ(R.Out, "");
    } else {
      EXPECT_EQ(MessagesOf(Dir.File("out.dat")), C.Written) << C.Args[0];
    }
    // With -o the source file keeps its bytes in every case.
    EXPECT_EQ(test::ReadFileBytes(File), Original) << "-o leaves FILE as it was";
  }
}

TEST_F(CliReplaceTest, DryRunAndNoMatchWriteNothing) {
  // A dry run prints rows in ID order (10 before 30) and writes a tab in a message as the two
  // characters \t.
  TRunResult Dry = Run({"replace", File, "clan", "guild", "--dry-run"});
  EXPECT_EQ(Dry.Status, 0) << Dry.Err;
  EXPECT_EQ(Dry.Out,
            "10\tclan\\tten\tguild\\tten\n30\tClan hall of clan 30\tClan hall of guild 30\n");
  TRunResult None = Run({"replace", File, "nowhere", "x"});
  EXPECT_EQ(None.Status, 0) << None.Err;
  EXPECT_EQ(None.Out, "");
  // Neither the dry run nor a search with no match touches the file or makes a backup.
  EXPECT_EQ(test::ReadFileBytes(File), Original);
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));
}

// Status 1 means rows whose result is refused; status 2 means a pattern, filter, file or option
// that cannot be used. In both cases FILE and its backup stay as they were.
TEST_F(CliReplaceTest, RefusedRowsAndUnusablePatternsWriteNothing) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Err;  // the start of a line of standard error
  };
  // "clan\tten" becomes 1100 + 4 = 1104 characters, which the first case expects to be refused.
  const std::string Long(1100, 'x');
  // --where positions count from 1: in "ID =" character 5 is just past the end, and in "ID = 1 2"
  // character 8 is the stray "2".
  const TCase Cases[] = {
      {{"replace", File, "clan", Long}, 1, "10\tThe result has 1104 characters"},
      {{"replace", File, "clan", "\xe4\xb8\x80"}, 1, "10\tThe code page windows-1252 has no"},
      {{"replace", File, "x*", "y", "--regex"}, 2, "EReplaceError: The pattern matches empty text"},
      {{"replace", File, "(x", "y", "--regex"}, 2, "EReplaceError: The pattern does not compile"},
      {{"replace", File, "(x)", "$2", "--regex"}, 2, "EReplaceError: The replacement names $2"},
      {{"replace", File, "", "y"}, 2, "EReplaceError: The text to find is empty"},
      {{"replace", File, "x", "y", "--where", "ID ="},
       2,
       "EFilterError: --where, at character 5: "},
      {{"replace", File, "x", "y", "--where", "ID = 1 2"},
       2,
       "EFilterError: --where, at character 8: "},
      {{"replace", Dir.File("none.dat"), "x", "y"}, 2, "EFOpenError: "},
      {{"replace", File, "x"}, 2, "REPLACEMENT is required"},
      {{"replace", File, "x", "y", "--regexp"}, 2, "Unknown option \"--regexp\" of replace"},
  };
  for (const TCase& C : Cases) {
    TRunResult R = Run(C.Args);
    EXPECT_EQ(R.Status, C.Status) << C.Args[2] << ": " << R.Err;
    // Adding a leading newline to both sides makes the expected text match only at the start of a
    // line of standard error.
    EXPECT_NE(("\n" + R.Err).find("\n" + std::string(C.Err)), std::string::npos)
        << C.Args[2] << ": " << R.Err;
    EXPECT_EQ(test::ReadFileBytes(File), Original) << C.Args[2];
    EXPECT_FALSE(std::filesystem::exists(File + ".bak")) << C.Args[2];
  }
}

}  // namespace
}  // namespace vellum
