#include "app/keptrecords.h"
#include "app/loadedrows.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/demofile.h"
#include "msgbytes.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Bytes;
using test::Content;
using test::EncodeCompact;
using test::FileOf;
using test::StreamOf;
using test::TrailerBytes;
using test::TRecordBytes;

// Records of every kind the writer treats apart. A record that keeps original forms is
// followed by plain ones, so that a reader reusing its TMsg must forget what the one before
// kept.
std::string MixedFile() {
  const std::string WideLossy = Bytes({0x83, 0x16, 0x04, 'x', 0, 0, 0});  // Cyrillic Zhe, "x"
  std::vector<TRecordBytes> Records(7);
  Records[0].Message = WideLossy;
  Records[0].AuxText2 = WideLossy;
  Records[1].Message = EncodeCompact("plain");
  Records[2].Message = EncodeCompact(std::string(1500, 'L'));  // longer than the field
  Records[2].AuxText1 = EncodeCompact("sound");
  Records[3].Message = Bytes({0x06, 'a', 'b', 0, 'c', 'd', 0});   // a zero byte inside
  Records[4].AuxText3 = Bytes({0x83, 'o', 0, 'k', 0, 0, 0});      // wide, convertible
  Records[4].AuxText4 = EncodeCompact(std::string(70, 'T'));      // two length bytes
  Records[5].Message = Bytes({0x44, 0x00}) + "abc" + Bytes({0});  // the long form of a short one
  Records[6].Message = EncodeCompact("last");
  for (size_t I = 0; I < Records.size(); ++I) {
    Records[I].ID = 100 - static_cast<int32_t>(I);
    Records[I].AuxInt = static_cast<int32_t>(I) * 7;
    Records[I].Group = static_cast<int32_t>(I);
    Records[I].AuxByte = static_cast<uint8_t>(0xA0 + I);
  }
  return FileOf(Records, TrailerBytes);
}

// A file read both ways: kept as the editor keeps it, with the row values noted as it reads,
// and whole as TMsg records. Bytes stays the stream the kept records were read from.
struct TKeptFile {
  TqzMemStream Bytes;
  TKeptRecords Kept;
  TLoadedRows Rows;
  std::vector<TMsg> Msgs;
};

TKeptFile ReadBothWays(const std::string& File) {
  TKeptFile F;
  F.Bytes = StreamOf(File);
  const int32_t Count = ReadMsgCount(F.Bytes);
  TMsg Msg;
  for (int32_t I = 0; I < Count; ++I) {
    const int64_t MessageAt = ReadMsgRecordInto(F.Bytes, Msg);
    F.Rows.Add(F.Bytes, MessageAt, Msg);
    F.Kept.Add(Msg);
  }
  TqzMemStream Again = StreamOf(File);
  ReadMsgFile(Again, F.Msgs);
  return F;
}

TEST(KeptRecordsTest, EachRecordIsWrittenAsTheRecordItWasKeptFrom) {
  for (const std::string& File : {MixedFile(), [] {
                                    TqzMemStream Demo;
                                    WriteMsgFile(Demo, MakeDemoMessages({300, 5}));
                                    return Content(Demo);
                                  }()}) {
    const TKeptFile F = ReadBothWays(File);
    const std::vector<TMsg>& Msgs = F.Msgs;
    ASSERT_EQ(F.Kept.Count(), Msgs.size());
    for (size_t I = 0; I < Msgs.size(); ++I) {
      SCOPED_TRACE("record " + std::to_string(I));
      EXPECT_EQ(F.Kept.ID(I), Msgs[I].ID);
      // Unedited, and with every row value changed.
      for (const TMsgRowValues& Row :
           {UneditedRowValues(Msgs[I]), TMsgRowValues{"edited", 77, 0x123456}}) {
        TqzMemStream Kept, Whole;
        F.Kept.Write(Kept, I, Row);
        WriteMsgRecord(Whole, Msgs[I], Row.Message, Row.Group, Row.Color);
        EXPECT_EQ(Content(Kept), Content(Whole)) << Row.Message;
      }
    }
  }
}

TEST(KeptRecordsTest, AnUneditedFileIsWrittenAsTheRecordsWouldBe) {
  const TKeptFile F = ReadBothWays(MixedFile());
  const std::vector<TMsg>& Msgs = F.Msgs;
  TqzMemStream FromKept, FromMsgs;
  WriteMsgFile(FromKept, F.Kept, [&](size_t I) { return UneditedRowValues(Msgs[I]); });
  WriteMsgFile(FromMsgs, Msgs);
  EXPECT_EQ(Content(FromKept), Content(FromMsgs));
  // The original forms come back; only the documented re-encodings differ from the file.
  EXPECT_NE(Content(FromKept).find(Bytes({0x83, 0x16, 0x04, 'x', 0, 0, 0})), std::string::npos);
}

// 8-bit messages are read where the file holds them, wide ones as converted; either way as the
// table's field keeps them.
TEST(KeptRecordsTest, TheRowValuesNotedWhileReadingAreTheRecordsUneditedValues) {
  TKeptFile F = ReadBothWays(MixedFile());
  const TqzMemStream& S = F.Bytes;
  const std::vector<TMsg>& Msgs = F.Msgs;
  ASSERT_EQ(F.Rows.Count(), Msgs.size());
  for (size_t I = 0; I < Msgs.size(); ++I) {
    const TMsgRowValues Row = F.Rows.Row(S, I);
    const TMsgRowValues Expected = UneditedRowValues(Msgs[I]);
    EXPECT_EQ(Row.Message, Expected.Message) << I;
    EXPECT_EQ(Row.Group, Expected.Group) << I;
    EXPECT_EQ(Row.Color, Expected.Color) << I;
  }
  EXPECT_EQ(F.Rows.Row(S, 2).Message.size(), 1024u) << "cut to the field";
  EXPECT_EQ(F.Rows.Row(S, 3).Message, "ab") << "cut at the zero byte";
  EXPECT_EQ(F.Rows.Row(S, 5).Message, "abc") << "two length bytes";
  EXPECT_THROW(F.Rows.Row(S, Msgs.size()), std::out_of_range);
}

TEST(KeptRecordsTest, NoRecordsWriteTheCountAndTheTrailerAlone) {
  const TKeptRecords Kept;
  TqzMemStream Out;
  WriteMsgFile(Out, Kept, [](size_t) -> TMsgRowValues { throw std::logic_error("no rows"); });
  EXPECT_EQ(Content(Out), test::Int32Bytes(0) + TrailerBytes);
  EXPECT_THROW(Kept.ID(0), std::out_of_range);
}

}  // namespace
}  // namespace vellum
