// End-to-end tests of vellum-cli lint: its statuses, its two outputs and its options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/clifixture.h"
#include "testutil.h"

namespace vellum {
namespace {

class LintTest : public CliTest {
 protected:
  // Writes Records into a file named Name in the fixture's directory and returns its path, so each
  // case builds its input in one line.
  std::string File(const std::string& Name, const std::vector<TRecord>& Records) {
    const std::string Path = Dir.File(Name);
    WriteRecords(Path, Records);
    return Path;
  }
};

// Each case gives the arguments after "lint", the exit status and the text that standard error
// must begin with. Status 0 is clean, 1 is errors, or warnings under --strict, and 2 is a refused
// command or an unreadable file.
TEST_F(LintTest, StatusIsOneForErrorsAndTwoForTrouble) {
  // Clean has a placeholder and a bare percent sign, and checked against itself it gives no
  // findings.
  const std::string Clean = File("clean.dat", {{1, 0, 0, "$s1 won."}, {2, 0, 0, "100% sure"}});
  // The bell control character gives only a warning, so the status stays 0 until --strict raises
  // it to 1.
  const std::string Warned = File("warned.dat", {{1, 0, 0, "bell\x07here"}});
  // Checked against Clean, both records differ from their reference, which makes the status 1.
  const std::string Wrong = File("wrong.dat", {{1, 0, 0, "won. "}, {2, 0, 0, "Sure: 100%"}});
  // ID 1 twice: with --only duplicate-id the two findings are information, so even --strict leaves
  // the status at 0.
  const std::string Repeated = File("repeated.dat", {{1, 0, 0, "a"}, {1, 0, 0, "b"}});
  // Broken holds six bytes that the reader refuses, both as FILE and as REF.
  const std::string Broken = Dir.File("broken.dat");
  test::WriteFileBytes(Broken, test::Bytes({5, 0, 0, 0, 1, 2}));
  // One row per command line; ErrStart only has to be a prefix, so a case can stop before text
  // that it does not test.
  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* ErrStart;  // the start of standard error
  } Cases[] = {
      {{Clean}, 0, "2 records checked without a reference: 0 errors, 0 warnings, 0 information\n"},
      {{Clean, "--reference", Clean}, 0, "2 records checked, 2 against a reference record: 0 "},
      {{Wrong, "--reference", Clean}, 1, "2 records checked, 2 against a reference record: 2 "},
      {{Warned}, 0, "1 record checked without a reference: 0 errors, 1 warning, 0 information"},
      {{Warned, "--strict"}, 1, "1 record checked"},
      {{Repeated, "--only", "duplicate-id", "--strict"},
       0,
       "2 records checked without a "
       "reference: 0 errors, 0 warnings, 2 "
       "information"},
      {{Clean, "--only", "length,bogus"}, 2, "--only: \"bogus\" is not a check; the checks are"},
      {{Clean, "--length-factor", "0.9"}, 2, "--length-factor: \"0.9\" is not a number from 1"},
      {{Clean, "--format", "csv"}, 2, "--format: \"csv\" is not one of text|tsv"},
      {{Clean, "--bogus"}, 2, "Unknown option \"--bogus\" of lint"},
      {{}, 2, "FILE is required"},
      {{"-", "--reference", "-"}, 2, "lint: FILE and REF cannot both be \"-\""},
      {{Broken}, 2, "EReadError: Cannot read file \""},
      {{Clean, "--reference", Broken}, 2, "EReadError: Cannot read file \""},
      {{Clean, "--reference", Dir.File("missing.dat")}, 2, "EFOpenError: Cannot open file"},
  };
  for (const auto& Case : Cases) {
    // Each case's arguments follow the subcommand name.
    std::vector<std::string> Args{"lint"};
    Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
    const TRunResult R = Run(Args);
    std::string Command;
    // The command line is rebuilt only to name the failing case in the assertion messages.
    for (const std::string& Arg : Case.Args) Command += " " + Arg;
    EXPECT_EQ(R.Status, Case.Status) << Command << "\n" << R.Err;
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(R.Err.rfind(Case.ErrStart, 0), 0u) << Command << "\n" << R.Err;
    // A refused command must print no findings at all.
    if (Case.Status == 2) {
      EXPECT_EQ(R.Out, "") << Command;
    }
  }
}

// The reference is matched to the edited file by ID and occurrence, not by position. The findings
// come sorted by ID, then by occurrence, whatever the order of records in either file.
TEST_F(LintTest, FindingsComeByIdThenOccurrenceAsTextOrTabSeparated) {
  // IDs out of order, ID 7 twice; the reference holds them in another order.
  const std::string Edited = File("edited.dat", {{9, 0, 0, "Take $s10."},
                                                 {7, 0, 0, "first\tline"},
                                                 {3, 0, 0, ""},
                                                 {7, 0, 0, "%d left, $s2"},
                                                 {4, 0, 0, "100% sure"}});
  const std::string Reference = File("reference.dat", {{7, 0, 0, "first line"},
                                                       {4, 0, 0, "Sure: 100%"},
                                                       {7, 0, 0, "$s1 and %d left"},
                                                       {3, 0, 0, "Was here."},
                                                       {9, 0, 0, "Take $s1."}});
  // ID 4 moves its "100%" without a finding, so a percent sign followed by a blank is not taken as
  // a placeholder. "$s10" is reported as extra rather than as "$s1" followed by a 0.
  const TRunResult Text = Run({"lint", Edited, "--reference", Reference});
  EXPECT_EQ(Text.Status, 1) << Text.Err;
  // The text form names the occurrence only for an ID that appears more than once. "Was here." has
  // 9 characters, and that count is the one the empty-message warning cites.
  EXPECT_EQ(Text.Out,
            "ID 3: warning (empty): empty, where the reference has 9 characters\n"
            "ID 7, occurrence 1: error (blanks): a tab at character 6: the export in the code "
            "page refuses the message, which its import would not bring back\n"
            "ID 7, occurrence 2: error (placeholders): placeholders differ from the reference: "
            "missing $s1; extra $s2\n"
            "ID 9: error (placeholders): placeholders differ from the reference: missing $s1; "
            "extra $s10\n");
  // The summary goes to standard error and the findings to standard output: 3 errors from IDs 7
  // and 9, and 1 warning from ID 3.
  EXPECT_EQ(Text.Err,
            "5 records checked, 5 against a reference record: 3 errors, 1 warning, 0 "
            "information\n");

  const TRunResult Tsv = Run({"lint", "--format", "tsv", Edited, "--reference", Reference});
  EXPECT_EQ(Tsv.Status, 1);
  // TSV columns are ID, check, severity, occurrence and message. The occurrence is always written,
  // so it is 1 even for IDs that appear once.
  EXPECT_EQ(Tsv.Out,
            "3\tempty\twarning\t1\tempty, where the reference has 9 characters\n"
            "7\tblanks\terror\t1\ta tab at character 6: the export in the code page refuses the "
            "message, which its import would not bring back\n"
            "7\tplaceholders\terror\t2\tplaceholders differ from the reference: missing $s1; "
            "extra $s2\n"
            "9\tplaceholders\terror\t1\tplaceholders differ from the reference: missing $s1; "
            "extra $s10\n");
  // The choice of format changes only standard output.
  EXPECT_EQ(Tsv.Err, Text.Err);
}

TEST_F(LintTest, OnlyAndTheLengthFactorChooseWhatIsFound) {
  // The first edited ID 1 has 54 characters (50 + " $s2") against 24 in the reference (20 + "
  // $s1"). That ratio of 2.25 is flagged by default but not with --length-factor 3.
  const std::string Twenty(20, 'r');
  // ID 2 has 1024 characters against 1000, a ratio of 1.024. Its length warning stays under factor
  // 3, so that finding does not come from the ratio.
  const std::string Edited = File("edited.dat", {{1, 0, 0, std::string(50, 't') + " $s2"},
                                                 {1, 0, 0, " lead"},
                                                 {2, 0, 0, std::string(1024, 'x')}});
  const std::string Reference =
      File("reference.dat", {{1, 0, 0, Twenty + " $s1"}, {2, 0, 0, std::string(1000, 'x')}});
  // Runs lint with the extra options and keeps every TSV column except the message, so the
  // expectations stay short.
  const auto Checks = [&](const std::vector<std::string>& Options) {
    std::vector<std::string> Args{"lint", "--format", "tsv", Edited, "--reference", Reference};
    Args.insert(Args.end(), Options.begin(), Options.end());
    const TRunResult R = Run(Args);
    // Any status except 2 will do here: findings may make it 1, but the options must be accepted.
    EXPECT_NE(R.Status, 2) << R.Err;
    // ID, check, severity and occurrence of each line.
    std::string Found;
    std::istringstream Lines(R.Out);
    // Cutting at the last tab drops the message column. The message itself holds no tab in these
    // cases.
    for (std::string Line; std::getline(Lines, Line);)
      Found += Line.substr(0, Line.rfind('\t')) + "\n";
    return Found;
  };
  // The leading blank of " lead" is the blanks error on occurrence 2 of ID 1.
  EXPECT_EQ(Checks({}),
            "1\tplaceholders\terror\t1\n1\tlength\twarning\t1\n1\tblanks\terror\t2\n"
            "2\tlength\twarning\t1\n");
  EXPECT_EQ(Checks({"--length-factor", "3"}),
            "1\tplaceholders\terror\t1\n1\tblanks\terror\t2\n2\tlength\twarning\t1\n");
  EXPECT_EQ(Checks({"--only", "blanks"}), "1\tblanks\terror\t2\n");
  // Blanks around the names given to --only are ignored. Both records with ID 1 get a duplicate-id
  // finding, and the sort by occurrence puts the blanks finding between them.
  EXPECT_EQ(Checks({"--only", " duplicate-id , blanks"}),
            "1\tduplicate-id\tinformation\t1\n1\tblanks\terror\t2\n"
            "1\tduplicate-id\tinformation\t2\n");
}

TEST_F(LintTest, TheDemoIsCleanAgainstItselfAndAScriptedEditIsCaught) {
  const std::string Demo = Dir.File("demo.dat");
  // The demo's 3000 records come from a fixed seed, so the edit below finds the same message on
  // every run.
  ASSERT_EQ(Run({"demo", "--records", "3000", "--seed", "7", Demo}).Status, 0);
  // REF "-" reads the reference from standard input, which Run's second argument feeds from the
  // demo file itself.
  const TRunResult Clean = Run({"lint", Demo, "--reference", "-"}, Demo);
  EXPECT_EQ(Clean.Status, 0) << Clean.Err;
  EXPECT_EQ(Clean.Out, "");
  EXPECT_EQ(Clean.Err,
            "3000 records checked, 3000 against a reference record: 0 errors, 0 warnings, 0 "
            "information\n");

  // A user's edit: the export, one message losing its "$s1" in a text editor, the import.
  const TRunResult Export = Run({"export", Demo});
  ASSERT_EQ(Export.Status, 0) << Export.Err;
  // In each exported line the message is the third tab-separated field and the occurrence is the
  // last.
  std::istringstream Lines(Export.Out);
  std::string Edited, Line, Id, Occurrence;
  while (std::getline(Lines, Line)) {
    // Start of the third field: one past the second tab.
    const size_t Message = Line.find('\t', Line.find('\t') + 1) + 1;
    // Only the first message that begins with "$s1 " is edited. Its 4 characters are removed, so
    // the import keeps a record that lacks the placeholder.
    if (Id.empty() && Line.compare(Message, 4, "$s1 ") == 0) {
      Line.erase(Message, 4);
      Id = Line.substr(0, Line.find('\t'));
      // The length drops the last character of the line along with everything before the last tab.
      Occurrence = Line.substr(Line.rfind('\t') + 1, Line.size() - Line.rfind('\t') - 2);
    }
    Edited += Line + "\n";
  }
  // The expected finding below needs such a message to exist in the demo.
  ASSERT_FALSE(Id.empty()) << "the demo has a message that begins with $s1";
  test::WriteFileBytes(Dir.File("edited.tsv"), Edited);
  const std::string Copy = Dir.File("copy.dat");
  // -o writes the import to Copy, which leaves Demo unchanged to serve as the reference.
  ASSERT_EQ(Run({"import", Demo, Dir.File("edited.tsv"), "-o", Copy}).Status, 0);

  const TRunResult Caught = Run({"lint", Copy, "--reference", Demo, "--format", "tsv"});
  EXPECT_EQ(Caught.Status, 1);
  // Only the edited record is reported, with the ID and occurrence taken from the export, and its
  // message has lost $s1 without gaining anything.
  EXPECT_EQ(Caught.Out, Id + "\tplaceholders\terror\t" + Occurrence +
                            "\tplaceholders differ from the reference: missing $s1\n");
}

}  // namespace
}  // namespace vellum
