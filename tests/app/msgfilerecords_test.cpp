/*
 * Tests TMsgFileRecords, which keeps a file's records as their stored bytes with an index of
 * record keys and decodes a record on request. RecordBytes gives each record exactly as stored,
 * KeyOf gives its ID and 1-based occurrence, and Decode works in any order. Load names the file,
 * record and offset in EReadError, throws ERangeError for a negative count and EFOpenError for a
 * missing file.
 */
#include "app/msgfilerecords.h"

#include <gtest/gtest.h>

#include "msgeditions.h"
#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

TEST(MsgFileRecordsTest, EachRecordsBytesAndIdentityAsTheFileHoldsThem) {
  test::TRecordBytes First, Second;
  First.ID = 9;
  First.Message = test::EncodeCompact("first");
  Second.ID = 9;
  Second.Message = test::EncodeWide(u"second");
  TMsgFileRecords Records =
      test::RecordsOf(test::FileOf({First, Second}, test::TrailerBytes + "more"));
  ASSERT_EQ(Records.Count(), 2u);
  EXPECT_EQ(Records.RecordBytes(0), First.Encode());
  EXPECT_EQ(Records.RecordBytes(1), Second.Encode());
  // Both records have ID 9, so the second is that ID's second occurrence.
  EXPECT_EQ(Records.Index().KeyOf(1), (TRecordKey{9, 2}));
  TMsg Msg;
  Records.Decode(1, Msg);
  EXPECT_EQ(Msg.Message, "second");
  Records.Decode(0, Msg);
  EXPECT_EQ(Msg.Message, "first");
}

TEST(MsgFileRecordsTest, AFileThatDoesNotDecodeNamesItselfTheRecordAndTheOffset) {
  test::TTempDir Dir;
  test::TRecordBytes Record;
  // The second record ends in its auxiliary block, 19 bytes into it (at 4 + 41 + 19).
  std::string Truncated = test::FileOf({Record, Record}, "");
  Truncated.resize(Truncated.size() - 3);
  const std::string File = Dir.File("cut.dat");
  test::WriteFileBytes(File, Truncated);
  try {
    TMsgFileRecords::Load(File);
    ADD_FAILURE() << "loaded";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Cannot read file \"" + File +
                               "\": record 2 of 2: Stream read error at byte offset 64");
  }
  // Four 0xFF bytes make the count -1.
  test::WriteFileBytes(File, test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_THROW(TMsgFileRecords::Load(File), ERangeError);
  EXPECT_THROW(TMsgFileRecords::Load(Dir.File("missing.dat")), EFOpenError);
}

}  // namespace
}  // namespace vellum
