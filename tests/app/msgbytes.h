// Message file bytes for the codec's tests: streams and their content, compact strings, and
// records laid out field by field with each string given already encoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "testutil.h"

namespace vellum::test {

inline std::string Content(const TqzMemStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

inline TqzMemStream StreamOf(const std::string& Content) {
  TqzMemStream S;
  S.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
  S.SetPosition(0);
  return S;
}

inline std::string EncodeCompact(const std::string& Text) {
  TqzMemStream S;
  WriteCompactString(S, Text);
  return Content(S);
}

inline std::string Int32Bytes(int32_t V) {
  uint32_t U = static_cast<uint32_t>(V);
  return Bytes({int(U & 0xFF), int(U >> 8 & 0xFF), int(U >> 16 & 0xFF), int(U >> 24)});
}

// The bytes of one record, with each string given already encoded.
struct TRecordBytes {
  int32_t ID = 1, AuxInt = 0, Group = 0;
  std::string Message = Bytes({0}), Color = Bytes({0x11, 0x22, 0x33});
  uint8_t AuxByte = 0;
  std::string AuxText1 = Bytes({0}), AuxText2 = Bytes({0}), AuxText3 = Bytes({0}),
              AuxText4 = Bytes({0});
  std::string AuxBlock = std::string(20, '\x5A');

  std::string Encode() const {
    return Int32Bytes(ID) + Int32Bytes(AuxInt) + Message + Int32Bytes(Group) + Color +
           std::string(1, static_cast<char>(AuxByte)) + AuxText1 + AuxText2 + AuxBlock + AuxText3 +
           AuxText4;
  }
};

inline std::string FileOf(const std::vector<TRecordBytes>& Records, const std::string& Tail) {
  std::string File = Int32Bytes(static_cast<int32_t>(Records.size()));
  for (const TRecordBytes& R : Records) File += R.Encode();
  return File + Tail;
}

inline const std::string TrailerBytes = Bytes({0x0C}) + "SafePackage" + Bytes({0});

}  // namespace vellum::test
