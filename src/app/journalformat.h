// Constants of the recovery journal's format, shared by its reader and its writer. Every number
// is little-endian.
//
// Journal: the header, then one frame per step, each written whole by one write.
// Header:  Magic (8 bytes), version uint32, path length uint32, the message file's absolute
//          path, content size uint64, content hash uint64, CRC-32C uint32 of every header byte
//          before it.
// Frame:   payload length uint32, CRC-32C uint32 of the payload, the payload.
// Payload: kind uint8, change count uint32, the changes, in the order they were made.
// Change:  ID int32, occurrence int32, the values before, the values after.
// Values:  group int32, colour int32, message length uint32, the message's code-page bytes.
#pragma once

#include <cstdint>

#include "app/msgformat.h"

namespace vellum::journalformat {

inline constexpr char Magic[8] = {'V', 'L', 'M', 'J', 'R', 'N', 'L', '\n'};
inline constexpr uint32_t Version = 1;

// A path longer than the system takes is no path of ours.
inline constexpr uint32_t MaxPath = 4096;
// The fixed header bytes around the path: magic, version, path length, size, hash, CRC.
inline constexpr int64_t HeaderFixedSize = 8 + 4 + 4 + 8 + 8 + 4;
static_assert(HeaderFixedSize == 36);

inline constexpr int64_t FrameHeaderSize = 4 + 4;
// A payload past this is no step of ours: a million rows' changes with full messages stay far
// below it, and a reader must not be made to allocate what a damaged length says.
inline constexpr uint32_t MaxPayload = 1u << 30;

inline constexpr int64_t PayloadHeaderSize = 1 + 4;
// Every change at its smallest: ID, occurrence, and two values of empty messages.
inline constexpr int64_t ValuesMinSize = 4 + 4 + 4;
inline constexpr int64_t ChangeMinSize = 4 + 4 + 2 * ValuesMinSize;
static_assert(ChangeMinSize == 32);

// A message holds no more than the table's Message field keeps.
inline constexpr uint32_t MaxMessage = msgformat::MaxTableMessage;

}  // namespace vellum::journalformat
