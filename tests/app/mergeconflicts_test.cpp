/*
 * Checks the conflict export. Three hand-made editions go through MergeMsgFiles, and
 * WriteMergeConflicts writes one row per conflicting record behind a UTF-8 byte order mark and a
 * header, with LF line ends. Each row repeats the UTF-8 export's eight columns, holding the merge
 * result's values. A reason follows, then the message, group, colour and carried fields of MINE
 * and of THEIRS side by side. The fixture's code-page scope sets the code page the 8-bit texts are
 * converted from.
 */
#include "app/mergeconflicts.h"

#include <gtest/gtest.h>

#include "msgeditions.h"
#include "rtl/linereader.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Edition;
using test::TEditionRecord;

class MergeConflictsTest : public ::testing::Test {
 protected:
  // Merges the three editions, with Prefer deciding which side's values a conflict takes, and
  // defaulting to THEIRS. The conflicts are then written with both sides' records, so a row can
  // show what each side held.
  std::string Written(const std::vector<TEditionRecord>& Base,
                      const std::vector<TEditionRecord>& Mine,
                      const std::vector<TEditionRecord>& Theirs,
                      TMergeSide Prefer = TMergeSide::Theirs) {
    TMsgFileRecords B = Edition(Base), M = Edition(Mine), T = Edition(Theirs);
    const TMergeResult Result = MergeMsgFiles(B, M, T, Prefer);
    TMemoryStream Out;
    WriteMergeConflicts(Out, Result, M, T);
    return std::string(reinterpret_cast<const char*>(Out.Memory()),
                       static_cast<size_t>(Out.Size()));
  }
  // Held for the whole test so the 8-bit texts are read as windows-1252: the 0xE9 byte in THEIRS's
  // record 1 comes out as two UTF-8 bytes.
  test::TCodePageScope CodePage{"windows-1252"};
};

TEST_F(MergeConflictsTest, OneLinePerConflictingRecordInTheExportsColumnsThenBothSides) {
  const std::vector<TEditionRecord> Base = {
      {.ID = 1, .Message = "one", .Group = 1, .ColorBytes = 0x0000FF},
      {.ID = 2, .Message = "two", .AuxInt = 1},
      {.ID = 3, .Message = "three"},
      {.ID = 4, .Message = "four"},
  };
  const std::vector<TEditionRecord> Mine = {
      {.ID = 1, .Message = "one mine", .Group = 2, .ColorBytes = 0x0000FF},
      {.ID = 2, .Message = "two", .AuxInt = 2, .AuxText2 = "m\tx"},
      {.ID = 3, .Message = "three mine"},
  };
  const std::vector<TEditionRecord> Theirs = {
      {.ID = 1, .Message = "one th\xE9irs", .Group = 3, .ColorBytes = 0x0000FF},
      {.ID = 2, .Message = "two", .AuxInt = 3, .AuxText2 = "t"},
      {.ID = 4, .Message = "four theirs"},
  };
  // Unlike the code-page export's CRLF, this header and every row end in a bare LF.
  const std::string Header = std::string(Utf8ByteOrderMark) + MergeConflictsHeader + "\n";
  EXPECT_EQ(Written(Base, Mine, Theirs),
            Header +
                // The result holds THEIRS's values; MINE's and THEIRS's follow.
                "1\t3\tone th\xC3\xA9irs\t#FF0000\tFF\t00\t00\t1\tchanged on both sides: Message, "
                "Group\tone mine\tone th\xC3\xA9irs\t2\t3\t#FF0000\t#FF0000\t\t\n"
                "2\t0\ttwo\t#000000\t00\t00\t00\t1\tchanged on both sides: AuxInt, AuxText2\t"
                "two\ttwo\t0\t0\t#000000\t#000000\tAuxInt=2; AuxText2=m\\tx\tAuxInt=3; "
                "AuxText2=t\n"
                // The result lacks MINE's record: its key is one the result has no record for.
                "3\t0\tthree mine\t#000000\t00\t00\t00\t1\tremoved in theirs, changed in mine\t"
                "three mine\t\t0\t\t#000000\t\t\t\n"
                "4\t0\tfour theirs\t#000000\t00\t00\t00\t1\tremoved in mine, changed in theirs\t"
                "\tfour theirs\t\t0\t\t#000000\t\t\n");

  // Preferring MINE, the result and the export's columns hold MINE's values.
  const std::string Preferring = Written(Base, Mine, Theirs, TMergeSide::Mine);
  // Record 1 conflicts on Message and Group, so with MINE preferred its row leads with MINE's
  // group 2 and text. Record 4, which only THEIRS still holds, keeps THEIRS's values.
  EXPECT_NE(Preferring.find("\n1\t2\tone mine\t#FF0000\tFF\t00\t00\t1\tchanged on both sides"),
            std::string::npos)
      << Preferring;
  EXPECT_NE(Preferring.find("\n4\t0\tfour theirs\t#000000\t00\t00\t00\t1\tremoved in mine"),
            std::string::npos)
      << Preferring;
}

TEST_F(MergeConflictsTest, NoConflictsIsTheHeaderAlone) {
  const std::vector<TEditionRecord> Same = {{.ID = 1, .Message = "one"}};
  EXPECT_EQ(Written(Same, Same, Same),
            std::string(Utf8ByteOrderMark) + MergeConflictsHeader + "\n");
}

// A text with a tab, a line break or a double quote stays in its cell: the export's columns quote
// it as the UTF-8 export does, the columns after them escape it and quote what needs it.
TEST_F(MergeConflictsTest, TextsThatWouldSplitALineAreQuoted) {
  const std::vector<TEditionRecord> Base = {{.ID = 8, .Message = "tab\there", .Group = 1}};
  const std::vector<TEditionRecord> Mine = {{.ID = 8, .Message = "\"quoted\"", .Group = 2}};
  const std::vector<TEditionRecord> Theirs = {{.ID = 8, .Message = "line\nbreak", .Group = 3}};
  const std::string File = Written(Base, Mine, Theirs);
  // The header line is cut off. The result's text holds a line feed and is wrapped in double
  // quotes. MINE's text has its quotes doubled inside quotes. THEIRS's line feed becomes a
  // backslash and n in the side columns.
  EXPECT_EQ(File.substr(File.find('\n') + 1),
            "8\t3\t\"line\nbreak\"\t#000000\t00\t00\t00\t1\tchanged on both sides: Message, "
            "Group\t\"\"\"quoted\"\"\"\tline\\nbreak\t2\t3\t#000000\t#000000\t\t\n");
}

}  // namespace
}  // namespace vellum
