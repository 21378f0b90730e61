/*
 * Tests DiffMsgFiles, which matches the records of two parsed editions by ID and occurrence and
 * lists added, removed and changed fields. CountChanges and MsgDiffSummary give the totals, and
 * WriteMsgDiff writes the text and tab-separated listings. The text listing marks a changed
 * message word by word through MarkWordChanges. The fixture's code-page scope fixes how 8-bit
 * texts are read.
 */
#include "app/msgdiff.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/msgdiffreport.h"
#include "msgeditions.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Edition;
using test::TEditionRecord;

class MsgDiffTest : public ::testing::Test {
 protected:
  // Diffs the two editions and writes the listing; the editions are passed again so the writer can
  // show their values.
  std::string Listing(TMsgFileRecords& Old, TMsgFileRecords& New, TMsgDiffFormat Format) {
    std::ostringstream Out;
    WriteMsgDiff(Out, DiffMsgFiles(Old, New), Old, New, Format);
    return Out.str();
  }
  test::TCodePageScope CodePage{"windows-1252"};
};

// Two editions with a change of each kind: a text, a group and a colour, a carried field, a
// repeated ID's second record, records added and removed.
TEST_F(MsgDiffTest, ListsEveryChangeByIdThenOccurrence) {
  // The repeated ID 40 gives keys 40/1 and 40/2. New adds a third 40 and an ID 5, and drops 50.
  TMsgFileRecords Old = Edition({
      {.ID = 50, .Message = "gone"},
      {.ID = 20, .Message = "The quick fox", .Group = 1, .ColorBytes = 0x0000FF},
      {.ID = 10, .Message = "alpha"},
      {.ID = 30, .Message = "x"},
      {.ID = 40, .Message = "dup a"},
      {.ID = 40, .Message = "dup b"},
  });
  TEditionRecord Carried{.ID = 30, .Message = "x", .AuxInt = 5};
  // Only the first of the 20 carried bytes changes, so the listing shows 40 hex digits with C4
  // first.
  Carried.AuxBlock[0] = 0xC4;
  TMsgFileRecords New = Edition({
      {.ID = 10, .Message = "alpha"},
      {.ID = 20, .Message = "The slow\tfox", .Group = 2, .ColorBytes = 0x00FF00},
      Carried,
      {.ID = 40, .Message = "dup a"},
      {.ID = 40, .Message = "dup B"},
      {.ID = 40, .Message = "dup c"},
      {.ID = 5, .Message = "new\\one"},
  });
  const std::vector<TMsgChange> Changes = DiffMsgFiles(Old, New);
  const TMsgDiffCounts Counts = CountChanges(Changes);
  // "changed" counts records (20/1, 30/1 and 40/2), while the figures in brackets count fields, so
  // 30/1's AuxInt and AuxBlock make 2 carried fields.
  EXPECT_EQ(MsgDiffSummary(Counts),
            "added 2, removed 1, changed 3 (messages 2, groups 1, colours 1, carried fields 2)");

  // Changes come by ID then occurrence, and a record's fields as Message, Group, Color, then
  // carried fields. Texts escape a backslash as two and a tab as \t, and a changed message has
  // only its changed words marked.
  EXPECT_EQ(Listing(Old, New, TMsgDiffFormat::Text),
            "added 5/1: new\\\\one\n"
            "changed 20/1 Message: The [-quick -]{+slow\\t+}fox\n"
            "changed 20/1 Group: 1 -> 2\n"
            "changed 20/1 Color: #FF0000 -> #00FF00\n"
            "changed 30/1 AuxInt: 0 -> 5\n"
            "changed 30/1 AuxBlock: " +
                std::string(40, '0') + " -> C4" + std::string(38, '0') +
                "\n"
                "changed 40/2 Message: dup [-b-]{+B+}\n"
                "added 40/3: dup c\n"
                "removed 50/1: gone\n");
  // The TSV form gives both whole texts, escaped the same way. An added or removed record's field
  // is named "record", with the missing side left empty.
  EXPECT_EQ(Listing(Old, New, TMsgDiffFormat::Tsv),
            "change\tid\toccurrence\tfield\told\tnew\n"
            "added\t5\t1\trecord\t\tnew\\\\one\n"
            "changed\t20\t1\tMessage\tThe quick fox\tThe slow\\tfox\n"
            "changed\t20\t1\tGroup\t1\t2\n"
            "changed\t20\t1\tColor\t#FF0000\t#00FF00\n"
            "changed\t30\t1\tAuxInt\t0\t5\n"
            "changed\t30\t1\tAuxBlock\t" +
                std::string(40, '0') + "\tC4" + std::string(38, '0') +
                "\n"
                "changed\t40\t2\tMessage\tdup b\tdup B\n"
                "added\t40\t3\trecord\t\tdup c\n"
                "removed\t50\t1\trecord\tgone\t\n");
}

TEST_F(MsgDiffTest, SameContentInAnotherFormOrOrderIsNoDifference) {
  const std::vector<TEditionRecord> Records = {
      {.ID = 3, .Message = "Caf\xE9", .Group = 4},
      {.ID = 1, .Message = "one"},
      {.ID = 3, .Message = "second 3"},
      {.ID = 2, .Message = ""},
  };
  const std::string File = test::EditionBytes(Records);
  TMsgFileRecords Old = test::RecordsOf(File);

  // The same records as the writer would never write them: wide text the code page holds, a
  // two-byte length, a two-byte empty string; and a file whose records of different IDs come in
  // another order.
  std::vector<test::TRecordBytes> Forms(4);
  Forms[0].ID = 3;
  Forms[0].Group = 4;
  Forms[0].Message = test::EncodeWide(u"Caf\u00E9");
  Forms[1].ID = 1;
  Forms[1].Message = test::EncodeLong("one");
  Forms[2].ID = 3;
  Forms[2].Message = test::EncodeCompact("second 3");
  Forms[3].ID = 2;
  Forms[3].Message = test::Bytes({0x01, 0});
  // TRecordBytes defaults to a non-zero colour and carried block, so these are zeroed to match
  // what Edition writes for the records.
  for (test::TRecordBytes& R : Forms) {
    R.Color = test::Bytes({0, 0, 0});
    R.AuxBlock = std::string(20, '\0');
  }
  TMsgFileRecords Reencoded = test::RecordsOf(test::FileOf(Forms, test::TrailerBytes));
  EXPECT_TRUE(DiffMsgFiles(Old, Reencoded).empty());

  // Records of different IDs may move freely. Within ID 3 the two keep their order, so every key
  // still meets the same record.
  TMsgFileRecords Reordered = Edition({Records[1], Records[3], Records[0], Records[2]});
  EXPECT_TRUE(DiffMsgFiles(Old, Reordered).empty());
  TMsgFileRecords Same = test::RecordsOf(File);
  EXPECT_TRUE(DiffMsgFiles(Old, Same).empty());
  EXPECT_EQ(MsgDiffSummary(CountChanges({})),
            "added 0, removed 0, changed 0 (messages 0, groups 0, colours 0, carried fields 0)");

  // Two records of one ID that trade places trade occurrences: both changed.
  TMsgFileRecords Swapped = Edition({Records[2], Records[1], Records[0], Records[3]});
  const std::vector<TMsgChange> Changes = DiffMsgFiles(Old, Swapped);
  ASSERT_EQ(Changes.size(), 2u);
  EXPECT_EQ(Changes[0].Key, (TRecordKey{3, 1}));
  EXPECT_EQ(Changes[1].Key, (TRecordKey{3, 2}));
}

TEST_F(MsgDiffTest, EmptyFilesAndFilesWithNothingInCommon) {
  TMsgFileRecords Empty = Edition({});
  TMsgFileRecords Two = Edition({{.ID = 1, .Message = "a"}, {.ID = 1, .Message = "b"}});
  // With nothing in common every record is added or removed; an empty TSV listing is its header
  // line alone.
  EXPECT_TRUE(DiffMsgFiles(Empty, Empty).empty());
  const TMsgDiffCounts Added = CountChanges(DiffMsgFiles(Empty, Two));
  EXPECT_EQ(Added.Added, 2u);
  EXPECT_EQ(Added.Removed + Added.Changed, 0u);
  EXPECT_EQ(Listing(Two, Empty, TMsgDiffFormat::Text), "removed 1/1: a\nremoved 1/2: b\n");
  EXPECT_EQ(Listing(Empty, Empty, TMsgDiffFormat::Tsv), std::string(MsgDiffTsvHeader) + "\n");
}

// Blanks are tokens too. Changed neighbouring words merge into one run with the blanks between
// them, and the marked text is escaped as the listing escapes it.
TEST(MarkWordChangesTest, MarksTheWordsThatDiffer) {
  struct TCase {
    const char* Old;
    const char* New;
    const char* Marked;
  } Cases[] = {
      {"same text", "same text", "same text"},
      {"", "", ""},
      {"", "new words", "{+new words+}"},
      {"old words", "", "[-old words-]"},
      {"The quick brown fox", "The slow brown fox", "The [-quick-]{+slow+} brown fox"},
      {"a b c", "a c", "a [-b -]c"},
      {"a c", "a b c", "a {+b +}c"},
      {"x has summoned the", "x is preparing the", "x [-has summoned-]{+is preparing+} the"},
      {"x has summoned", "x is preparing", "x [-has summoned-]{+is preparing+}"},
      {"a b c d", "a B c D", "a [-b-]{+B+} c [-d-]{+D+}"},
      {"a b c", "a B", "a [-b c-]{+B+}"},
      // The most text in common, not the most words: "one" and "three" rather than blanks.
      {"one two three", "zero one three four", "{+zero +}one [-two -]three{+ four+}"},
      {"x  y", "x y", "x[-  -]{+ +}y"},
      {"tab\there", "tab\tthere", "tab\\t[-here-]{+there+}"},
      {"back\\slash", "back\\slash!", "[-back\\\\slash-]{+back\\\\slash!+}"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(MarkWordChanges(Case.Old, Case.New), Case.Marked) << Case.Old << " / " << Case.New;
}

TEST(MarkWordChangesTest, TextsTooLongToMatchWordByWordAreShownWhole) {
  // Word by word, the blanks between the words would match and split the runs.
  std::string Old = "w", New = "v";
  for (int I = 1; I < 3000; ++I) {
    Old += " w" + std::to_string(I);
    New += " v" + std::to_string(I);
  }
  const std::string Marked = MarkWordChanges("head " + Old + " tail", "head " + New + " tail");
  // The shared first and last words still stand outside the marks; only the middle is shown as one
  // removed and one added run.
  EXPECT_EQ(Marked, "head [-" + Old + "-]{+" + New + "+} tail");
}

}  // namespace
}  // namespace vellum
