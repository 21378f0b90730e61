#include "rtl/linereader.h"

#include <algorithm>
#include <cstring>

#include "rtl/codepage.h"

namespace vellum {

namespace {

bool IsAscii(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return (C & 0x80) == 0; });
}

}  // namespace

TLineReader::TLineReader(std::string_view Text) noexcept
    : FBegin(Text.data()), FEnd(Text.data() + Text.size()) {}

TLineReader::TLineReader(TFileDescriptor File, std::string FileName)
    : FFile(std::move(File)),
      FFileName(std::move(FileName)),
      FBuffer(new char[ChunkSize]),
      FCapacity(ChunkSize),
      FBegin(FBuffer.get()),
      FEnd(FBuffer.get()),
      FFinal(false) {}

TLineReader TLineReader::FromFile(const std::string& FileName) {
  return TLineReader(OpenForReading(FileName), FileName);
}

bool TLineReader::Next(std::string_view& Line) {
  if (!NextBytes(Line)) return false;
  ++FLineNo;
  // Only a file says what it is; a text in memory is the code page already.
  if (FLineNo == 1 && FBuffer && Line.starts_with(Utf8ByteOrderMark)) {
    FUtf8 = true;
    Line.remove_prefix(Utf8ByteOrderMark.size());
  }
  if (FUtf8 && !IsAscii(Line)) {
    try {
      FConverted = Utf8ToAnsiStrict(Line);
    } catch (const EConvertError& E) {
      throw EConvertError("Line " + std::to_string(FLineNo) + " of " +
                          ReadFileDisplayName(FFileName) + ": " + E.Message());
    }
    Line = FConverted;
  }
  return true;
}

bool TLineReader::NextBytes(std::string_view& Line) {
  for (;;) {
    const char* Break = FEnd;
    if (FBegin < FEnd) {
      if (!FLf || FLf < FBegin) {
        const void* Lf = std::memchr(FBegin, '\n', static_cast<size_t>(FEnd - FBegin));
        FLf = Lf ? static_cast<const char*>(Lf) : FEnd;
      }
      Break = FLf;
      if (const void* Cr = std::memchr(FBegin, '\r', static_cast<size_t>(FLf - FBegin)))
        Break = static_cast<const char*>(Cr);
    }
    // A CR that ends the bytes so far may be the first half of a CR LF: wait for the next byte.
    const bool Whole = Break < FEnd && (Break + 1 < FEnd || *Break == '\n' || FFinal);
    if (Whole || (FFinal && FBegin < FEnd)) {
      Line = std::string_view(FBegin, static_cast<size_t>(Break - FBegin));
      FBegin = Break < FEnd ? Break + 1 : FEnd;
      if (Break < FEnd && *Break == '\r' && FBegin < FEnd && *FBegin == '\n') ++FBegin;
      return true;
    }
    if (FFinal || !Fill()) {
      FFinal = true;
      if (FBegin == FEnd) return false;
    }
  }
}

bool TLineReader::Fill() {
  char* const Start = FBuffer.get();
  const size_t Kept = static_cast<size_t>(FEnd - FBegin);
  if (Kept == FCapacity) {
    // One line fills the buffer: double it.
    std::unique_ptr<char[]> Larger(new char[FCapacity * 2]);
    std::memcpy(Larger.get(), FBegin, Kept);
    FBuffer = std::move(Larger);
    FCapacity *= 2;
  } else if (FBegin != Start) {
    std::memmove(Start, FBegin, Kept);
  }
  // The LF memo is an address in the old place; searching again is cheap.
  FLf = nullptr;
  FBegin = FBuffer.get();
  FEnd = FBegin + Kept;
  const size_t Got = ReadSome(FFile, FBuffer.get() + Kept, FCapacity - Kept, FFileName);
  FEnd += Got;
  return Got > 0;
}

}  // namespace vellum
