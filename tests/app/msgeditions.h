// Small hand-made editions of a message file for the compare and merge tests: records given
// field by field, written by the writer, and read back as TMsgFileRecords.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "app/msgfilerecords.h"
#include "msgbytes.h"

namespace vellum::test {

// One record, its texts plain 8-bit text.
struct TEditionRecord {
  int32_t ID = 0;
  std::string Message{};
  int32_t Group = 0;
  uint32_t ColorBytes = 0;
  int32_t AuxInt = 0;
  uint8_t AuxByte = 0;
  std::string AuxText1{}, AuxText2{}, AuxText3{}, AuxText4{};
  std::array<uint8_t, 20> AuxBlock{};
};

inline TMsg MsgOf(const TEditionRecord& R) {
  TMsg Msg;
  Msg.ID = R.ID;
  Msg.Message = R.Message;
  Msg.Group = R.Group;
  Msg.ColorBytes = R.ColorBytes;
  Msg.AuxInt = R.AuxInt;
  Msg.AuxByte = R.AuxByte;
  Msg.AuxText1 = R.AuxText1;
  Msg.AuxText2 = R.AuxText2;
  Msg.AuxText3 = R.AuxText3;
  Msg.AuxText4 = R.AuxText4;
  Msg.AuxBlock = R.AuxBlock;
  return Msg;
}

// The file the writer writes for Records, in that order.
inline std::string EditionBytes(const std::vector<TEditionRecord>& Records) {
  std::vector<TMsg> Msgs;
  for (const TEditionRecord& R : Records) Msgs.push_back(MsgOf(R));
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  return Content(S);
}

inline TMsgFileRecords RecordsOf(const std::string& File) {
  return TMsgFileRecords(StreamOf(File));
}

inline TMsgFileRecords Edition(const std::vector<TEditionRecord>& Records) {
  return RecordsOf(EditionBytes(Records));
}

// Every record of File, decoded.
inline std::vector<TMsg> DecodedRecords(const std::string& File) {
  TqzMemStream S = StreamOf(File);
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  return Msgs;
}

// UTF-16 text as a wide compact string, its length in as few bytes as it needs (LongForm: in
// two).
inline std::string EncodeWide(const std::u16string& Text, bool LongForm = false) {
  const int N = static_cast<int>(Text.size()) + 1;
  std::string Encoded =
      LongForm || N >= 64 ? Bytes({0x80 | 0x40 | (N % 64), N / 64}) : Bytes({0x80 | N});
  for (char16_t C : Text) Encoded += Bytes({C & 0xFF, C >> 8});
  return Encoded + Bytes({0, 0});
}

// 8-bit text as a compact string with a two-byte length, which the writer would not choose for a
// short text.
inline std::string EncodeLong(const std::string& Text) {
  const int N = static_cast<int>(Text.size()) + 1;
  return Bytes({0x40 | (N % 64), N / 64}) + Text + Bytes({0});
}

}  // namespace vellum::test
