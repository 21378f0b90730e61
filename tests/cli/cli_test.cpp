// End-to-end tests of vellum-cli: the real program on files the tests make.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "cli/clifixture.h"
#include "testutil.h"

namespace vellum {
namespace {

// Runs demo to write 3000 records from seed 5, then check on that file; check prints a "records:"
// line first, then a "groups:" line and the round trip line, and status 0 goes with a round trip
// that matches.
TEST_F(CliTest, DemoThenCheckReportsIdenticalRoundTrip) {
  std::string File = Dir.File("demo.dat");
  TRunResult Demo = Run({"demo", "--records", "3000", "--seed", "5", File});
  ASSERT_EQ(Demo.Status, 0) << Demo.Err;
  TRunResult Check = Run({"check", File});
  ASSERT_EQ(Check.Status, 0) << Check.Err;
  // Only the text before the first newline is compared, so the count must fill the whole first
  // line; with no newline at all, substr takes the whole output and the comparison fails.
  EXPECT_EQ(Check.Out.substr(0, Check.Out.find('\n')), "records: 3000");
  EXPECT_NE(Check.Out.find("\ngroups: "), std::string::npos);
  // The whole output is streamed on failure, so the message shows which round trip line came
  // instead.
  EXPECT_NE(Check.Out.find("round trip: identical\n"), std::string::npos) << Check.Out;

  // The same seed gives the same bytes.
  std::string Again = Dir.File("again.dat");
  // A second file from the same record count and seed.
  ASSERT_EQ(Run({"demo", "--records", "3000", "--seed", "5", Again}).Status, 0);
  // Byte equality means demo's output depends on nothing but its options: the same count and seed
  // give the same file.
  EXPECT_EQ(test::ReadFileBytes(Again), test::ReadFileBytes(File));
}

// A record with ID 7 whose message is stored as Message, and the rest empty.
std::string CheckRecord(const std::string& Message) {
  // The record is 40 bytes plus the message: the ID 7 as four little-endian bytes, four zero
  // bytes, Message, the bytes 1 2 3 4, then 4, 2, 20 and 2 zero bytes. With the one-byte message
  // {0} it is 41 bytes, the size the offsets below are built on.
  return test::Bytes({7, 0, 0, 0}) + std::string(4, '\0') + Message + test::Bytes({1, 2, 3, 4}) +
         test::Bytes({0, 0, 0, 0}) + test::Bytes({0, 0}) + std::string(20, '\0') +
         test::Bytes({0, 0});
}
// The trailer in the form the test texts use: a length byte, here 12 for the 11 letters and the
// closing zero byte, so the trailer takes 13 bytes.
const std::string CheckTrailer = "\x0CSafePackage" + std::string(1, '\0');

// Regression: check exited 0 when the round trip differed, and later without a word on stderr.
TEST_F(CliTest, CheckReportsTheFirstDifferingByteAndExitsOne) {
  const std::string File = Dir.File("m.dat");
  // Layout: the count (1 as four little-endian bytes) takes 4 bytes, the record 41 and the trailer
  // 13, 58 in all, so "xyz" starts at offset 58.
  test::WriteFileBytes(
      File, test::Bytes({1, 0, 0, 0}) + CheckRecord(test::Bytes({0})) + CheckTrailer + "xyz");
  TRunResult Check = Run({"check", File});
  EXPECT_EQ(Check.Status, 1);
  // Even when the round trip differs, the full report still goes to standard output, with the
  // offset of the first byte that differs.
  EXPECT_EQ(Check.Out, "records: 1\ngroups: 1\nround trip: differs at offset 58\n");
  // Standard error adds what the difference is: the three bytes past the trailer that writing back
  // drops, from the same offset.
  EXPECT_EQ(Check.Err, "ERoundTripError: Writing file \"" + File +
                           "\" back would lose 3 bytes after the trailer, from offset 58\n");
}

// Regression: a file whose texts writing back keeps, only in the writer's form, "differed".
TEST_F(CliTest, CheckTellsAChangeOfFormFromALoss) {
  // The count 1 as four bytes; every case has one counted record, so each report starts with
  // "records: 1" and "groups: 1".
  const std::string Count1 = test::Bytes({1, 0, 0, 0});
  // A 41-byte record whose message is the single zero byte, the form the "identical" case writes
  // back unchanged.
  const std::string Empty = CheckRecord(test::Bytes({0}));
  // One case: a name for failure messages, the bytes of the file, the expected round trip line and
  // the expected loss; an empty Err means status 0 and nothing on standard error.
  const struct {
    const char* Name;
    std::string File;
    std::string Trip;  // the round trip line
    std::string Err;   // after "back would lose "
  } Cases[] = {
      {"identical", Count1 + Empty + CheckTrailer, "identical", ""},
      {"an empty text as 01 00", Count1 + CheckRecord(test::Bytes({1, 0})) + CheckTrailer,
       "same content, 1 strings change form (wide to 8-bit: 0, shortest length: 0, one-byte "
       "empty: 1)",
       ""},
      {"wide text the code page has",
       Count1 + CheckRecord(test::Bytes({0x84, 'a', 0, 'b', 0, 'c', 0, 0, 0})) + CheckTrailer,
       "same content, 1 strings change form (wide to 8-bit: 1, shortest length: 0, one-byte "
       "empty: 0)",
       ""},
      {"a long length form",
       Count1 + CheckRecord(test::Bytes({0x44, 0, 'a', 'b', 'c', 0})) + CheckTrailer,
       "same content, 1 strings change form (wide to 8-bit: 0, shortest length: 1, one-byte "
       "empty: 0)",
       ""},
      {"no trailer", Count1 + Empty + CheckRecord(test::Bytes({1, 0})).substr(0, 0),
       "same content, 0 strings change form (wide to 8-bit: 0, shortest length: 0, one-byte "
       "empty: 0; trailer added)",
       ""},
      {"records past the count", Count1 + Empty + Empty + CheckTrailer, "differs at offset 45",
       "1 record past the count of 1, from offset 45"},
      {"a text's terminator", Count1 + CheckRecord(test::Bytes({2, 'a', '!'})) + CheckTrailer,
       "differs at offset 14", "the text of the message of record 1 (ID 7), from offset 12"},
      {"another trailer",
       Count1 + Empty +
           "\x04"
           "End" +
           std::string(1, '\0'),
       "differs at offset 45", "the trailer \"End\", from offset 45"},
      {"bytes that are no trailer", Count1 + Empty + test::Bytes({0x7F}), "differs at offset 45",
       "1 bytes after the records, from offset 45"},
  };
  // Every case overwrites the same m.dat. In "no trailer", substr(0, 0) adds nothing, so the file
  // ends right after the record, at 45. In the lossy cases, a record past the count begins at 45
  // (4 + 41); in "a text's terminator" the message's length byte is at 12, 'a' at 13 and '!' at
  // 14, where the terminator byte sits, so the first difference is 14 while the loss names the
  // text from 12; the other trailer and the stray 0x7F both start at 45.
  for (const auto& Case : Cases) {
    const std::string File = Dir.File("m.dat");
    test::WriteFileBytes(File, Case.File);
    TRunResult Check = Run({"check", File});
    // Case.Name is streamed so that a failure names its case, since all cases share one test.
    EXPECT_EQ(Check.Out, "records: 1\ngroups: 1\nround trip: " + Case.Trip + "\n") << Case.Name;
    // The status follows Err: 1 exactly when a loss is expected.
    EXPECT_EQ(Check.Status, Case.Err.empty() ? 0 : 1) << Case.Name;
    EXPECT_EQ(Check.Err, Case.Err.empty() ? ""
                                          : "ERoundTripError: Writing file \"" + File +
                                                "\" back would lose " + Case.Err + "\n")
        << Case.Name;
  }
}

// Regression: a read error said only "Stream read error", naming neither file nor place.
TEST_F(CliTest, BrokenFilesAreErrorsNamingTheFileTheRecordAndTheOffset) {
  // The file each case writes before every subcommand reads it.
  const std::string Bad = Dir.File("bad.dat");
  // The start every read error shares: the file's name in quotes, then what was being read.
  const std::string Cannot = "Cannot read file \"" + Bad + "\": ";
  // Two records of 45 bytes, from bytes 4 and 49: the second ends in its group (bytes 62-65).
  std::string TwoRecords = test::Bytes({2, 0, 0, 0});
  // Each record is 45 bytes: 8 zero bytes, the text "abc" with its length byte and terminator (5
  // bytes), then 8, 2, 20 and 2 zero bytes; after the 4-byte count the two records make 94 bytes.
  for (int I = 0; I < 2; ++I)
    TwoRecords += std::string(8, '\0') + test::Bytes({4, 'a', 'b', 'c', 0}) + std::string(8, '\0') +
                  std::string(2, '\0') + std::string(20, '\0') + std::string(2, '\0');
  // Cutting 30 bytes leaves 64, so the second record, from 49, has its text at 57 to 61 and the
  // file stops two bytes into the 4-byte field at 62; the error names 62, where that read began.
  TwoRecords.resize(TwoRecords.size() - 30);
  // The content to write and the text standard error must begin with.
  struct TCase {
    std::string Content, Expected;
  } Cases[] = {
      {test::Bytes({5, 0, 0, 0, 1, 2}),
       "EReadError: " + Cannot + "record 1 of 5: Stream read error at byte offset 4\n"},
      {TwoRecords,
       "EReadError: " + Cannot + "record 2 of 2: Stream read error at byte offset 62\n"},
      {test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "ERangeError: " + Cannot},
      {"", "EReadError: " + Cannot + "the record count: Stream read error at byte offset 0\n"},
  };
  // The four contents: a count of 5 with only two bytes after it, failing in record 1 at 4; the
  // cut pair, failing in record 2 at 62; a count of four 0xFF bytes, refused as a range error
  // whose detail is not compared; and an empty file, which fails on the count itself at 0.
  for (const TCase& Case : Cases) {
    test::WriteFileBytes(Bad, Case.Content);
    // The same broken FILE under each subcommand that reads a message file; import's export
    // none.tsv does not exist, yet the expected error is FILE's, so import reads FILE before it
    // opens the export.
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"check", Bad},
                                                 {"export", Bad},
                                                 {"filter", Bad, "ID > 0"},
                                                 {"import", Bad, Dir.File("none.tsv")}}) {
      TRunResult R = Run(Args);
      EXPECT_EQ(R.Status, 1) << Args[0];
      // A load that stops midway prints no partial report: standard output must stay empty.
      EXPECT_EQ(R.Out, "") << Args[0] << ": no report on a partial load";
      // Only a prefix is compared, so the range error's detail and anything after the expected
      // text may vary.
      EXPECT_EQ(R.Err.substr(0, Case.Expected.size()), Case.Expected) << Args[0];
    }
  }
  // None of the failed runs left a backup next to the file.
  EXPECT_FALSE(std::filesystem::exists(Bad + ".bak")) << "nothing was saved";
  TRunResult Missing = Run({"check", Dir.File("missing.dat")});
  EXPECT_EQ(Missing.Status, 1);
  // rfind from position 0 returns 0 only when standard error starts with the text; 0u matches the
  // size_t result.
  EXPECT_EQ(Missing.Err.rfind("EFOpenError: Cannot open file", 0), 0u) << Missing.Err;
}

// A 50-record demo exported to standard output and to a file with -o must give the same text.
TEST_F(CliTest, ExportWritesOneLinePerRecordAndRefusesMessagesTheImportWouldChange) {
  std::string File = Dir.File("demo.dat");
  ASSERT_EQ(Run({"demo", "--records", "50", File}).Status, 0);
  TRunResult ToStdout = Run({"export", File});
  ASSERT_EQ(ToStdout.Status, 0) << ToStdout.Err;
  // 51 line ends: the header line and one line per record.
  EXPECT_EQ(std::count(ToStdout.Out.begin(), ToStdout.Out.end(), '\n'), 51);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("out.tsv")}).Status, 0);
  EXPECT_EQ(test::ReadFileBytes(Dir.File("out.tsv")), ToStdout.Out);

  // One record: ID 9, AuxInt 0, the message "a<TAB>b", group 0, colour and AuxByte 0, two empty
  // texts, the block, two empty texts.
  std::string Tabbed = test::Bytes({1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 4, 'a', '\t', 'b', 0}) +
                       std::string(4, '\0') + std::string(4, '\0') + test::Bytes({0, 0}) +
                       std::string(20, '\0') + test::Bytes({0, 0});
  // The one-record file whose message holds a tab, laid out field by field as listed above.
  test::WriteFileBytes(Dir.File("tab.dat"), Tabbed);
  TRunResult Check = Run({"check", Dir.File("tab.dat")});
  // Check must decode the fixture first, so the refusal below is about the message and not about a
  // file that cannot be read.
  ASSERT_EQ(Check.Out.rfind("records: 1\n", 0), 0u) << "the fixture must decode: " << Check.Err;
  TRunResult Refused = Run({"export", Dir.File("tab.dat"), "-o", Dir.File("tab.tsv")});
  EXPECT_EQ(Refused.Status, 1);
  // Export refuses a message the import would read back changed and names the IDs, here 9; only
  // the start of the message is fixed.
  EXPECT_EQ(Refused.Err.rfind("EExportError: Cannot export file \"" + Dir.File("tab.dat") +
                                  "\": the messages of IDs 9 ",
                              0),
            0u)
      << Refused.Err;
  // A refused export creates no output file at all.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("tab.tsv")));
}

// Each case runs eval with its arguments and fixes the status, standard output as the kind and the
// value split by a tab, and standard error; a null Err leaves standard error unchecked.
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
      {{"eval", "'\xd0\x96'"},
       1,
       "",
       "EConvertError: the expression has characters outside the code page\n"},
      {{"eval"}, 2, "", nullptr},
      {{"eval", "1", "2"}, 2, "", nullptr},
  };
  // Notes on the cases: 2147483648 is past the 32-bit range, so the sum is int64; 1.0 / 3 prints
  // 15 significant digits; a doubled quote inside a string is one quote; UPPER turns the é, given
  // in UTF-8, into É, printed in UTF-8; NULL IN (NULL) is FALSE while NULL OR TRUE is an error;
  // "--" makes "-5" the expression; the last two lack or exceed the one expression and exit 2.
  for (const TCase& C : Cases) {
    TRunResult R = Run(C.Args);
    // With only "eval" there is no expression to show, so failure messages get an empty name.
    std::string Shown = C.Args.size() > 1 ? C.Args.back() : "";
    EXPECT_EQ(R.Status, C.Status) << Shown << ": " << R.Err;
    EXPECT_EQ(R.Out, C.Out) << Shown;
    // For the usage cases, status 2, only the status and an empty standard output are fixed; their
    // text may vary here.
    if (C.Err) {
      EXPECT_EQ(R.Err, C.Err) << Shown;
    }
  }
}

// Exporting a 2000-record demo and importing both messages and colours back must rebuild the file
// byte for byte.
TEST_F(CliTest, ExportThenImportOfBothChangesNothingByteForByte) {
  std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "2000", "--seed", "3", File}).Status, 0);
  std::string Original = test::ReadFileBytes(File);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  TRunResult Import =
      Run({"import", File, Dir.File("m.tsv"), "--what", "both", "-o", Dir.File("out.dat")});
  ASSERT_EQ(Import.Status, 0) << Import.Err;
  // Three report lines; no row changed because every line carries the values it was exported from.
  EXPECT_EQ(Import.Out, "lines: 2000\nrows changed: 0\nlines without a row: 0\n");
  // The -o file is compared with the bytes read before any import ran.
  EXPECT_TRUE(test::ReadFileBytes(Dir.File("out.dat")) == Original);
  // Onto FILE itself nothing is written at all.
  Import = Run({"import", File, Dir.File("m.tsv"), "--what", "both"});
  ASSERT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out,
            "lines: 2000\nrows changed: 0\nlines without a row: 0\n"
            "written: nothing, since no row changed\n");
  // FILE keeps its bytes, and no backup was made, since no write took place.
  EXPECT_TRUE(test::ReadFileBytes(File) == Original);
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));
}

// A demo file has IDs that several records share: every line of an export, or of any part of
// it, must reach its own record.
TEST_F(CliTest, AnExportOfRepeatedIdsImportsIntoEachRecord) {
  // 3000 records from seed 7; the assertion below checks that they hold enough repeated IDs for
  // the test to mean something.
  const std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "3000", "--seed", "7", File}).Status, 0);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  // The export that the changed and partial files are built from, and the text the results must
  // give back.
  const std::string Export = test::ReadFileBytes(Dir.File("m.tsv"));
  // Every message prefixed; the partial export keeps every tenth line.
  std::string Changed, Partial;
  // Lines counts the lines read, header included; Repeated counts data lines whose last column
  // does not begin with 1.
  size_t Lines = 0, Repeated = 0;
  // Walks the export a line at a time; each line, the last too, is taken to end in '\n', and Line
  // keeps that ending.
  for (size_t At = 0; At < Export.size();) {
    const size_t End = Export.find('\n', At) + 1;
    std::string Line = Export.substr(At, End - At);
    At = End;
    if (Lines++ == 0) {
      Changed += Line;
      Partial += Line;
      continue;
    }
    // One past the second tab: where the third column, the message, begins.
    const size_t Message = Line.find('\t', Line.find('\t') + 1) + 1;
    // rfind finds the last tab, so this looks at the first character of the last column.
    if (Line.compare(Line.rfind('\t') + 1, 1, "1") != 0) ++Repeated;
    // Each data line's message gets "T:" in front, so every changed record can be counted
    // afterwards.
    Line.insert(Message, "T:");
    Changed += Line;
    if (Lines % 10 == 0) Partial += Line;
  }
  // With few repeats, reaching records by ID alone would hardly be tested.
  ASSERT_GT(Repeated, 10u) << "the demo file has repeated IDs";
  test::WriteFileBytes(Dir.File("changed.tsv"), Changed);
  test::WriteFileBytes(Dir.File("partial.tsv"), Partial);

  // The export of the result, with the prefix taken off every changed text, must be the export
  // of the original.
  auto Unprefixed = [&](const std::string& Out, size_t* Prefixed) {
    // Exports the import's result over out.tsv, which both calls reuse.
    EXPECT_EQ(Run({"export", Out, "-o", Dir.File("out.tsv")}).Status, 0);
    std::string Text = test::ReadFileBytes(Dir.File("out.tsv"));
    // Each pass finds the first "\tT:" still there, erases the two letters after the tab and
    // counts one in *Prefixed; the loop ends when none is left.
    for (size_t At; (At = Text.find("\tT:")) != std::string::npos; ++*Prefixed)
      Text.erase(At + 1, 2);
    return Text;
  };
  // The whole changed export, messages only, into a.dat; FILE itself stays as it was.
  TRunResult Whole =
      Run({"import", File, Dir.File("changed.tsv"), "--what", "messages", "-o", Dir.File("a.dat")});
  ASSERT_EQ(Whole.Status, 0) << Whole.Err;
  // All 3000 rows changed, repeated IDs included, so no line fell on another line's record.
  EXPECT_EQ(Whole.Out, "lines: 3000\nrows changed: 3000\nlines without a row: 0\n");
  size_t Prefixed = 0;
  // With the prefixes taken off, the result exports as the file it came from: each record got its
  // own message.
  EXPECT_EQ(Unprefixed(Dir.File("a.dat"), &Prefixed), Export);
  EXPECT_EQ(Prefixed, 3000u);

  // The partial file, the header and 300 lines, into b.dat.
  TRunResult Part =
      Run({"import", File, Dir.File("partial.tsv"), "--what", "messages", "-o", Dir.File("b.dat")});
  ASSERT_EQ(Part.Status, 0) << Part.Err;
  // Only the 300 lines' rows change; the other 2700 records keep their messages, which the export
  // comparison then confirms.
  EXPECT_EQ(Part.Out, "lines: 300\nrows changed: 300\nlines without a row: 0\n");
  Prefixed = 0;
  EXPECT_EQ(Unprefixed(Dir.File("b.dat"), &Prefixed), Export);
  // Exactly 300 prefixes: none reached records with the same IDs that the partial file left out.
  EXPECT_EQ(Prefixed, 300u);
}

// A 20-record demo whose export gets one altered message and one extra line is imported once per
// --what choice.
TEST_F(CliTest, ImportCountsChangedRowsAndLinesWithoutARowAndWritesWhereAsked) {
  std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "20", "--seed", "3", File}).Status, 0);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  std::string Export = test::ReadFileBytes(Dir.File("m.tsv"));
  // The first data line gets a new text and colour; a line for an ID nobody has is added.
  size_t First = Export.find('\n') + 1;
  // Tab is the second tab of that line, which ends the second column; TabEnd, the next one, ends
  // the third, so the replace swaps the whole message.
  size_t Tab = Export.find('\t', Export.find('\t', First) + 1);
  size_t TabEnd = Export.find('\t', Tab + 1);
  Export.replace(Tab + 1, TabEnd - Tab - 1, "Brand new text");
  // A line with ID 999999, which no record of the demo file has, ending in CR LF like the export's
  // lines.
  Export += "999999\t0\tnobody\t#000000\t00\t00\t00\r\n";
  test::WriteFileBytes(Dir.File("m.tsv"), Export);

  // Colours only: the altered line's colour is still as exported, so no row changes.
  TRunResult Colors =
      Run({"import", File, Dir.File("m.tsv"), "--what", "colors", "-o", Dir.File("c.dat")});
  ASSERT_EQ(Colors.Status, 0) << Colors.Err;
  // 21 lines: the 20 exported plus the added one, which the report names by its ID.
  EXPECT_EQ(Colors.Out, "lines: 21\nrows changed: 0\nlines without a row: 1 (ID 999999)\n");
  TRunResult Messages =
      Run({"import", File, Dir.File("m.tsv"), "--what", "messages", "-o", Dir.File("n.dat")});
  ASSERT_EQ(Messages.Status, 0) << Messages.Err;
  // Messages: the one altered message changes one row.
  EXPECT_EQ(Messages.Out, "lines: 21\nrows changed: 1\nlines without a row: 1 (ID 999999)\n");
  // With -o, FILE is not written, so no backup of it appears.
  EXPECT_FALSE(std::filesystem::exists(File + ".bak")) << "FILE itself was not written";
  TqzMemStream S;
  S.LoadFromFile(Dir.File("n.dat"));
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  // The test takes the export's first data line to be the first record read back from n.dat.
  EXPECT_EQ(Msgs[0].Message, "Brand new text");

  // An unknown --what choice is a usage error, status 2.
  EXPECT_EQ(Run({"import", File, Dir.File("m.tsv"), "--what", "everything"}).Status, 2);
  // A missing export file is an open error, status 1.
  TRunResult Missing = Run({"import", File, Dir.File("none.tsv")});
  EXPECT_EQ(Missing.Status, 1);
  EXPECT_EQ(Missing.Err.rfind("EFOpenError: ", 0), 0u) << Missing.Err;
}

// A message file of four records in file order, one with a code page character and one with
// an empty message (a null in the table).
class CliFilterTest : public CliTest {
 protected:
  // Records given as ID, group, colour bytes and the message in the code page, in this file order;
  // "caf\xe9" is café in windows-1252.
  void SetUp() override {
    WriteRecords(File, {
                           {30, 2, 0x0000FF, "caf\xe9 au lait"},
                           {10, 1, 0x123456, "attack now"},
                           {20, 2, 0x000000, ""},
                           {40, 1, 0xABCDEF, "5"},
                       });
  }
  // The line the filter prints for a record of SetUp.
  static std::string Line(int32_t Id, int32_t Group, uint32_t ColorBytes, const char* Utf8) {
    // Builds one line of filter output: ID, group, the colour's display text and the message,
    // which the caller passes already in UTF-8, the form filter prints.
    return std::to_string(Id) + "\t" + std::to_string(Group) + "\t" +
           ColorDisplayText(ColorFromBytes(ColorBytes)) + "\t" + Utf8 + "\n";
  }
  // The member is set during construction, before SetUp writes the records to it.
  std::string File = Dir.File("m.dat");
};

// Output comes in ID order, not file order: "Group = 2" gives 20 before 30, and the empty
// expression lists all four from 10 to 40.
TEST_F(CliFilterTest, FilterPrintsTheRowsTheExpressionKeepsInIdOrder) {
  const std::string Cafe = Line(30, 2, 0x0000FF, "caf\xc3\xa9 au lait");
  struct TCase {
    const char* Expression;
    std::string Out;
  } Cases[] = {
      {"Group = 2", Line(20, 2, 0, "") + Cafe},
      {"Group = 1 AND Color <> 0",
       Line(10, 1, 0x123456, "attack now") + Line(40, 1, 0xABCDEF, "5")},
      {"Message = 'caf\xc3\xa9 au lait'", Cafe},
      {"ID > 100", ""},
      {"", Line(10, 1, 0x123456, "attack now") + Line(20, 2, 0, "") + Cafe +
               Line(40, 1, 0xABCDEF, "5")},
  };
  // The message test is written in UTF-8 and still matches the code page message; an expression no
  // row meets prints nothing and still exits 0.
  for (const TCase& C : Cases) {
    TRunResult R = Run({"filter", File, C.Expression});
    EXPECT_EQ(R.Status, 0) << C.Expression << ": " << R.Err;
    EXPECT_EQ(R.Out, C.Out) << C.Expression;
    EXPECT_EQ(R.Err, "") << C.Expression;
  }
}

// Row 20 has the empty message, a null; LIKE on it is an error, so that row drops out and is
// reported while the other three are tested as usual.
TEST_F(CliFilterTest, ARowWhoseTestFailsIsLeftOutAndReportedWithItsId) {
  // LIKE of the null message fails on row 20 alone.
  TRunResult R = Run({"filter", File, "Message LIKE '%a%'"});
  // Any row that could not be tested makes the status 1, even with rows printed.
  EXPECT_EQ(R.Status, 1) << "some rows could not be tested";
  EXPECT_EQ(R.Out,
            Line(10, 1, 0x123456, "attack now") + Line(30, 2, 0x0000FF, "caf\xc3\xa9 au lait"));
  // One distinct error: its text, then the row count and the one ID.
  EXPECT_EQ(R.Err, "EEvalError: unable to coerce values (1 row, ID 20)\n");
}

// Regression: every failing row printed a line of its own, and the status was 0.
TEST_F(CliFilterTest, RowErrorsAreReportedOncePerDistinctErrorWithTheirCount) {
  // Six new records replace SetUp's: three empty messages in group 1 (5, 7, 9), one match, and two
  // group 2 rows whose messages lack "harbour".
  WriteRecords(File, {{5, 1, 0, ""},
                      {6, 1, 0, "the harbour"},
                      {7, 1, 0, ""},
                      {8, 2, 0, "x"},
                      {9, 1, 0, ""},
                      {10, 2, 0, "y"}});
  // LIKE fails on 5, 7 and 9; on 8 and 10 it is FALSE, so the right side runs and ID - ID is 0;
  // only 6 passes.
  TRunResult R =
      Run({"filter", File, "Message LIKE '%harbour%' OR (Group = 2 AND 1 / (ID - ID) = 1)"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, Line(6, 1, 0, "the harbour"));
  // Each distinct error appears once with its count and first ID, here in the order of those first
  // IDs, 5 before 8.
  EXPECT_EQ(R.Err,
            "EEvalError: unable to coerce values (3 rows, the first ID 5)\n"
            "EDivByZero: Division by zero (2 rows, the first ID 8)\n");
}

// Regression: "ID = 41 ID = 2" filtered on ID = 41 and said nothing of the rest.
TEST_F(CliFilterTest, TextTheEvaluatorLeavesUnreadIsNamed) {
  // The evaluator stops after "ID = 10"; the rest is not an error but a note, and the filter runs
  // on what was read.
  TRunResult R = Run({"filter", File, "ID = 10 ID = 2"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Out, Line(10, 1, 0x123456, "attack now"));
  EXPECT_EQ(R.Err, "Note: the expression ends before \"ID = 2\", which was not read\n");
  // eval leaves the same kind of unread tail: the second string literal.
  TRunResult Eval = Run({"eval", "'caf\xc3\xa9' 'th\xc3\xa9'"});
  EXPECT_EQ(Eval.Status, 0) << Eval.Err;
  EXPECT_EQ(Eval.Out, "string\tcaf\xc3\xa9\n");
  // The unread text is quoted as given, in UTF-8.
  EXPECT_EQ(Eval.Err, "Note: the expression ends before \"'th\xc3\xa9'\", which was not read\n");
}

// Errors in compiling the expression exit 1 with nothing printed; a missing expression is a usage
// error, 2.
TEST_F(CliFilterTest, CompileErrorsBadFilesAndUsageErrorsFail) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Err;
  } Cases[] = {
      {{"filter", File, "Group = = 1"}, 1, "EParseError: misplaced \"=\"\n"},
      {{"filter", File, "Nope = 1"}, 1, "EDatabaseError: Field 'Nope' not found\n"},
      {{"filter", File, "Group = :Grp"}, 1, "EParseError: unknown parameter: Grp\n"},
      {{"filter", File, "Message = '\xd0\x96'"},
       1,
       "EConvertError: the expression has characters outside the code page\n"},
      {{"filter", File}, 2, nullptr},
  };
  // A null Err marks the usage case, whose message text is not fixed here.
  for (const TCase& C : Cases) {
    TRunResult R = Run(C.Args);
    // Args.back() is the expression, or the file name in the usage case.
    EXPECT_EQ(R.Status, C.Status) << C.Args.back() << ": " << R.Err;
    EXPECT_EQ(R.Out, "") << C.Args.back();
    if (C.Err) {
      EXPECT_EQ(R.Err, C.Err) << C.Args.back();
    }
  }
  // A file that does not decode completely prints nothing.
  test::WriteFileBytes(Dir.File("bad.dat"), test::Bytes({5, 0, 0, 0, 1, 2}));
  TRunResult Bad = Run({"filter", Dir.File("bad.dat"), "ID > 0"});
  EXPECT_EQ(Bad.Status, 1);
  // Nothing of the file is printed, although its count was read.
  EXPECT_EQ(Bad.Out, "");
  EXPECT_EQ(Bad.Err, "EReadError: Cannot read file \"" + Dir.File("bad.dat") +
                         "\": record 1 of 5: Stream read error at byte offset 4\n");
}

// Checks filter against rows computed here from the file decoded with ReadMsgFile.
TEST_F(CliTest, FilterAgreesWithTheDecodedFileOnAGeneratedOne) {
  const std::string File = Dir.File("demo.dat");
  ASSERT_EQ(Run({"demo", "--records", "500", "--seed", "11", File}).Status, 0);
  TqzMemStream S;
  S.LoadFromFile(File);
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  // Sorted by ID to match the order filter prints in.
  std::sort(Msgs.begin(), Msgs.end(), [](const TMsg& A, const TMsg& B) { return A.ID < B.ID; });
  // The group of the middle record, so the group has at least one record.
  const int32_t Group = Msgs[Msgs.size() / 2].Group;
  std::string Expected;
  // The expected lines: records of that group whose loaded message contains 'e', formatted as
  // filter prints them.
  for (const TMsg& Msg : Msgs)
    if (Msg.Group == Group && LoadedMessageText(Msg).find('e') != std::string_view::npos)
      Expected += std::to_string(Msg.ID) + "\t" + std::to_string(Msg.Group) + "\t" +
                  ColorDisplayText(ColorFromBytes(Msg.ColorBytes)) + "\t" +
                  std::string(LoadedMessageText(Msg)) + "\n";
  // An empty expectation would let a filter that prints nothing pass.
  ASSERT_NE(Expected, "");
  // LIKE fails on the empty messages (nulls) of the group.
  std::vector<int32_t> Failing;
  // The group's empty messages, in ID order, so front() is the first failing ID.
  for (const TMsg& Msg : Msgs)
    if (Msg.Group == Group && LoadedMessageText(Msg).empty()) Failing.push_back(Msg.ID);
  TRunResult R =
      Run({"filter", File, "Group = " + std::to_string(Group) + " AND Message LIKE '%e%'"});
  EXPECT_EQ(R.Out, Expected);
  // Status 1 exactly when some row of the group failed.
  EXPECT_EQ(R.Status, Failing.empty() ? 0 : 1) << R.Err;
  if (!Failing.empty()) {
    // The report says "1 row, ID n" for one row and "k rows, the first ID n" for more, as the
    // filter tests above fix.
    EXPECT_NE(R.Err.find("(" + std::to_string(Failing.size()) +
                         (Failing.size() == 1 ? " row, ID " : " rows, the first ID ") +
                         std::to_string(Failing.front()) + ")\n"),
              std::string::npos)
        << R.Err;
  }
}

// Status 2 for no arguments, an unknown subcommand, a subcommand missing its file, and a count
// that is not a number; help and version print to standard output and exit 0.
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
  // The version line starts with the program's name and a space.
  EXPECT_EQ(Version.Out.rfind("vellum-cli ", 0), 0u) << Version.Out;
}

// Regression: output that could not be written (a full disk) ended with status 0.
TEST_F(CliTest, OutputThatCannotBeWrittenCompletelyIsAnError) {
  // The file every reading subcommand below uses.
  const std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "3000", File}).Status, 0);
  // The error to find: the program's prefix plus the C library's text for a full device.
  const std::string Full =
      "EWriteError: Cannot write to standard output. " + std::string(std::strerror(ENOSPC)) + "\n";
  // Each run writes to standard output: -o - for export and import, "-" as demo's file, and the
  // default for the rest.
  for (const std::vector<std::string>& Args : {std::vector<std::string>{"check", File},
                                               {"export", File},
                                               {"export", File, "-o", "-"},
                                               {"filter", File, "ID > 0"},
                                               {"eval", "1"},
                                               {"demo", "-"},
                                               {"import", File, Dir.File("none.tsv"), "-o", "-"}}) {
    // import needs a real export, so none.tsv is made from the file before import runs.
    if (Args[0] == "import") {
      ASSERT_EQ(Run({"export", File, "-o", Dir.File("none.tsv")}).Status, 0);
    }
    // Standard input is /dev/null and standard output /dev/full, where every write fails with
    // ENOSPC.
    TRunResult R = Run(Args, "/dev/null", "/dev/full");
    EXPECT_EQ(R.Status, 1) << Args[0];
    // find rather than equality, since other lines may come before or after it.
    EXPECT_NE(R.Err.find(Full), std::string::npos) << Args[0] << ": " << R.Err;
  }
}

// "-" stands for standard input or standard output by position; Run's second argument is the file
// standard input reads.
TEST_F(CliTest, ADashIsStandardInputForFileAndExportAndStandardOutputForOutput) {
  const std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "40", "--seed", "2", File}).Status, 0);
  const std::string Original = test::ReadFileBytes(File);

  // demo to "-" writes the file to standard output, the same bytes as the file on disk.
  TRunResult Demo = Run({"demo", "--records", "40", "--seed", "2", "-"});
  EXPECT_EQ(Demo.Status, 0) << Demo.Err;
  EXPECT_EQ(Demo.Out, Original);
  // No file named "-" was made in the working directory.
  EXPECT_FALSE(std::filesystem::exists("-"));

  // check of "-" reads the file from standard input and reports as it does for the file by name.
  TRunResult Check = Run({"check", "-"}, File);
  EXPECT_EQ(Check.Status, 0) << Check.Err;
  EXPECT_EQ(Check.Out, Run({"check", File}).Out);

  // Both dashes: FILE from standard input and the export to standard output.
  TRunResult Export = Run({"export", "-", "-o", "-"}, File);
  EXPECT_EQ(Export.Status, 0) << Export.Err;
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  EXPECT_EQ(Export.Out, test::ReadFileBytes(Dir.File("m.tsv")));

  // filter of "-" with the file on standard input prints what it prints for the file by name.
  TRunResult Filter = Run({"filter", "-", "ID > 0"}, File);
  EXPECT_EQ(Filter.Out, Run({"filter", File, "ID > 0"}).Out);

  // The export from standard input; FILE itself, unchanged, is not written.
  TRunResult Import = Run({"import", File, "-"}, Dir.File("m.tsv"));
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out,
            "lines: 40\nrows changed: 0\nlines without a row: 0\n"
            "written: nothing, since no row changed\n");
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));

  // The message file from standard input, saved to -o; or to standard output, the report then
  // going to standard error.
  TRunResult FromInput = Run({"import", "-", Dir.File("m.tsv"), "-o", Dir.File("n.dat")}, File);
  EXPECT_EQ(FromInput.Status, 0) << FromInput.Err;
  EXPECT_EQ(test::ReadFileBytes(Dir.File("n.dat")), Original);
  // With -o -, standard output carries the message file, so the report moves to standard error.
  TRunResult ToOutput = Run({"import", "-", Dir.File("m.tsv"), "-o", "-"}, File);
  EXPECT_EQ(ToOutput.Status, 0) << ToOutput.Err;
  EXPECT_EQ(ToOutput.Out, Original);
  EXPECT_EQ(ToOutput.Err, "lines: 40\nrows changed: 0\nlines without a row: 0\n");

  // Usage errors of import's dashes, with the file on standard input.
  const struct {
    std::vector<std::string> Args;
    const char* Err;
  } Usage[] = {
      {{"import", "-", Dir.File("m.tsv")}, "import: FILE \"-\" (standard input) needs -o OUT\n"},
      {{"import", "-", "-", "-o", Dir.File("x.dat")},
       "import: FILE and EXPORT cannot both be \"-\" (standard input)\n"},
  };
  for (const auto& Case : Usage) {
    TRunResult R = Run(Case.Args, File);
    EXPECT_EQ(R.Status, 2);
    // Only the first line of standard error is compared.
    EXPECT_EQ(R.Err.substr(0, R.Err.find('\n') + 1), Case.Err);
  }
  // The refused second case did not create its -o file.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("x.dat")));

  // /dev/null gives zero bytes: the count itself fails at 0, and the message names standard input.
  TRunResult Broken = Run({"check", "-"}, "/dev/null");
  EXPECT_EQ(Broken.Status, 1);
  EXPECT_EQ(Broken.Err,
            "EReadError: Cannot read standard input: the record count: Stream read error at "
            "byte offset 0\n");
}

// Regression: a FIFO blocked every subcommand, /dev/zero was read until memory ran out, and a
// folder given as -o became FILE.bak... of the folder.
TEST_F(CliTest, OnlyRegularFilesAreReadAndReplaced) {
  // A 20-record demo and its export, both regular files, to compare after the refusals.
  const std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "20", File}).Status, 0);
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("m.tsv")}).Status, 0);
  const std::string Original = test::ReadFileBytes(File);
  const std::string Fifo = Dir.File("fifo");
  // A FIFO no process writes to: opening it for reading would block.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  const std::string Folder = Dir.File("folder");
  // An empty folder.
  std::filesystem::create_directory(Folder);

  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } Cases[] = {
      {{"check", Fifo}, "EFOpenError: Cannot open file \"" + Fifo + "\". It is a pipe"},
      {{"check", "/dev/zero"}, "EFOpenError: Cannot open file \"/dev/zero\". It is a device"},
      {{"filter", Folder, "ID > 0"},
       "EFOpenError: Cannot open file \"" + Folder + "\". It is a folder"},
      {{"import", File, Fifo}, "EFOpenError: Cannot open file \"" + Fifo + "\". It is a pipe"},
      {{"import", File, Dir.File("m.tsv"), "-o", Folder},
       "EFCreateError: Cannot save file \"" + Folder + "\". It is a folder"},
      {{"export", File, "-o", Fifo},
       "EFCreateError: Cannot save file \"" + Fifo + "\". It is a pipe"},
      {{"demo", Folder}, "EFCreateError: Cannot save file \"" + Folder + "\". It is a folder"},
  };
  // Read refusals: a pipe, a device and a folder as FILE or export; write refusals: a folder as
  // import's or demo's output and a pipe as export's; each message names what the path is.
  for (const auto& Case : Cases) {
    TRunResult R = Run(Case.Args);
    EXPECT_EQ(R.Status, 1) << Case.Args[0] << " " << Case.Args[1];
    // Prefix only: whatever follows "It is a ..." may vary.
    EXPECT_EQ(R.Err.substr(0, Case.Err.size()), Case.Err) << R.Err;
  }
  // The folder given as output is still an empty folder, and no backup of it or of FILE appeared.
  EXPECT_TRUE(std::filesystem::is_directory(Folder));
  EXPECT_TRUE(std::filesystem::is_empty(Folder));
  EXPECT_FALSE(std::filesystem::exists(Folder + ".bak"));
  EXPECT_EQ(test::ReadFileBytes(File), Original);
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));

  // An output file reached through a link: the file gets the content, the link stays.
  std::filesystem::create_symlink("m.tsv", Dir.File("link.tsv"));
  // Exports in UTF-8 through the link.
  ASSERT_EQ(Run({"export", File, "-o", Dir.File("link.tsv"), "--encoding", "utf-8"}).Status, 0);
  // The link is still a link after the export.
  EXPECT_TRUE(std::filesystem::is_symlink(Dir.File("link.tsv")));
  // The target now holds the UTF-8 export: the byte-order mark, then the header starting with "id"
  // and a tab.
  EXPECT_EQ(test::ReadFileBytes(Dir.File("m.tsv")).rfind("\xEF\xBB\xBFid\t", 0), 0u);
}

// Regression: "-ABS(5)" and "-x" were taken for options ("EXPRESSION is required").
TEST_F(CliTest, AnExpressionMayBeginWithADash) {
  // A dash at the start of an expression is taken as the expression, not an option; "--" still
  // ends the options.
  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* Out;
    const char* Err;
  } Cases[] = {
      {{"eval", "-5"}, 0, "integer\t-5\n", ""},
      {{"eval", "-2.5 * 2"}, 0, "float\t-5\n", ""},
      {{"eval", "--", "-5"}, 0, "integer\t-5\n", ""},
      {{"eval", "--", "--help"}, 1, "", "EParseError: "},
      // The language has no general minus sign: the evaluator refuses them, as expressions.
      {{"eval", "-ABS(5)"}, 1, "", "EParseError: "},
      {{"eval", "-x"}, 1, "", "EParseError: "},
  };
  // "-2.5 * 2" prints -5 with no fraction; after "--", "--help" is an expression and fails to
  // parse.
  for (const auto& Case : Cases) {
    TRunResult R = Run(Case.Args);
    EXPECT_EQ(R.Status, Case.Status) << Case.Args.back() << ": " << R.Err;
    EXPECT_EQ(R.Out, Case.Out) << Case.Args.back();
    // strlen gives the prefix length; each Err is a prefix, so for the refused ones only the error
    // class is fixed.
    EXPECT_EQ(R.Err.substr(0, std::strlen(Case.Err)), Case.Err) << Case.Args.back();
  }
  const std::string File = Dir.File("m.dat");
  ASSERT_EQ(Run({"demo", "--records", "30", File}).Status, 0);
  // The negative literal on the left side of the comparison.
  TRunResult All = Run({"filter", File, "-1 < ID"});
  EXPECT_EQ(All.Status, 0) << All.Err;
  EXPECT_EQ(All.Out, Run({"filter", File, "ID > -1"}).Out);
  // 30 lines: every record of the demo file passed.
  EXPECT_EQ(std::count(All.Out.begin(), All.Out.end(), '\n'), 30);
}

// Each case fixes the start of standard error, with status 2 and nothing on standard output.
TEST_F(CliTest, UsageErrorsNameWhatIsWrong) {
  const struct {
    std::vector<std::string> Args;
    std::string Err;  // the first line
  } Cases[] = {
      {{"frobnicate"},
       "Unknown subcommand \"frobnicate\"; the subcommands are check, demo, diff, eval, export, "
       "filter, import, lint, merge"},
      {{"--frobnicate", "check", "x"}, "Unknown option \"--frobnicate\""},
      {{"check", "--bogus", "x"}, "Unknown option \"--bogus\" of check"},
      {{"export", "x", "--output=y", "--encode", "utf-8"}, "Unknown option \"--encode\" of export"},
      {{"demo", "--records", "abc", "x"},
       "--records: \"abc\" is not a whole number from 0 to 10000000"},
      {{"demo", "--records", "10000001", "x"},
       "--records: \"10000001\" is not a whole number from 0 to 10000000"},
      {{"import", "a", "b", "--what", "nope"},
       "--what: \"nope\" is not one of both|colors|messages"},
      {{"export", "a", "--encoding", "latin1"},
       "--encoding: \"latin1\" is not one of codepage|utf-8"},
      {{"import", "a", "b", "--encoding", "latin1"},
       "--encoding: \"latin1\" is not one of auto|codepage|utf-8"},
      // Regression: "FILE is required", as if the argument were not there.
      {{"check", "-x.dat"},
       "Unknown option \"-x.dat\" of check; a file name that begins with \"-\" goes after "
       "\"--\" (check -- -x.dat)"},
      {{"export", "a", "-q"}, "Unknown option \"-q\" of export"},
      {{"--codepage", "no-such-page", "eval", "1"},
       "--codepage: Unknown code page \"no-such-page\""},
      {{},
       "A subcommand is required: check, demo, diff, eval, export, filter, import, lint, merge"},
  };
  // --records takes 0 to 10000000, so 10000001 is refused like "abc"; each --what and --encoding
  // error lists the choices, and import's --encoding has auto, which export's lacks; "-x.dat" gets
  // a hint to put it after "--".
  for (const auto& Case : Cases) {
    TRunResult R = Run(Case.Args);
    EXPECT_EQ(R.Status, 2) << Case.Err;
    // Compared as a prefix, so later lines may vary.
    EXPECT_EQ(R.Err.substr(0, Case.Err.size()), Case.Err) << R.Err;
    EXPECT_EQ(R.Out, "");
  }
  // A subcommand's help lists its choices by name.
  TRunResult Help = Run({"import", "--help"});
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("both|colors|messages"), std::string::npos) << Help.Out;
  // No "->" in the help text.
  EXPECT_EQ(Help.Out.find("->"), std::string::npos) << "choices show their names";
  TRunResult Main = Run({"--help"});
  EXPECT_NE(Main.Out.find("Exit status: 0 when"), std::string::npos) << Main.Out;
  // The default code page and the locale it comes from; the expected text shows that Run gives the
  // program the locale C.
  EXPECT_NE(Main.Out.find("code page windows-1252 (the one of the locale \"C\""), std::string::npos)
      << Main.Out;
  // A code page named by the option is said to come from --codepage.
  TRunResult Named = Run({"--codepage", "windows-1251", "--help"});
  EXPECT_NE(Named.Out.find("code page windows-1251 (named by --codepage)"), std::string::npos)
      << Named.Out;
}

// The default code page lacks Zhe, so eval fails with 1.
TEST_F(CliTest, TheCodePageCanBeNamedAndEverythingPrintedIsUtf8) {
  // Zhe is in windows-1251, not in the locale's windows-1252.
  const std::string Zhe = "\xd0\x96";
  EXPECT_EQ(Run({"eval", "'" + Zhe + "'"}).Status, 1);
  // The option before the subcommand, or after it in the --name=value form: both make the literal
  // a code page text that prints back in UTF-8.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--codepage", "windows-1251", "eval", "'" + Zhe + "'"},
        {"eval", "--codepage=windows-1251", "'" + Zhe + "'"}}) {
    TRunResult R = Run(Args);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "string\t" + Zhe + "\n");
  }

  // An error message quoting a text of the code page (an export's field) and naming a file
  // (UTF-8 bytes of the system) prints both as UTF-8.
  const std::string File = Dir.File("caf\xc3\xa9.dat");
  // One record, in a file whose name holds the UTF-8 é.
  WriteRecords(File, {{1, 1, 0, "one"}});
  test::WriteFileBytes(Dir.File("e.tsv"), "id\r\ncaf\xe9\t1\tx\t#000000\t00\t00\t00\r\n");
  TRunResult R = Run({"import", File, Dir.File("e.tsv")});
  EXPECT_EQ(R.Status, 1);
  // Both the bad field and the file name are printed in UTF-8.
  EXPECT_EQ(R.Err, "EConvertError: 'caf\xc3\xa9' is not a valid integer value (line 2 of \"" +
                       Dir.File("e.tsv") + "\")\n");
  // A count of 1 and no record: reading record 1 fails, and the message names the file as given.
  test::WriteFileBytes(File, test::Bytes({1, 0, 0, 0}));
  TRunResult Broken = Run({"check", File});
  EXPECT_EQ(Broken.Err.rfind("EReadError: Cannot read file \"" + File + "\": record 1 of 1", 0), 0u)
      << Broken.Err;
}

// A message file whose messages hold characters of windows-1252 beyond ASCII, and exports of
// it in UTF-8: the program's own, and one as a spreadsheet saves it.
class CliUtf8ExportTest : public CliTest {
 protected:
  // Four records with code page characters: é, è, ü, ß and € (0x80), and an empty message last.
  void SetUp() override {
    WriteRecords(File, {{3, 1, 0x102030, "caf\xe9 cr\xe8me"},
                        {1, 2, 0x0000FF,
                         "Gr\xfc\xdf"
                         "e aus der Stra\xdf"
                         "e"},
                        {2, 1, 0xABCDEF, "5 \x80 each"},
                        {4, 2, 0, ""}});
    // The bytes as written, for the byte-for-byte checks.
    Original = test::ReadFileBytes(File);
  }
  std::string File = Dir.File("m.dat");
  std::string Original;
};

TEST_F(CliUtf8ExportTest, TheUtf8ExportHoldsTheSameRowsAndImportsBackByteForByte) {
  // The code page export, the default.
  TRunResult Ansi = Run({"export", File});
  TRunResult Utf8 = Run({"export", File, "--encoding", "utf-8"});
  ASSERT_EQ(Utf8.Status, 0) << Utf8.Err;
  // The same row texts, converted, with LF line ends after the mark.
  std::string Converted = "\xEF\xBB\xBF";
  // The UTF-8 export ends lines with LF where the code page one has CR LF, so every CR is dropped.
  for (char C : Ansi.Out) {
    if (C == '\r') continue;
    Converted += C;
  }
  // The lengths count code page bytes: "café crème" is 10, the German text 20 and "5 € each" 8;
  // each is swapped for its UTF-8 bytes.
  Converted.replace(Converted.find("caf\xe9 cr\xe8me"), 10, "caf\xc3\xa9 cr\xc3\xa8me");
  Converted.replace(Converted.find("Gr\xfc\xdf"
                                   "e aus der Stra\xdf"
                                   "e"),
                    20,
                    "Gr\xc3\xbc\xc3\x9f"
                    "e aus der Stra\xc3\x9f"
                    "e");
  Converted.replace(Converted.find("5 \x80 each"), 8, "5 \xe2\x82\xac each");
  // The UTF-8 export differs from the code page one only in the mark, the line ends and the
  // encoding of these three texts.
  EXPECT_EQ(Utf8.Out, Converted);

  test::WriteFileBytes(Dir.File("u.tsv"), Utf8.Out);
  // The marked file is read as UTF-8 without any option.
  TRunResult Import = Run({"import", File, Dir.File("u.tsv"), "-o", Dir.File("back.dat")});
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out, "lines: 4\nrows changed: 0\nlines without a row: 0\n");
  // Read back and converted to the code page, the texts give the file's own bytes.
  EXPECT_EQ(test::ReadFileBytes(Dir.File("back.dat")), Original);
}

// The same rows in a spreadsheet's layout must import without changing anything.
TEST_F(CliUtf8ExportTest, ASpreadsheetsUtf8FileImportsAsTheExportDoes) {
  // As a spreadsheet saves it: a mark, its own header, CR LF, lower-case digits, a column of
  // its own at the end, rows in another order and no line break after the last.
  const std::string Sheet =
      "\xEF\xBB\xBFID\tGroup\tText\tColour\tB\tG\tR\tNote\r\n"
      "2\t1\t5 \xe2\x82\xac each\t#EFCDAB\tef\tcd\tab\t\r\n"
      "4\t2\t\t#000000\t0\t0\t0\t\r\n"
      "1\t2\tGr\xc3\xbc\xc3\x9f"
      "e aus der Stra\xc3\x9f"
      "e\t#FF0000\tff\t0\t0\tseen\r\n"
      "3\t1\tcaf\xc3\xa9 cr\xc3\xa8me\t#302010\t30\t20\t10\t";
  // The header is not read; the colour components use lower case and even "0" for "00"; the extra
  // Note column does not matter; the last row has no line end.
  test::WriteFileBytes(Dir.File("sheet.tsv"), Sheet);
  TRunResult Import =
      Run({"import", File, Dir.File("sheet.tsv"), "--what", "both", "-o", Dir.File("back.dat")});
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  // All four lines match their rows, so nothing changed.
  EXPECT_EQ(Import.Out, "lines: 4\nrows changed: 0\nlines without a row: 0\n");
  EXPECT_EQ(test::ReadFileBytes(Dir.File("back.dat")), Original);

  // A changed text comes in converted to the code page.
  std::string Changed = Sheet;
  // 10 bytes: "5 € each" in UTF-8, the euro sign taking three; the new text is "à 5 €".
  Changed.replace(Changed.find("5 \xe2\x82\xac each"), 10, "\xc3\xa0 5 \xe2\x82\xac");
  test::WriteFileBytes(Dir.File("sheet.tsv"), Changed);
  // Without --what; the message change counts as one changed row.
  Import = Run({"import", File, Dir.File("sheet.tsv"), "-o", Dir.File("changed.dat")});
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out, "lines: 4\nrows changed: 1\nlines without a row: 0\n");
  TqzMemStream S;
  S.LoadFromFile(Dir.File("changed.dat"));
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  // Msgs is in file order 3, 1, 2, 4, so index 2 is ID 2; à and € come in as the code page bytes
  // 0xE0 and 0x80.
  EXPECT_EQ(Msgs[2].Message, "\xe0 5 \x80");
}

TEST_F(CliUtf8ExportTest, ALineWithCharactersTheCodePageLacksFailsNamingTheLine) {
  test::WriteFileBytes(Dir.File("sheet.tsv"),
                       "\xEF\xBB\xBFid\n1\t2\tok\t#\t0\t0\t0\n3\t1\t\xd0\x96\t#\t0\t0\t0\n");
  TRunResult Import = Run({"import", File, Dir.File("sheet.tsv")});
  EXPECT_EQ(Import.Status, 1);
  // The error names the line and the character as a Unicode code point.
  EXPECT_EQ(Import.Err.rfind("EConvertError: Line 3 of file \"" + Dir.File("sheet.tsv") +
                                 "\": The code page windows-1252 has no character for U+0416",
                             0),
            0u)
      << Import.Err;
  // FILE was the target, since there is no -o: it keeps its bytes and gets no backup.
  EXPECT_EQ(test::ReadFileBytes(File), Original);
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));
}

// Regression: the manual page stated the code page of the machine that built it ("windows-1252,
// the one of the locale C") as if it were the reader's.
TEST_F(CliTest, TheHelpForTheManualStatesTheRuleNotTheValue) {
  // With VELLUM_HELP_FOR_MANUAL set, under a Russian locale, the help must state how the code page
  // is chosen, not which one this locale gives.
  TRunResult Manual = test::RunProgram(
      {"env", "LC_ALL=ru_RU.UTF-8", "VELLUM_HELP_FOR_MANUAL=1", VELLUM_CLI_PATH, "--help"},
      Dir.File("stderr.txt"));
  EXPECT_EQ(Manual.Status, 0) << Manual.Err;
  EXPECT_NE(Manual.Out.find("Texts are in the code page of your locale (LC_ALL, else LC_CTYPE, "
                            "else LANG):\nits single-byte Windows code page"),
            std::string::npos)
      << Manual.Out;
  // Searching from "Texts are" on: the locale's windows-1251 must not appear after it; were "Texts
  // are" missing, the check above already fails.
  EXPECT_EQ(Manual.Out.find("windows-1251", Manual.Out.find("Texts are")), std::string::npos)
      << "not the builder's";
  EXPECT_EQ(Manual.Out.find("the one of the locale"), std::string::npos);
  // The same locale without the variable: the help names windows-1251 and the locale it comes
  // from.
  TRunResult Here = test::RunProgram({"env", "LC_ALL=ru_RU.UTF-8", VELLUM_CLI_PATH, "--help"},
                                     Dir.File("stderr.txt"));
  EXPECT_NE(Here.Out.find("code page windows-1251 (the one of the locale \"ru_RU.UTF-8\""),
            std::string::npos)
      << Here.Out;
}

// Regression: an import that changed nothing wrote FILE again and replaced FILE.bak, the only
// copy of the version before the last import.
TEST_F(CliUtf8ExportTest, AnImportThatChangesNothingLeavesTheFileAndItsBackupAlone) {
  // A backup already there, which an import that writes nothing must leave alone.
  test::WriteFileBytes(File + ".bak", "the version before");
  const std::string Export = Run({"export", File}).Out;
  std::string Changed = Export;
  // One message changed: the leading 5 of "5 € each" becomes 6.
  Changed.replace(Changed.find("5 \x80 each"), 8, "6 \x80 each");
  test::WriteFileBytes(Dir.File("changed.tsv"), Changed);
  // An export line for ID 77, which no record has.
  test::WriteFileBytes(Dir.File("nobody.tsv"), "id\r\n77\t1\tnobody\t#\t0\t0\t0\r\n");

  struct stat Before;
  // The inode before, to tell a replaced file from one left alone.
  ASSERT_EQ(::stat(File.c_str(), &Before), 0);
  TRunResult Nobody = Run({"import", File, Dir.File("nobody.tsv")});
  EXPECT_EQ(Nobody.Status, 0) << Nobody.Err;
  EXPECT_EQ(Nobody.Out,
            "lines: 1\nrows changed: 0\nlines without a row: 1 (ID 77)\n"
            "written: nothing, since no row changed\n");
  struct stat After;
  ASSERT_EQ(::stat(File.c_str(), &After), 0);
  // The same inode: FILE was not replaced by a new file.
  EXPECT_EQ(After.st_ino, Before.st_ino) << "FILE was not replaced";
  EXPECT_EQ(test::ReadFileBytes(File + ".bak"), "the version before");

  // The same import twice: the second leaves the backup of the first.
  TRunResult First = Run({"import", File, Dir.File("changed.tsv")});
  EXPECT_EQ(First.Out, "lines: 4\nrows changed: 1\nlines without a row: 0\n") << First.Err;
  EXPECT_EQ(test::ReadFileBytes(File + ".bak"), Original);
  const std::string Imported = test::ReadFileBytes(File);
  // Run again, the lines already match, so nothing is written and the backup of the first import
  // stays.
  TRunResult Second = Run({"import", File, Dir.File("changed.tsv")});
  EXPECT_EQ(Second.Status, 0) << Second.Err;
  EXPECT_EQ(Second.Out,
            "lines: 4\nrows changed: 0\nlines without a row: 0\n"
            "written: nothing, since no row changed\n");
  EXPECT_EQ(test::ReadFileBytes(File + ".bak"), Original);
  EXPECT_EQ(test::ReadFileBytes(File), Imported);
}

// Regression: a header with characters the code page lacks (column titles in Russian, or a
// second byte-order mark) was refused, although the import never reads it.
TEST_F(CliUtf8ExportTest, TheHeaderIsSkippedWhateverItHolds) {
  // Headers after one mark, two marks or none; the Cyrillic titles are not in the code page.
  for (const std::string Mark : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF", ""}) {
    test::WriteFileBytes(Dir.File("ru.tsv"),
                         Mark +
                             "\xD0\x98\xD0\x94\t\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0\n"
                             "1\t2\tnew\t#\t0\t0\tFF\n");
    // The row sets ID 1's message to "new", so one row changes in each case.
    TRunResult R = Run({"import", File, Dir.File("ru.tsv"), "-o", Dir.File("ru.dat")});
    EXPECT_EQ(R.Status, 0) << R.Err;
    // Mark.size(), 3, 6 or 0, tells which case failed.
    EXPECT_EQ(R.Out, "lines: 1\nrows changed: 1\nlines without a row: 0\n") << Mark.size();
  }
}

// Regression: a spreadsheet's quoted cell ("Say ""hi""") came in as written.
TEST_F(CliUtf8ExportTest, QuotedCellsOfASpreadsheetComeInUnquoted) {
  // Row 1 doubles its quotes; row 2 holds a tab and a CR LF inside quotes, so the cell spans two
  // physical lines; row 3 has blanks inside quotes; row 4 has quotes that do not open the cell.
  const std::string Sheet =
      "\xEF\xBB\xBFid\tgroup\tmessage\tcolor\tb\tg\tr\r\n"
      "1\t2\t\"Say \"\"hi\"\"\"\t#\t0\t0\tFF\r\n"
      "2\t1\t\"tab\there, \"\"two\r\nlines\"\"\"\t#\tEF\tCD\tAB\r\n"
      "3\t1\t\"  kept blanks \"\t#\t10\t20\t30\r\n"
      "4\t2\tplain \"inner\" quotes\t#\t0\t0\t0\r\n";
  test::WriteFileBytes(Dir.File("sheet.tsv"), Sheet);
  TRunResult R = Run({"import", File, Dir.File("sheet.tsv"), "-o", Dir.File("q.dat")});
  ASSERT_EQ(R.Status, 0) << R.Err;
  // All four messages differ from the records', so four rows change.
  EXPECT_EQ(R.Out, "lines: 4\nrows changed: 4\nlines without a row: 0\n");
  TqzMemStream S;
  S.LoadFromFile(Dir.File("q.dat"));
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  ASSERT_EQ(Msgs.size(), 4u);
  // Indexes follow file order 3, 1, 2, 4; the enclosing quotes are removed and each doubled quote
  // becomes one.
  EXPECT_EQ(Msgs[1].Message, "Say \"hi\"");                   // ID 1
  EXPECT_EQ(Msgs[2].Message, "tab\there, \"two\r\nlines\"");  // ID 2
  // Blanks inside the quotes are kept.
  EXPECT_EQ(Msgs[0].Message, "  kept blanks ");               // ID 3
  // Quotes that do not open the cell stay as written.
  EXPECT_EQ(Msgs[3].Message, "plain \"inner\" quotes");       // ID 4

  // The code-page export is literal: the same quotes come in as written.
  std::string Literal = Sheet.substr(3);
  Literal.resize(Literal.find("2\t1"));
  test::WriteFileBytes(Dir.File("literal.tsv"), Literal);
  // Without the mark, row 1's quotes and doubled quotes come in as written.
  R = Run({"import", File, Dir.File("literal.tsv"), "-o", Dir.File("l.dat")});
  ASSERT_EQ(R.Status, 0) << R.Err;
  S.LoadFromFile(Dir.File("l.dat"));
  ReadMsgFile(S, Msgs);
  EXPECT_EQ(Msgs[1].Message, "\"Say \"\"hi\"\"\"");

  // A quoted cell that the file does not close.
  test::WriteFileBytes(Dir.File("open.tsv"),
                       "\xEF\xBB\xBFid\n1\t2\t\"never closed\t#\t0\t0\t0\n\n");
  R = Run({"import", File, Dir.File("open.tsv")});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err, "EImportError: A quoted cell begins on line 2 of \"" + Dir.File("open.tsv") +
                       "\" and the file ends before its closing quote\n");
  // The failed import wrote nothing onto FILE.
  EXPECT_EQ(test::ReadFileBytes(File), Original);
}

// Messages a spreadsheet would quote go out quoted in UTF-8 and come back whole; the code-page
// export still refuses them.
TEST_F(CliUtf8ExportTest, EveryMessageSurvivesTheUtf8ExportAndImport) {
  // Six messages: quotes, a tab, three kinds of line break, surrounding blanks, two quotes alone,
  // and a code page é.
  WriteRecords(File, {{1, 1, 0, "Say \"hi\""},
                      {2, 1, 0, "a\tb"},
                      {3, 1, 0, "one\r\ntwo\nthree\rfour"},
                      {4, 1, 0, " blank "},
                      {5, 1, 0, "\"\""},
                      {6, 1, 0, "caf\xe9"}});
  const std::string Written = test::ReadFileBytes(File);
  TRunResult Export = Run({"export", File, "--encoding", "utf-8", "-o", Dir.File("u.tsv")});
  ASSERT_EQ(Export.Status, 0) << Export.Err;
  const std::string Text = test::ReadFileBytes(Dir.File("u.tsv"));
  // The quoted cell doubles the inner quotes, as a spreadsheet writes them.
  EXPECT_NE(Text.find("\n1\t1\t\"Say \"\"hi\"\"\"\t"), std::string::npos) << Text;
  // Two quotes alone become six: the opening quote, each quote doubled, the closing quote.
  EXPECT_NE(Text.find("\n5\t1\t\"\"\"\"\"\"\t"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n6\t1\tcaf\xc3\xa9\t"), std::string::npos) << "no quotes needed";
  TRunResult Import = Run({"import", File, Dir.File("u.tsv"), "-o", Dir.File("back.dat")});
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  EXPECT_EQ(Import.Out, "lines: 6\nrows changed: 0\nlines without a row: 0\n");
  // Reading the UTF-8 export back gives the file as written.
  EXPECT_TRUE(test::ReadFileBytes(Dir.File("back.dat")) == Written);
  // The code page export still refuses these messages.
  EXPECT_EQ(Run({"export", File}).Status, 1) << "the code page export keeps its rule";
}

// Regression: UTF-16 ("Unicode text") failed with "EConvertError: '4", the message cut at a
// zero byte, and UTF-8 without a mark was read in the code page ("Café" became "CafÃ©").
TEST_F(CliUtf8ExportTest, TheImportReadsUtf16AndUnmarkedUtf8) {
  // A UTF-16 file with a header and one row, whose euro sign lies outside the 8-bit range.
  const std::u16string Sheet = u"id\tgroup\ttext\r\n2\t1\t\u20AC 5\t#\t0\t0\t0\r\n";
  std::string Le = "\xFF\xFE", Be = "\xFE\xFF";
  for (char16_t C : Sheet) {
    // Little-endian puts the low byte first and big-endian the high byte; each file starts with
    // its byte-order mark.
    Le += {static_cast<char>(C & 0xFF), static_cast<char>(C >> 8)};
    Be += {static_cast<char>(C >> 8), static_cast<char>(C & 0xFF)};
  }
  // Both encodings are recognised from the mark with no option.
  for (const std::string& Content : {Le, Be}) {
    test::WriteFileBytes(Dir.File("unicode.tsv"), Content);
    TRunResult R = Run({"import", File, Dir.File("unicode.tsv"), "-o", Dir.File("u.dat")});
    EXPECT_EQ(R.Status, 0) << R.Err;
    // The euro text becomes the row's new message, so one row changes.
    EXPECT_EQ(R.Out, "lines: 1\nrows changed: 1\nlines without a row: 0\n");
    EXPECT_EQ(R.Err, "");
  }
  // The file still in place is the big-endian one, written last.
  TRunResult Refused = Run({"import", File, Dir.File("unicode.tsv"), "--encoding", "codepage"});
  EXPECT_EQ(Refused.Status, 1);
  EXPECT_EQ(Refused.Err,
            "EConvertError: Cannot read file \"" + Dir.File("unicode.tsv") +
                "\" as windows-1252: it begins with the byte-order mark of UTF-16BE\n");

  // Unmarked UTF-8: read as UTF-8 with a note, or in the code page when asked.
  const std::string Cafe = "id\n3\t1\tCaf\xc3\xa9\t#\t10\t20\t30\n";
  // No mark, and valid UTF-8 throughout.
  test::WriteFileBytes(Dir.File("cafe.tsv"), Cafe);
  // Imports cafe.tsv with the given options and returns ID 3's message and standard error; ID 3 is
  // the first record in file order.
  const auto MessageOf3 = [&](const std::vector<std::string>& Options) {
    std::vector<std::string> Args{"import", File, Dir.File("cafe.tsv"), "-o", Dir.File("c.dat")};
    Args.insert(Args.end(), Options.begin(), Options.end());
    TRunResult R = Run(Args);
    EXPECT_EQ(R.Status, 0) << R.Err;
    TqzMemStream S;
    S.LoadFromFile(Dir.File("c.dat"));
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    return std::make_pair(Msgs[0].Message, R.Err);
  };
  const std::string Note = "Note: file \"" + Dir.File("cafe.tsv") +
                           "\" has no byte-order mark and is valid UTF-8 throughout: read as "
                           "UTF-8 (--encoding codepage reads it in the code page)\n";
  // By default: read as UTF-8, é converted to the code page byte 0xE9, with a note on standard
  // error.
  EXPECT_EQ(MessageOf3({}), std::make_pair(std::string("Caf\xe9"), Note));
  // Asked for UTF-8: the same result, without the note.
  EXPECT_EQ(MessageOf3({"--encoding", "utf-8"}),
            std::make_pair(std::string("Caf\xe9"), std::string()));
  // Asked for the code page: the two UTF-8 bytes of é stay as two characters.
  EXPECT_EQ(MessageOf3({"--encoding", "codepage"}),
            std::make_pair(std::string("Caf\xc3\xa9"), std::string()));
  // Through a pipe, which cannot be read twice.
  TRunResult Piped = test::RunProgram(
      {"sh", "-c",
       "cat " + test::ShellQuote(Dir.File("cafe.tsv")) + " | env LC_ALL=C " +
           test::ShellQuote(VELLUM_CLI_PATH) + " import " + test::ShellQuote(File) + " - -o " +
           test::ShellQuote(Dir.File("p.dat"))},
      Dir.File("stderr.txt"));
  // The same detection with the export on standard input through a pipe; the paths are quoted for
  // the shell.
  EXPECT_EQ(Piped.Status, 0) << Piped.Err;
  // The note names standard input in place of a file.
  EXPECT_EQ(Piped.Err,
            "Note: standard input has no byte-order mark and is valid UTF-8 "
            "throughout: read as UTF-8 (--encoding codepage reads it in the code page)\n");
  TqzMemStream S;
  S.LoadFromFile(Dir.File("p.dat"));
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  // Read as UTF-8 from the pipe too.
  EXPECT_EQ(Msgs[0].Message, "Caf\xe9");
}

// The summary names the first IDs of lines without a row and counts the messages cut.
TEST_F(CliUtf8ExportTest, TheSummaryNamesLinesWithoutARowAndCutMessages) {
  // The header, then 12 lines for IDs 100 to 111, none of which has a record.
  std::string Export = "id\r\n";
  for (int Id = 100; Id < 112; ++Id) Export += std::to_string(Id) + "\t1\tx\t#\t0\t0\t0\r\n";
  // IDs 2 and 4 exist; their messages, 1100 and 1025 characters, are longer than 1024.
  Export += "2\t1\t" + std::string(1100, 'a') + "\t#\t0\t0\t0\r\n";
  Export += "4\t1\t" + std::string(1025, 'b') + "\t#\t0\t0\t0\r\n";
  test::WriteFileBytes(Dir.File("e.tsv"), Export);
  TRunResult R = Run({"import", File, Dir.File("e.tsv"), "-o", Dir.File("o.dat")});
  EXPECT_EQ(R.Status, 0) << R.Err;
  // 14 lines; the two long messages change and are cut; the lines without a row list the first ten
  // IDs and count the other two; the cut ones name ID 2 and count ID 4.
  EXPECT_EQ(R.Out,
            "lines: 14\nrows changed: 2\n"
            "lines without a row: 12 (IDs 100, 101, 102, 103, 104, 105, 106, 107, 108, 109 and 2 "
            "more)\n"
            "messages cut to 1024 characters: 2 (IDs 2 and 1 more)\n");
}

// Regression: "export F -o F" replaced the message file with its export.
TEST_F(CliUtf8ExportTest, AnOutputThatIsTheSameFileAsAnInputIsRefused) {
  // A hard link and a symbolic link to the message file: two more names for the same file.
  ASSERT_EQ(::link(File.c_str(), Dir.File("hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink(File.c_str(), Dir.File("soft.dat").c_str()), 0);
  // The export of File, which the last case uses as import's input.
  const std::string Export = Run({"export", File}).Out;
  test::WriteFileBytes(Dir.File("e.tsv"), Export);
  const std::string ExportCopy = test::ReadFileBytes(Dir.File("e.tsv"));
  // Output is the path written; Input is the other name, empty when the output is the input under
  // its own name.
  const struct {
    std::vector<std::string> Args;
    std::string Output, Input;
  } Cases[] = {
      {{"export", File, "-o", File}, File, ""},
      {{"export", File, "-o", Dir.File("hard.dat")}, Dir.File("hard.dat"), File},
      {{"export", Dir.File("soft.dat"), "-o", File}, File, Dir.File("soft.dat")},
      {{"import", File, Dir.File("e.tsv"), "-o", Dir.File("e.tsv")}, Dir.File("e.tsv"), ""},
  };
  // The output given as the input's own path, as its hard link, as the target of the symlink read
  // as input, and as import's own export.
  for (const auto& Case : Cases) {
    TRunResult R = Run(Case.Args);
    EXPECT_EQ(R.Status, 1) << Case.Args[0];
    // An empty Input prints "the input", otherwise the other path in quotes.
    EXPECT_EQ(R.Err, "EFCreateError: Cannot write \"" + Case.Output +
                         "\": it is the same file as " +
                         (Case.Input.empty() ? "the input" : "\"" + Case.Input + "\"") +
                         ", which it is made from\n");
  }
  // No refused run touched the message file or the export, or made a backup.
  EXPECT_EQ(test::ReadFileBytes(File), Original);
  EXPECT_EQ(test::ReadFileBytes(Dir.File("e.tsv")), ExportCopy);
  EXPECT_FALSE(std::filesystem::exists(File + ".bak"));
  // Onto FILE itself is what import does anyway.
  TRunResult Onto = Run({"import", File, Dir.File("e.tsv"), "-o", Dir.File("hard.dat")});
  EXPECT_EQ(Onto.Status, 0) << Onto.Err;
}

}  // namespace
}  // namespace vellum
