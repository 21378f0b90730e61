/*
 * Implements TMemoryStream over one heap block whose capacity grows geometrically, with separate
 * counters for capacity, size and position. Reserve only makes room and copies the live FSize
 * bytes, while ExtendTo and GrowForWrite move the size and zero-fill any gap, so bytes past the
 * old end never show stale content. The position may exceed the size after Seek or SetSize; Read
 * then returns nothing and the next Write zero-fills up to the position. LoadFromFile fills a
 * separate stream and takes its buffer only after every read has returned, so a load that throws
 * leaves this stream as it was.
 */
#include "rtl/memorystream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "rtl/exception.h"
#include "rtl/filedescriptor.h"

namespace vellum {

namespace {

// The largest buffer a stream may hold; beyond it int64 arithmetic on positions stays safe.
constexpr int64_t MaxStreamSize = int64_t(1) << 40;

}  // namespace

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) noexcept {
  if (Count <= 0 || FPosition >= FSize) return 0;
  // Copied is at most what lies between the position and the size: size 10, position 7, Count 5
  // copies 3.
  int64_t Copied = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory.get() + FPosition, static_cast<size_t>(Copied));
  FPosition += Copied;
  return Copied;
}

void TMemoryStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count == 0) return;
  // Read returns 0 for a position at or past the size, so a read there throws unless Count is 0.
  if (Count < 0 || Read(Buffer, Count) != Count) throw EReadError(SReadError);
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // Growth comes before the copy so FMemory has room for every byte from the position to End.
  if (End > FSize) GrowForWrite(End);
  std::memcpy(FMemory.get() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

void TMemoryStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0) Write(Buffer, Count);
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                 : Origin == TSeekOrigin::soCurrent ? FPosition
                                                    : FSize;
  // The bounds compare Offset with -Base and MaxStreamSize - Base instead of forming Base +
  // Offset, so the test itself cannot overflow; from soEnd with size 100, Offset -101 throws and
  // -100 gives position 0.
  if (Offset < -Base || Offset > MaxStreamSize - Base) throw ERangeError(SRangeError);
  FPosition = Base + Offset;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw ERangeError(SRangeError);
  if (NewSize > FSize)
    ExtendTo(NewSize);
  else
    FSize = NewSize;
  // A shrink can leave the position past the new end; it is pulled back, so SetSize(0) also
  // rewinds to 0.
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() noexcept {
  FMemory.reset();
  FCapacity = FSize = FPosition = 0;
}

void TMemoryStream::Reserve(int64_t Needed) {
  if (Needed <= FCapacity) return;
  if (Needed > MaxStreamSize) throw EOutOfMemory(SMemoryStreamError);
  // Doubling keeps the total copying of a growing stream linear; 256 is the smallest block, so a
  // first 1-byte write reserves 256, later 512, 1024 and so on, never beyond MaxStreamSize.
  int64_t NewCapacity = std::max<int64_t>({Needed, FCapacity * 2, 256});
  NewCapacity = std::min(NewCapacity, MaxStreamSize);
  // With nothrow new a failed allocation becomes EOutOfMemory below; the old block stays in place
  // until the copy is done.
  std::unique_ptr<uint8_t[]> Block(new (std::nothrow) uint8_t[static_cast<size_t>(NewCapacity)]);
  if (!Block) throw EOutOfMemory(SMemoryStreamError);
  if (FSize > 0) std::memcpy(Block.get(), FMemory.get(), static_cast<size_t>(FSize));
  FMemory = std::move(Block);
  FCapacity = NewCapacity;
}

void TMemoryStream::ExtendTo(int64_t NewEnd) {
  Reserve(NewEnd);
  // The gap between the old end and a position seeked past it reads as zero bytes.
  std::memset(FMemory.get() + FSize, 0, static_cast<size_t>(NewEnd - FSize));
  FSize = NewEnd;
}

void TMemoryStream::ZeroGap() noexcept {
  // Reached from GrowForWrite only after it has reserved NewEnd, which lies beyond the position,
  // so the gap fits in the block.
  std::memset(FMemory.get() + FSize, 0, static_cast<size_t>(FPosition - FSize));
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  int64_t FileSize = 0;
  const TFileDescriptor File = OpenForReading(FileName, &FileSize);

  // Read to the end rather than trusting st_size, which standard input does not report and a
  // file that grows meanwhile outdates.
  TMemoryStream Loaded;
  // One byte more than the reported size lets a file that matches st_size be read in full with
  // room left for the read that finds its end, without growing again.
  Loaded.Reserve(std::max<int64_t>(FileSize, 1) + 1);
  for (;;) {
    // A full block grows (doubling through Reserve) before the next read asks for more.
    if (Loaded.FCapacity == Loaded.FSize) Loaded.Reserve(Loaded.FSize + 1);
    const size_t Got = ReadSome(File, Loaded.FMemory.get() + Loaded.FSize,
                                static_cast<size_t>(Loaded.FCapacity - Loaded.FSize), FileName);
    if (Got == 0) break;
    Loaded.FSize += static_cast<int64_t>(Got);
  }
  // Only now is the loaded content taken over; the old buffer is released here.
  FMemory = std::move(Loaded.FMemory);
  FCapacity = Loaded.FCapacity;
  FSize = Loaded.FSize;
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileDescriptor File(::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (File.Get() < 0)
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + SystemErrorText(errno));
  auto WriteError = [&](int Error) {
    return EWriteError("Cannot write file \"" + FileName + "\". " + SystemErrorText(Error));
  };
  int64_t Done = 0;
  while (Done < FSize) {
    // write may put fewer bytes than asked, so the loop resumes from Done until all FSize bytes
    // are out; an interrupted call is retried.
    ssize_t Put = ::write(File.Get(), FMemory.get() + Done, static_cast<size_t>(FSize - Done));
    if (Put < 0) {
      if (errno == EINTR) continue;
      throw WriteError(errno);
    }
    Done += Put;
  }
  // The result of close is checked because an error from a delayed write can surface only there.
  if (File.Close() != 0) throw WriteError(errno);
}

}  // namespace vellum
