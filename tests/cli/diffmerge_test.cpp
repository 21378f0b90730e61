// End-to-end tests of vellum-cli diff and merge: the real program on small editions the tests
// write, every kind of change and of conflict among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/msgeditions.h"
#include "app/msgfile.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::TEditionRecord;
using test::TRunResult;
using TRecords = std::vector<TEditionRecord>;

// Fixture for the diff and merge tests: each test writes its editions into Dir and runs the real
// vellum-cli on them, so expected bytes can be compared with files that test::EditionBytes
// encodes.
class DiffMergeTest : public ::testing::Test {
 protected:
  // Unlike CliTest::Run, standard input is always /dev/null here; tests that pipe an edition call
  // test::RunProgram themselves. Standard error goes to stderr.txt in Dir and comes back in Err.
  TRunResult Run(const std::vector<std::string>& Args, const std::string& Output = "") {
    // LC_ALL=C fixes the code page the program takes from the locale, so the texts compare byte
    // for byte.
    std::vector<std::string> Command{"env", "LC_ALL=C", VELLUM_CLI_PATH};
    Command.insert(Command.end(), Args.begin(), Args.end());
    return test::RunProgram(Command, Dir.File("stderr.txt"), "/dev/null", Output);
  }
  // Returns the full path so it can be passed straight to the program as an argument.
  std::string Write(const std::string& Name, const TRecords& Records) {
    const std::string File = Dir.File(Name);
    test::WriteFileBytes(File, test::EditionBytes(Records));
    return File;
  }
  // Names are relative to Dir, as in Write.
  std::string Read(const std::string& Name) { return test::ReadFileBytes(Dir.File(Name)); }
  bool Exists(const std::string& Name) { return std::filesystem::exists(Dir.File(Name)); }

  // Three editions with a change and a conflict of each kind: MINE changes a text, a group, a
  // colour and a carried field, removes a record and adds two; THEIRS rewords, removes and adds
  // records of its own; and both change some of the same.
  const TRecords Base = {
      {.ID = 100, .Message = "Welcome back.", .Group = 1},
      {.ID = 110, .Message = "The gate is closed.", .Group = 2, .ColorBytes = 0x0000FF},
      {.ID = 120, .Message = "You found a key.", .Group = 2, .AuxInt = 1},
      {.ID = 130, .Message = "Duplicate one", .Group = 3},
      {.ID = 130, .Message = "Duplicate two", .Group = 3},
      {.ID = 140, .Message = "Old farewell", .Group = 4},
      {.ID = 150, .Message = "Retired line", .Group = 4},
      {.ID = 160, .Message = "Keep walking.", .Group = 5},
      {.ID = 170, .Message = "Night falls.", .Group = 5},
  };
  // Against Base, MINE changes 100's text; 110's text, group and colour; 120's AuxInt; the second
  // 130's text; and 140's text. It drops 150 and 170 and adds 165 and 200.
  const TRecords Mine = {
      {.ID = 100, .Message = "Welcome back, hero.", .Group = 1},
      {.ID = 110, .Message = "The gate is shut.", .Group = 9, .ColorBytes = 0x00FF00},
      {.ID = 120, .Message = "You found a key.", .Group = 2, .AuxInt = 7},
      {.ID = 130, .Message = "Duplicate one", .Group = 3},
      {.ID = 130, .Message = "Duplicate two, mine", .Group = 3},
      {.ID = 140, .Message = "Old farewell, mine", .Group = 4},
      {.ID = 160, .Message = "Keep walking.", .Group = 5},
      {.ID = 165, .Message = "A line of my own", .Group = 6},
      {.ID = 200, .Message = "Added on both, mine", .Group = 7},
  };
  // Against Base, THEIRS rewords 110, 120 and 150, drops 140 and 160, and adds 180 and 200. Set
  // against MINE, this gives conflicts on 110, 140, 150 and 200.
  const TRecords Theirs = {
      {.ID = 100, .Message = "Welcome back.", .Group = 1},
      {.ID = 110, .Message = "The gate is locked.", .Group = 2, .ColorBytes = 0x0000FF},
      {.ID = 120, .Message = "You found a brass key.", .Group = 2, .AuxInt = 1},
      {.ID = 130, .Message = "Duplicate one", .Group = 3},
      {.ID = 130, .Message = "Duplicate two", .Group = 3},
      {.ID = 150, .Message = "Retired line, reworded", .Group = 4},
      {.ID = 170, .Message = "Night falls.", .Group = 5},
      {.ID = 180, .Message = "New in the update", .Group = 8},
      {.ID = 200, .Message = "Added on both, theirs", .Group = 7},
  };
  test::TTempDir Dir;
};

// Status 1 means the editions differ. The report goes to standard output and the tally to standard
// error.
TEST_F(DiffMergeTest, DiffListsEachChangeAndExitsOne) {
  const std::string Old = Write("base.dat", Base), New = Write("mine.dat", Mine);
  TRunResult Text = Run({"diff", Old, New});
  EXPECT_EQ(Text.Status, 1) << Text.Err;
  // Changes appear in record order, with removals and additions between them. A record is named
  // ID/occurrence, so 130/2 is the second record with ID 130. The text form keeps the common start
  // and brackets the differing rest. The low byte of ColorBytes is printed first, so 0x0000FF
  // reads #FF0000.
  EXPECT_EQ(Text.Out,
            "changed 100/1 Message: Welcome [-back.-]{+back, hero.+}\n"
            "changed 110/1 Message: The gate is [-closed.-]{+shut.+}\n"
            "changed 110/1 Group: 2 -> 9\n"
            "changed 110/1 Color: #FF0000 -> #00FF00\n"
            "changed 120/1 AuxInt: 1 -> 7\n"
            "changed 130/2 Message: Duplicate [-two-]{+two, mine+}\n"
            "changed 140/1 Message: Old [-farewell-]{+farewell, mine+}\n"
            "removed 150/1: Retired line\n"
            "added 165/1: A line of my own\n"
            "removed 170/1: Night falls.\n"
            "added 200/1: Added on both, mine\n");
  // "changed 5" counts records (100, 110, 120, 130/2 and 140). The bracket counts field changes:
  // 4+1+1+1 = 7, one for each "changed" line above.
  EXPECT_EQ(Text.Err,
            "added 2, removed 2, changed 5 (messages 4, groups 1, colours 1, carried fields 1)\n");

  TRunResult Tsv = Run({"diff", Old, New, "--format", "tsv"});
  EXPECT_EQ(Tsv.Status, 1) << Tsv.Err;
  // The TSV form has a header, whole old and new texts, the field "record" for a whole record, and
  // an empty cell for the side that lacks it.
  EXPECT_EQ(Tsv.Out,
            "change\tid\toccurrence\tfield\told\tnew\n"
            "changed\t100\t1\tMessage\tWelcome back.\tWelcome back, hero.\n"
            "changed\t110\t1\tMessage\tThe gate is closed.\tThe gate is shut.\n"
            "changed\t110\t1\tGroup\t2\t9\n"
            "changed\t110\t1\tColor\t#FF0000\t#00FF00\n"
            "changed\t120\t1\tAuxInt\t1\t7\n"
            "changed\t130\t2\tMessage\tDuplicate two\tDuplicate two, mine\n"
            "changed\t140\t1\tMessage\tOld farewell\tOld farewell, mine\n"
            "removed\t150\t1\trecord\tRetired line\t\n"
            "added\t165\t1\trecord\t\tA line of my own\n"
            "removed\t170\t1\trecord\tNight falls.\t\n"
            "added\t200\t1\trecord\t\tAdded on both, mine\n");

  // Identical files give status 0, only the header, and a tally of zeros.
  TRunResult Same = Run({"diff", Old, Old, "--format", "tsv"});
  EXPECT_EQ(Same.Status, 0) << Same.Err;
  EXPECT_EQ(Same.Out, "change\tid\toccurrence\tfield\told\tnew\n");
  EXPECT_EQ(Same.Err,
            "added 0, removed 0, changed 0 (messages 0, groups 0, colours 0, carried fields 0)\n");
  // Standard input for one of the two.
  TRunResult Piped = test::RunProgram({"env", "LC_ALL=C", VELLUM_CLI_PATH, "diff", "-", Old},
                                      Dir.File("stderr.txt"), Old);
  // "-" reads that side from standard input. Here both sides are the same edition, so the text
  // form prints nothing.
  EXPECT_EQ(Piped.Status, 0) << Piped.Err;
  EXPECT_EQ(Piped.Out, "");
}

// Read failures and usage errors both give status 2. Status 1 is left to mean differences or
// conflicts.
TEST_F(DiffMergeTest, TroubleIsStatusTwoNamingTheFileTheRecordAndTheOffset) {
  const std::string Good = Write("good.dat", Base);
  std::string Cut = test::EditionBytes(Base);
  Cut.resize(60);  // the second record (from byte 4 + 41 + 14) ends in its ID
  // Base has 9 records, so the cut file still announces 9, which is why the message says "of 9".
  test::WriteFileBytes(Dir.File("cut.dat"), Cut);
  const std::string Broken = Dir.File("cut.dat");
  // The broken file is tried as NEW of diff, as MINE of a merge that also asks for a conflicts
  // file, and as BASE. Each time the message names that file.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"diff", Good, Broken},
        {"merge", Good, Broken, Good, "-o", Dir.File("out.dat"), "--conflicts", Dir.File("c.tsv")},
        {"merge", Broken, Good, Good, "-o", Dir.File("out.dat")}}) {
    TRunResult R = Run(Args);
    EXPECT_EQ(R.Status, 2) << Args[0];
    EXPECT_EQ(R.Out, "") << Args[0];
    EXPECT_EQ(R.Err, "EReadError: Cannot read file \"" + Broken +
                         "\": record 2 of 9: Stream read error at byte offset 59\n")
        << Args[0];
  }
  // A merge that fails to read writes neither its output nor its conflicts file.
  EXPECT_FALSE(Exists("out.dat"));
  EXPECT_FALSE(Exists("c.tsv"));

  // Only a fragment of each message is pinned; the rest of the usage text is free.
  struct TCase {
    std::vector<std::string> Args;
    const char* Err;
  } Usage[] = {
      {{"diff", Good}, "NEW is required"},
      {{"diff", "-", "-"}, "diff: OLD and NEW cannot both be \"-\" (standard input)"},
      {{"diff", Good, Good, "--format", "html"}, "\"html\" is not one of text|tsv"},
      {{"merge", Good, Good, Good}, "--output is required"},
      {{"merge", Good, "-", "-", "-o", Dir.File("out.dat")}, "only one of BASE, MINE and THEIRS"},
      {{"merge", Good, Good, Good, "-o", Dir.File("out.dat"), "--prefer", "both"},
       "\"both\" is not one of mine|theirs"},
  };
  for (const TCase& Case : Usage) {
    TRunResult R = Run(Case.Args);
    EXPECT_EQ(R.Status, 2) << Case.Err;
    EXPECT_NE(R.Err.find(Case.Err), std::string::npos) << R.Err;
  }
  // A missing input is also status 2.
  EXPECT_EQ(Run({"diff", Good, Dir.File("missing.dat")}).Status, 2);
  // Writes to /dev/full fail for lack of space, so a report that cannot be written in full must
  // end in status 2.
  EXPECT_EQ(Run({"diff", Good, Write("mine.dat", Mine)}, "/dev/full").Status, 2)
      << "output not written whole";
  // None of the failing merges above created out.dat.
  EXPECT_FALSE(Exists("out.dat"));
}

TEST_F(DiffMergeTest, MergeCarriesMineOntoTheirsAndListsEveryConflict) {
  const std::string B = Write("base.dat", Base), M = Write("mine.dat", Mine),
                    T = Write("theirs.dat", Theirs);
  // Status 1 means conflicts remain. With the result in a file, the report goes to standard output
  // and standard error stays empty.
  TRunResult R = Run({"merge", B, M, T, "-o", Dir.File("out.dat")});
  EXPECT_EQ(R.Status, 1) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out,
            "conflict: 110/1 Message: changed on both sides\n"
            "conflict: 140/1 record: removed in theirs, changed in mine\n"
            "conflict: 150/1 record: removed in mine, changed in theirs\n"
            "conflict: 200/1 Message: added on both sides\n"
            "records: 9\n"
            "taken from mine: 7\n"
            "conflicts: 4\n");
  // Without --prefer, each conflict goes THEIRS's way: 110 keeps THEIRS's text, 140 stays removed,
  // and 150 and 200 take THEIRS's records. Fields changed on one side only merge field by field,
  // so 110 still takes MINE's group and colour.
  const TRecords Merged = {
      {.ID = 100, .Message = "Welcome back, hero.", .Group = 1},
      {.ID = 110, .Message = "The gate is locked.", .Group = 9, .ColorBytes = 0x00FF00},
      {.ID = 120, .Message = "You found a brass key.", .Group = 2, .AuxInt = 7},
      {.ID = 130, .Message = "Duplicate one", .Group = 3},
      {.ID = 130, .Message = "Duplicate two, mine", .Group = 3},
      {.ID = 150, .Message = "Retired line, reworded", .Group = 4},
      {.ID = 165, .Message = "A line of my own", .Group = 6},
      {.ID = 180, .Message = "New in the update", .Group = 8},
      {.ID = 200, .Message = "Added on both, theirs", .Group = 7},
  };
  EXPECT_EQ(Read("out.dat"), test::EditionBytes(Merged));
  // out.dat did not exist before, so no backup is made.
  EXPECT_FALSE(Exists("out.dat.bak"));

  // Preferring MINE resolves every conflict its way; the status says merged cleanly, the
  // conflicts are still listed, and the previous OUT is kept.
  TRunResult Mine_ = Run({"merge", B, M, T, "-o", Dir.File("out.dat"), "--prefer", "mine"});
  // With --prefer, status 0 even though the report still counts the conflicts.
  EXPECT_EQ(Mine_.Status, 0) << Mine_.Err;
  EXPECT_NE(Mine_.Out.find("conflicts: 4\n"), std::string::npos) << Mine_.Out;
  // 140, which THEIRS removed, comes back after THEIRS's last record of ID 130.
  TRecords Preferred = Merged;
  // Index 1 is 110; it takes MINE's text.
  Preferred[1].Message = "The gate is shut.";
  // Index 8 is 200.
  Preferred[8].Message = "Added on both, mine";
  Preferred.erase(Preferred.begin() + 5);  // 150, which MINE removed
  // Inserted at index 5, 140 lands right after the two 130 records.
  Preferred.insert(Preferred.begin() + 5, {.ID = 140, .Message = "Old farewell, mine", .Group = 4});
  EXPECT_EQ(Read("out.dat"), test::EditionBytes(Preferred));
  // Writing over the existing out.dat first keeps its previous contents, the default merge, as
  // out.dat.bak.
  EXPECT_EQ(Read("out.dat.bak"), test::EditionBytes(Merged));

  // Nothing MINE changed: THEIRS as the writer writes it, status 0.
  TRunResult Clean = Run({"merge", B, B, T, "-o", Dir.File("clean.dat")});
  EXPECT_EQ(Clean.Status, 0) << Clean.Err;
  EXPECT_EQ(Clean.Out, "records: 9\ntaken from mine: 0\nconflicts: 0\n");
  // The program's writer must produce the same bytes as test::EditionBytes for THEIRS.
  EXPECT_EQ(Read("clean.dat"), Read("theirs.dat"));
}

TEST_F(DiffMergeTest, MergeMayWriteOverAnInputKeepingItsBackup) {
  const std::string B = Write("base.dat", Base), M = Write("mine.dat", Mine),
                    T = Write("theirs.dat", Theirs);
  const std::string Before = Read("mine.dat");
  // OUT may be one of the inputs. The backup still holds MINE as it was read.
  TRunResult R = Run({"merge", B, M, T, "-o", M, "--prefer", "theirs"});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(Read("mine.dat.bak"), Before);
  EXPECT_NE(Read("mine.dat"), Before);
  // To standard output, the report goes to standard error.
  TRunResult Out = Run({"merge", B, B, T, "-o", "-"});
  EXPECT_EQ(Out.Status, 0) << Out.Err;
  // With "-o -" the edition itself goes to standard output, so it equals THEIRS byte for byte.
  EXPECT_EQ(Out.Out, Read("theirs.dat"));
  EXPECT_EQ(Out.Err, "records: 9\ntaken from mine: 0\nconflicts: 0\n");
}

// The conflicts file imports into the result: as it is, it changes nothing; a message or colour
// edited there settles that conflict.
TEST_F(DiffMergeTest, TheConflictsFileRoundTripsThroughTheImport) {
  const std::string B = Write("base.dat", Base), M = Write("mine.dat", Mine),
                    T = Write("theirs.dat", Theirs), Out = Dir.File("out.dat"),
                    Conflicts = Dir.File("conflicts.tsv");
  ASSERT_EQ(Run({"merge", B, M, T, "-o", Out, "--conflicts", Conflicts}).Status, 1);
  const std::string Merged = Read("out.dat");
  const std::string File = Read("conflicts.tsv");
  // The file starts with a UTF-8 byte order mark. The first seven columns hold the merged record's
  // values, in the layout import reads; the rest are context. The colour appears both as #RRGGBB
  // and as b, g and r cells. A side that removed the record has empty cells.
  EXPECT_EQ(File,
            "\xEF\xBB\xBFid\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence\tconflict\tmine_message\t"
            "theirs_message\tmine_group\ttheirs_group\tmine_color\ttheirs_color\tmine_carried\t"
            "theirs_carried\n"
            "110\t9\tThe gate is locked.\t#00FF00\t00\tFF\t00\t1\tchanged on both sides: "
            "Message\tThe gate is shut.\tThe gate is locked.\t9\t2\t#00FF00\t#FF0000\t\t\n"
            "140\t4\tOld farewell, mine\t#000000\t00\t00\t00\t1\tremoved in theirs, changed in "
            "mine\tOld farewell, mine\t\t4\t\t#000000\t\t\t\n"
            "150\t4\tRetired line, reworded\t#000000\t00\t00\t00\t1\tremoved in mine, changed in "
            "theirs\t\tRetired line, reworded\t\t4\t\t#000000\t\t\n"
            "200\t7\tAdded on both, theirs\t#000000\t00\t00\t00\t1\tadded on both sides: "
            "Message\tAdded on both, mine\tAdded on both, theirs\t7\t7\t#000000\t#000000\t\t\n");

  // Importing the file unchanged changes no row and writes nothing. 140 has no row because the
  // default merge left it removed.
  TRunResult AsItIs = Run({"import", Out, Conflicts});
  EXPECT_EQ(AsItIs.Status, 0) << AsItIs.Err;
  EXPECT_EQ(AsItIs.Out,
            "lines: 4\nrows changed: 0\nlines without a row: 1 (ID 140)\n"
            "written: nothing, since no row changed\n");
  EXPECT_EQ(Read("out.dat"), Merged);

  // Settle 110 MINE's way and give 200 a colour of its own.
  std::string Edited = File;
  // 25 is the length of the cell run being replaced: 3+1+1+1 for "110\t9\t", plus 19 for the text.
  Edited.replace(Edited.find("110\t9\tThe gate is locked."), 25, "110\t9\tThe gate is shut.");
  // 44 covers "200\t7\t" (6), the text (21), a tab and #000000 (8), and three tab-separated byte
  // cells (9). Only the g cell changes, to 80.
  Edited.replace(Edited.find("200\t7\tAdded on both, theirs\t#000000\t00\t00\t00"), 44,
                 "200\t7\tAdded on both, theirs\t#000000\t00\t80\t00");
  test::WriteFileBytes(Conflicts, Edited);
  TRunResult Settled = Run({"import", Out, Conflicts});
  EXPECT_EQ(Settled.Status, 0) << Settled.Err;
  // There is no "written" line this time, and the import leaves out.dat.bak, which the diff below
  // relies on.
  EXPECT_EQ(Settled.Out, "lines: 4\nrows changed: 2\nlines without a row: 1 (ID 140)\n");
  TRunResult Left = Run({"diff", Dir.File("out.dat.bak"), Out});
  // The result differs from before the import only by the two edits. 200 reads #008000 even though
  // its color cell still says #000000, so the g cell set the colour.
  EXPECT_EQ(Left.Out,
            "changed 110/1 Message: The gate is [-locked.-]{+shut.+}\n"
            "changed 200/1 Color: #000000 -> #008000\n");
}

// Messages with a tab, a line break or a quote keep their cells: the conflicts file imports back
// into the result unchanged.
TEST_F(DiffMergeTest, AConflictsFileOfAwkwardTextsImportsBackUnchanged) {
  // 5 conflicts on its group (2 against 3) with a tab in its text. 6 conflicts on its text, with
  // quotes, a line break and leading or trailing spaces.
  const std::string B = Write("base.dat", {{.ID = 5, .Message = "a\tb", .Group = 1},
                                           {.ID = 6, .Message = "one", .Group = 1}});
  const std::string M = Write("mine.dat", {{.ID = 5, .Message = "a\tb", .Group = 2},
                                           {.ID = 6, .Message = "\"two\"\nlines ", .Group = 1}});
  const std::string T = Write("theirs.dat", {{.ID = 5, .Message = "a\tb", .Group = 3},
                                             {.ID = 6, .Message = " three", .Group = 1}});
  const std::string Out = Dir.File("out.dat"), Conflicts = Dir.File("c.tsv");
  TRunResult R = Run({"merge", B, M, T, "-o", Out, "--conflicts", Conflicts});
  EXPECT_EQ(R.Status, 1) << R.Err;
  // Every change MINE made conflicts, so nothing is counted as taken from mine.
  EXPECT_EQ(R.Out,
            "conflict: 5/1 Group: changed on both sides\n"
            "conflict: 6/1 Message: changed on both sides\n"
            "records: 2\ntaken from mine: 0\nconflicts: 2\n");
  const std::string Merged = Read("out.dat");
  TRunResult Import = Run({"import", Out, Conflicts});
  EXPECT_EQ(Import.Status, 0) << Import.Err;
  // Only the part before "lines without" is pinned. "rows changed: 0" shows every awkward text
  // came back from its cell intact.
  EXPECT_EQ(Import.Out.substr(0, Import.Out.find("lines without")), "lines: 2\nrows changed: 0\n");
  EXPECT_EQ(Read("out.dat"), Merged);
}

}  // namespace
}  // namespace vellum
