// TStream: the abstract byte stream of the platform, for streams that are not a TMemoryStream
// (a blob field's stream). Positions and counts are in bytes.
#pragma once

#include <cstdint>

#include "rtl/exception.h"
#include "rtl/memorystream.h"

namespace vellum {

class TStream {
 public:
  virtual ~TStream() = default;
  // Copies up to Count bytes and advances; returns how many were copied.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes Count bytes and advances; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size() = 0;
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Position) { Seek(Position, TSeekOrigin::soBeginning); }
  void ReadBuffer(void* Buffer, int64_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(SReadError);
  }
  void WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
  }
};

}  // namespace vellum
