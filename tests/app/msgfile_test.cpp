/*
 * Tests the message file codec: the compact string encoding, reading and writing whole files, and
 * how records, colours, original string forms and read errors come out. A file is a 32-bit record
 * count, the records, then a trailer that the writer always appends whatever the input had. Each
 * record holds its fields in a fixed order, with strings in the compact form: a length prefix of
 * one byte below 64 and two above, with a flag for 16-bit characters. Reading fills the caller's
 * vector as it goes, so records read before a failure stay in it.
 */
#include "app/msgfile.h"

#include <gtest/gtest.h>

#include "app/msgformat.h"
#include "msgbytes.h"
#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Bytes;
using test::Content;
using test::EncodeCompact;
using test::FileOf;
using test::Int32Bytes;
using test::StreamOf;
using test::TrailerBytes;
using test::TRecordBytes;

// Reads one compact string from the given bytes, so decoding is checked without a record around
// it.
std::string DecodeCompact(const std::string& Encoded) {
  TqzMemStream S = StreamOf(Encoded);
  return ReadCompactString(S);
}

// Reads File and writes it back with every row unedited.
std::string RoundTrip(const std::string& File) {
  TqzMemStream In = StreamOf(File);
  std::vector<TMsg> Msgs;
  ReadMsgFile(In, Msgs);
  TqzMemStream Out;
  WriteMsgFile(Out, Msgs);
  return Content(Out);
}

struct TEncodingCase {
  size_t Length;
  std::string Prefix;
};

// The prefix holds n, the length plus one: below 64 it is one byte, otherwise 0x40 | n % 64 then n
// / 64. For 100 characters n is 101, giving 0x40 | 37 = 0x65 and then 1. 16382 characters give n
// 16383, the largest that fits, as 0x7F 0xFF.
TEST(CompactStringTest, EncodingsUseTheShortestPrefix) {
  const TEncodingCase Cases[] = {
      {3, Bytes({0x04})},         {62, Bytes({0x3F})},         {63, Bytes({0x40, 0x01})},
      {100, Bytes({0x65, 0x01})}, {1024, Bytes({0x41, 0x10})}, {16382, Bytes({0x7F, 0xFF})},
  };
  for (const TEncodingCase& Case : Cases) {
    std::string Text(Case.Length, 'a');
    // A first character unlike the rest makes an off-by-one in where the text starts show up.
    Text[0] = 'x';
    std::string Encoded = EncodeCompact(Text);
    EXPECT_EQ(Encoded, Case.Prefix + Text + Bytes({0})) << Case.Length << " characters";
    EXPECT_EQ(DecodeCompact(Encoded), Text) << Case.Length << " characters";
  }
  // The empty text is written as one zero byte, not as prefix 1 plus a terminator.
  EXPECT_EQ(EncodeCompact(""), Bytes({0}));
  EXPECT_EQ(EncodeCompact("abc"), Bytes({0x04, 'a', 'b', 'c', 0}));
}

TEST(CompactStringTest, TooLongATextIsRefusedRatherThanWrittenWrong) {
  TqzMemStream S;
  // 16383 characters would need n = 16384, whose second prefix byte would be 256. The writer
  // throws ERangeError instead of writing a wrong prefix.
  EXPECT_THROW(WriteCompactString(S, std::string(16383, 'a')), ERangeError);
}

TEST(CompactStringTest, EmptyFormsAndTheUncheckedTerminator) {
  // 0x01 is n = 1 with no characters; 0x81 is the same but wide, so its terminator is two bytes.
  EXPECT_EQ(DecodeCompact(Bytes({0})), "");
  EXPECT_EQ(DecodeCompact(Bytes({0x01, 0})), "");
  EXPECT_EQ(DecodeCompact(Bytes({0x81, 0, 0})), "");
  // The terminator is skipped, whatever it holds.
  EXPECT_EQ(DecodeCompact(Bytes({0x03, 'h', 'i', 'Z'})), "hi");
}

TEST(CompactStringTest, WideStringsReadAsCodePageText) {
  // Four characters, wide: "Caf" and e-acute.
  std::string Wide = Bytes({0x85, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0});
  TqzMemStream S = StreamOf(Wide + "x");
  // The wide text is read as 8-bit text, so e-acute becomes the single byte 0xE9.
  EXPECT_EQ(ReadCompactString(S), "Caf\xE9");
  EXPECT_EQ(S.ReadByte(), 'x') << "the wide terminator is two bytes";
  // A wide string whose length needs the second byte.
  std::u16string Long(70, u'w');
  // 70 characters give n = 71: the first byte is the wide flag 0x80 with 0x40 | 7, the second is
  // 1.
  std::string Encoded = Bytes({0x80 | 0x40 | (71 % 64), 71 / 64});
  // Each 16-bit character is stored low byte first.
  for (char16_t C : Long) Encoded += Bytes({int(C & 0xFF), int(C >> 8)});
  EXPECT_EQ(DecodeCompact(Encoded + Bytes({0, 0})), std::string(70, 'w'));
}

TEST(CompactStringTest, MalformedStringsAreReadErrors) {
  const std::string Cases[] = {
      Bytes({0x80}),                  // wide, length 0
      Bytes({0x40, 0x00}),            // two-byte length that works out to 0
      Bytes({0xC0, 0x00}),            // the same, wide
      Bytes({0x41}),                  // second length byte missing
      Bytes({0x05, 'a', 'b'}),        // characters missing
      Bytes({0x83, 'a', 0, 'b'}),     // wide characters cut in half
      Bytes({0x7F, 0xFF, 'a', 'b'}),  // a huge length and little data
      std::string(),                  // nothing at all
  };
  // Every case must throw EReadError rather than return a partial string. A decoded n of 0 is
  // malformed in the long and wide forms alike, since only the single zero byte means empty.
  for (const std::string& Case : Cases) {
    EXPECT_THROW(DecodeCompact(Case), EReadError) << testing::PrintToString(Case);
  }
}

TEST(CompactStringTest, MissingTerminatorAtTheEndOfTheDataStillReads) {
  TqzMemStream S = StreamOf(Bytes({0x03, 'h', 'i'}));
  // Only the terminator may be missing: the text still decodes, and the stream is then at its end.
  EXPECT_EQ(ReadCompactString(S), "hi");
  EXPECT_THROW(S.ReadByte(), EReadError);
}

class MsgFileTest : public ::testing::Test {
 protected:
  static std::vector<TMsg> Read(const std::string& File) {
    TqzMemStream S = StreamOf(File);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    return Msgs;
  }
};

TEST_F(MsgFileTest, RecordFieldsReadInFileOrder) {
  TRecordBytes R;
  R.ID = 42;
  R.AuxInt = -7;
  R.Message = EncodeCompact("Hello");
  R.Group = 5;
  R.AuxByte = 0x99;
  R.AuxText1 = EncodeCompact("one");
  R.AuxText2 = EncodeCompact("two");
  R.AuxText3 = EncodeCompact("three");
  R.AuxText4 = EncodeCompact("four");
  // Distinct bytes 0 to 19 catch a block read at the wrong offset or in the wrong order.
  for (int I = 0; I < 20; ++I) R.AuxBlock[I] = static_cast<char>(I);
  std::vector<TMsg> Msgs = Read(FileOf({R}, TrailerBytes));
  ASSERT_EQ(Msgs.size(), 1u);
  const TMsg& M = Msgs[0];
  EXPECT_EQ(M.ID, 42);
  EXPECT_EQ(M.AuxInt, -7);
  EXPECT_EQ(M.Message, "Hello");
  EXPECT_EQ(M.Group, 5);
  EXPECT_EQ(M.ColorBytes, 0x332211u);
  EXPECT_EQ(M.AuxByte, 0x99);
  EXPECT_EQ(M.AuxText1, "one");
  EXPECT_EQ(M.AuxText2, "two");
  EXPECT_EQ(M.AuxText3, "three");
  EXPECT_EQ(M.AuxText4, "four");
  for (int I = 0; I < 20; ++I) EXPECT_EQ(M.AuxBlock[I], I);
  EXPECT_EQ(M.Originals, nullptr) << "plain 8-bit strings need no original form";
}

TEST_F(MsgFileTest, ColourBytesAreBlueGreenRed) {
  std::vector<TMsg> Msgs = Read(FileOf({TRecordBytes{}}, ""));
  int32_t Color = ColorFromBytes(Msgs[0].ColorBytes);
  // ColorFromBytes reverses the three bytes of ColorBytes: 0x332211 becomes 0x112233.
  // ColorDisplayText shows the value as six upper-case hex digits.
  EXPECT_EQ(Color, 0x33 + 0x22 * 256 + 0x11 * 65536);
  EXPECT_EQ(ColorDisplayText(Color), "#112233");
  EXPECT_EQ(ColorDisplayText(255), "#0000FF");
  EXPECT_EQ(ColorDisplayText(0), "#000000");

  // The writer emits blue, green, red and drops bits 24 to 31.
  TqzMemStream S;
  // The top byte 0x7F must be dropped, and the low byte 0xFF comes last, after blue and green.
  WriteMsgRecord(S, Msgs[0], "", 0, 0x7F0000FF);
  std::string Written = Content(S);
  // The colour follows ID (4 bytes), AuxInt (4), the empty message (1) and Group (4), hence offset
  // 13.
  EXPECT_EQ(Written.substr(4 + 4 + 1 + 4, 3), Bytes({0, 0, 0xFF}));
}

TEST_F(MsgFileTest, ShortestPrefixFileWithTrailerRoundTripsByteForByte) {
  std::vector<TRecordBytes> Records(3);
  Records[0].ID = 30;
  // 63 characters is the shortest text needing the two-byte prefix, since n = 64.
  Records[0].Message = EncodeCompact(std::string(63, 'm'));
  Records[1].ID = 10;  // out of order: file order is kept
  Records[1].Message = EncodeCompact(std::string(1024, 'n'));
  Records[1].AuxText2 = EncodeCompact(std::string(5000, 'q'));
  Records[2].ID = 10;
  Records[2].Message = EncodeCompact("short");
  Records[2].Color = Bytes({0xFF, 0x00, 0x7F});
  std::string File = FileOf(Records, TrailerBytes);
  EXPECT_EQ(RoundTrip(File), File);
}

TEST_F(MsgFileTest, TrailingBytesAndAMissingTrailerAreIgnored) {
  TRecordBytes R;
  R.Message = EncodeCompact("text");
  std::string Expected = FileOf({R}, TrailerBytes);
  // No trailer, a trailer followed by junk, and bytes that are not the trailer all read as the
  // same single record, and the output always ends in the writer's own trailer.
  EXPECT_EQ(RoundTrip(FileOf({R}, "")), Expected);
  EXPECT_EQ(RoundTrip(FileOf({R}, TrailerBytes + "garbage\xFF")), Expected);
  EXPECT_EQ(RoundTrip(FileOf({R}, Bytes({0x80, 0x80}))), Expected);
}

TEST_F(MsgFileTest, EncodingChangesOnWriteAreTheDocumentedOnes) {
  TRecordBytes R;
  R.Message = Bytes({0x01, 0});                           // empty with a terminator
  R.AuxText1 = Bytes({0x81, 0, 0});                       // wide empty
  R.AuxText2 = Bytes({0x83, 'o', 0, 'k', 0, 0, 0});       // wide, convertible
  R.AuxText3 = Bytes({0x44, 0x00}) + "abc" + Bytes({0});  // n = 4 in the long form
  // Each string comes back with the same text in its shortest 8-bit form. The empty forms become
  // one zero byte, wide text the code page holds becomes 8-bit, and the two-byte n = 4 becomes the
  // one-byte 0x04.
  TRecordBytes Expected = R;
  Expected.Message = Bytes({0});
  Expected.AuxText1 = Bytes({0});
  Expected.AuxText2 = EncodeCompact("ok");
  Expected.AuxText3 = EncodeCompact("abc");
  EXPECT_EQ(RoundTrip(FileOf({R}, "")), FileOf({Expected}, TrailerBytes));
}

// Strings that the 8-bit text would not bring back are kept in their original form.
TEST_F(MsgFileTest, OriginalFormsSurviveAnUneditedWrite) {
  std::string WideLossy = Bytes({0x83, 0x16, 0x04, 'x', 0, 0, 0});  // Cyrillic Zhe, "x"
  std::string LongMessage = EncodeCompact(std::string(1500, 'L'));
  // 0x06 is n = 6: five characters with a zero among them, then the terminator.
  std::string ZeroMessage = Bytes({0x06, 'a', 'b', 0, 'c', 'd', 0});
  std::vector<TRecordBytes> Records(3);
  Records[0].Message = WideLossy;
  Records[0].AuxText4 = WideLossy;
  Records[1].Message = LongMessage;
  Records[2].Message = ZeroMessage;
  std::string File = FileOf(Records, TrailerBytes);
  // All three records keep their original bytes: the lossy wide strings, the 1500-character
  // message and the message with the embedded zero.
  EXPECT_EQ(RoundTrip(File), File);

  std::vector<TMsg> Msgs = Read(File);
  EXPECT_EQ(Msgs[0].Message, "?x");
  // The message text a row loads is cut to 1024 characters, which alone could not bring back the
  // 1500.
  EXPECT_EQ(LoadedMessageText(Msgs[1]).size(), 1024u);
  // It also ends at the embedded zero, so "cd" survives only through the kept original.
  EXPECT_EQ(LoadedMessageText(Msgs[2]), "ab");
}

TEST_F(MsgFileTest, OriginalMessageIsKeptOnlyWhileTheRowTextIsUnchanged) {
  TRecordBytes R;
  R.Message = EncodeCompact(std::string(1500, 'L'));
  std::vector<TMsg> Msgs = Read(FileOf({R}, ""));

  TqzMemStream Same;
  // A row text equal to the loaded text, here the first 1024 characters, counts as unchanged. The
  // original 1500-character string is then written at offset 8, after ID and AuxInt.
  WriteMsgRecord(Same, Msgs[0], std::string(1024, 'L'), 0, 0);
  EXPECT_EQ(Content(Same).substr(8, R.Message.size()), R.Message);

  TqzMemStream Edited;
  // Any other text replaces the original with the new text's compact form: prefix, six characters
  // and terminator, 8 bytes.
  WriteMsgRecord(Edited, Msgs[0], "edited", 0, 0);
  EXPECT_EQ(Content(Edited).substr(8, 8), EncodeCompact("edited"));
}

TEST_F(MsgFileTest, WideOriginalWithAMissingTerminatorIsWrittenWhole) {
  // The last string of the file is wide and lossy and its terminator lies past the data.
  TRecordBytes R;
  // 0x82 is wide with n = 2: one 16-bit character, then the data ends.
  R.AuxText4 = Bytes({0x82, 0x16, 0x04});
  std::string File = FileOf({R}, "");
  std::vector<TMsg> Msgs = Read(File);
  TqzMemStream Out;
  WriteMsgFile(Out, Msgs);
  // The writer completes the string with its two-byte terminator before the trailer instead of
  // copying the truncated bytes.
  EXPECT_EQ(Content(Out), File + Bytes({0, 0}) + TrailerBytes);
}

TEST_F(MsgFileTest, AnEmptyFileListWritesCountAndTrailer) {
  // A count of 0 with no trailer reads as an empty list.
  std::vector<TMsg> Msgs = Read(Int32Bytes(0));
  EXPECT_TRUE(Msgs.empty());
  TqzMemStream Out;
  WriteMsgFile(Out, Msgs);
  EXPECT_EQ(Content(Out), Int32Bytes(0) + TrailerBytes);
}

TEST_F(MsgFileTest, TruncationAnywhereKeepsTheRecordsReadBefore) {
  std::vector<TRecordBytes> Records(2);
  Records[0].Message = EncodeCompact("first");
  Records[1].Message = EncodeCompact("second");
  std::string File = FileOf(Records, "");
  // 4 is the size of the record count.
  size_t FirstEnd = 4 + Records[0].Encode().size();
  // Cut stops short of the full size, because the whole file, lacking only a trailer, reads
  // without error. Every shorter prefix throws, and the vector holds the first record once all its
  // bytes are present.
  for (size_t Cut = 0; Cut < File.size(); ++Cut) {
    TqzMemStream S = StreamOf(File.substr(0, Cut));
    std::vector<TMsg> Msgs;
    EXPECT_THROW(ReadMsgFile(S, Msgs), EReadError) << "cut at " << Cut;
    EXPECT_EQ(Msgs.size(), Cut >= FirstEnd ? 1u : 0u) << "cut at " << Cut;
  }
}

TEST_F(MsgFileTest, AReadErrorNamesTheRecordAndWhereReadingStopped) {
  std::vector<TRecordBytes> Records(3);
  Records[1].Message = EncodeCompact("second");
  const std::string File = FileOf(Records, "");
  const size_t Second = 4 + Records[0].Encode().size();
  // Cut inside the second record's message; then a string whose length decodes to 0.
  const size_t MessageAt = Second + 8;
  std::string ZeroLength = File;
  // 0x80 at the message's prefix is wide with n = 0.
  ZeroLength[MessageAt] = static_cast<char>(0x80);
  const struct {
    std::string Bytes, Message;
  } Cases[] = {
      {File.substr(0, MessageAt + 3),
       "record 2 of 3: Stream read error at byte offset " + std::to_string(MessageAt)},
      {ZeroLength, "record 2 of 3: Stream read error at byte offset " + std::to_string(MessageAt)},
      {File.substr(0, 2), "the record count: Stream read error at byte offset 0"},
  };
  // Both message failures report the message's start offset, not where the data ran out. A count
  // cut to two bytes fails at offset 0.
  for (const auto& Case : Cases) {
    TqzMemStream S = StreamOf(Case.Bytes);
    std::vector<TMsg> Msgs;
    try {
      ReadMsgFile(S, Msgs);
      ADD_FAILURE() << "the read must fail";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

TEST_F(MsgFileTest, ANegativeCountFailsBeforeAnyRecord) {
  TqzMemStream S = StreamOf(Int32Bytes(-1) + TRecordBytes{}.Encode());
  std::vector<TMsg> Msgs;
  EXPECT_THROW(ReadMsgFile(S, Msgs), ERangeError);
  // Only the 4-byte count was read before the range check threw; no record was parsed.
  EXPECT_EQ(S.Position(), 4);
}

TEST_F(MsgFileTest, AHugeCountReservesNoMoreThanTheDataCanHold) {
  std::string File = Int32Bytes(0x7FFFFFFF) + TRecordBytes{}.Encode() + TRecordBytes{}.Encode();
  TqzMemStream S = StreamOf(File);
  std::vector<TMsg> Msgs;
  EXPECT_THROW(ReadMsgFile(S, Msgs), EReadError);
  // Both whole records are kept before the read fails at the missing third.
  EXPECT_EQ(Msgs.size(), 2u);
  EXPECT_LE(Msgs.capacity(), 2u) << "the count must not size the array";
}

TEST_F(MsgFileTest, GroupIsReportedBeforeTheRestOfTheRecord) {
  TRecordBytes R;
  R.Group = 77;
  std::string Record = R.Encode();
  // Cut right after the colour bytes: the group was read, the record was not.
  TqzMemStream S = StreamOf(Record.substr(0, 4 + 4 + 1 + 4 + 3));
  std::vector<int32_t> Seen;
  // This overload calls the given function with the group as soon as it is read, so the caller
  // sees it even though the record fails.
  EXPECT_THROW(ReadMsgRecord(S, [&](int32_t G) { Seen.push_back(G); }), EReadError);
  EXPECT_EQ(Seen, std::vector<int32_t>{77});
}

}  // namespace
}  // namespace vellum
