// TMemoryStream: a growable byte buffer with a current position, loaded from and saved to a
// file in one piece. The stream owns its buffer. The position may lie beyond the size after a
// seek; reads there return nothing and a write there fills the gap with zero bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vellum {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TMemoryStream {
 public:
  TMemoryStream() = default;
  virtual ~TMemoryStream() = default;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  // A moved-from stream is empty.
  TMemoryStream(TMemoryStream&& Other) noexcept { *this = std::move(Other); }
  TMemoryStream& operator=(TMemoryStream&& Other) noexcept {
    FMemory = std::move(Other.FMemory);
    FCapacity = std::exchange(Other.FCapacity, 0);
    FSize = std::exchange(Other.FSize, 0);
    FPosition = std::exchange(Other.FPosition, 0);
    return *this;
  }

  int64_t Size() const noexcept { return FSize; }
  int64_t Position() const noexcept { return FPosition; }
  void SetPosition(int64_t Position) { Seek(Position, TSeekOrigin::soBeginning); }
  // The bytes held; valid until the next write, SetSize, Clear or load.
  const uint8_t* Memory() const noexcept { return FMemory.get(); }

  // Copies up to Count bytes from the position, advances by what it copied and returns that
  // count. A short read is not an error; a count of 0 or below copies nothing.
  int64_t Read(void* Buffer, int64_t Count) noexcept;
  // Like Read, but anything short of Count (a negative Count included) is EReadError.
  // A Count of 0 does nothing.
  void ReadBuffer(void* Buffer, int64_t Count);
  // Copies Count bytes in at the position, advances and grows the size as needed; returns Count.
  int64_t Write(const void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Moves the position; past the end is allowed, before the start is ERangeError.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);

  // Sets the size; a larger size adds zero bytes. The position is kept unless it lay beyond.
  void SetSize(int64_t NewSize);
  void Clear() noexcept;

  // The content becomes the file's bytes, position 0. EFOpenError names the file, and refuses
  // what is not a regular file (see OpenForReading).
  void LoadFromFile(const std::string& FileName);
  // Creates or overwrites the file with exactly the stream's bytes. EFCreateError names the
  // file; a failing write is EWriteError naming it too.
  void SaveToFile(const std::string& FileName) const;

  // Makes room for Needed bytes, growing geometrically; EOutOfMemory when it cannot. A writer
  // that knows its size ahead reserves it and is spared the copies of growing.
  void Reserve(int64_t Needed);

 protected:
  // Grows the size to NewEnd, zero-filling any gap between the old size and NewEnd.
  void ExtendTo(int64_t NewEnd);
  // Grows the size to NewEnd (past the size) for a write of the bytes from the position to
  // NewEnd: only a gap between the old size and the position is zero-filled. Inline: a writer
  // appending a file field by field comes here for every field.
  void GrowForWrite(int64_t NewEnd) {
    if (NewEnd > FCapacity) Reserve(NewEnd);
    if (FPosition > FSize) ZeroGap();
    FSize = NewEnd;
  }
  void ZeroGap() noexcept;  // the bytes between the size and the position

  std::unique_ptr<uint8_t[]> FMemory;
  int64_t FCapacity = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

}  // namespace vellum
