// Constants of the message file format, shared by its reader and its writer.
//
// File:   int32 record count N, N records, then the trailer (a compact string).
// Record: ID int32, AuxInt int32, Message string, Group int32, colour 3 bytes (blue, green,
//         red), AuxByte byte, AuxText1 string, AuxText2 string, AuxBlock 20 bytes,
//         AuxText3 string, AuxText4 string.
// Compact string: b0 = 0 is the empty string. Otherwise bit 7 of b0 marks UTF-16LE text and
//         bit 6 a second length byte b1; the length n (characters, the terminator included) is
//         b0 & 0x3F, plus b1 * 64 when b1 is there. n - 1 characters follow, then a terminator of
//         one character that the reader skips unseen.
#pragma once

#include <cstdint>

namespace vellum::msgformat {

inline constexpr uint8_t WideFlag = 0x80;
inline constexpr uint8_t LongFlag = 0x40;
inline constexpr uint8_t ShortLengthMask = 0x3F;
// The largest length (terminator included) that two length bytes carry.
inline constexpr int32_t MaxEncodedLength = 255 * 64 + 63;

inline constexpr int AuxBlockSize = 20;
// Every field at its smallest: three int32, three colour bytes, AuxByte, the 20-byte block and
// five one-byte empty strings.
inline constexpr int64_t MinRecordSize = 3 * 4 + 3 + 1 + AuxBlockSize + 5;
static_assert(MinRecordSize == 41);

inline constexpr const char* Trailer = "SafePackage";

// The table's Message field holds at most this many characters.
inline constexpr int MaxTableMessage = 1024;

}  // namespace vellum::msgformat
