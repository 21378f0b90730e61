// TqzMemStream: the memory stream of the message file codec, with typed reads and writes.
// Integers are little-endian, four bytes, unaligned. A read that finds too little data is
// EReadError (the stream stays usable); writes grow the stream.
#pragma once

#include <cstdint>
#include <cstring>

#include "rtl/exception.h"
#include "rtl/memorystream.h"

namespace vellum {

class TqzMemStream : public TMemoryStream {
 public:
  uint8_t ReadByte() {
    if (FPosition >= FSize) throw EReadError(SReadError);
    return FMemory[FPosition++];
  }

  int32_t ReadInt32() {
    if (FPosition < 0 || FSize - FPosition < 4) throw EReadError(SReadError);
    const uint8_t* P = FMemory.get() + FPosition;
    FPosition += 4;
    return static_cast<int32_t>(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                                uint32_t(P[3]) << 24);
  }

  void WriteByte(uint8_t Value) {
    if (FPosition >= FSize) GrowForWrite(FPosition + 1);
    FMemory[FPosition++] = Value;
  }

  void WriteInt32(int32_t Value) {
    if (FSize - FPosition < 4) GrowForWrite(FPosition + 4);
    uint32_t U = static_cast<uint32_t>(Value);
    uint8_t* P = FMemory.get() + FPosition;
    P[0] = uint8_t(U);
    P[1] = uint8_t(U >> 8);
    P[2] = uint8_t(U >> 16);
    P[3] = uint8_t(U >> 24);
    FPosition += 4;
  }

  // The bytes left between the position and the end (0 when the position lies beyond).
  int64_t Remaining() const noexcept { return FPosition < FSize ? FSize - FPosition : 0; }
  // A view of the next Count bytes without moving; EReadError when fewer remain.
  const uint8_t* Peek(int64_t Count) const {
    if (Count < 0 || Remaining() < Count) throw EReadError(SReadError);
    return Count == 0 ? nullptr : FMemory.get() + FPosition;
  }
};

}  // namespace vellum
