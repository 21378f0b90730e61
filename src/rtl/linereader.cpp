/*
 * Splits a byte buffer into lines and settles the encoding they are read in. ReadMark looks at the
 * first bytes: a UTF-16 mark makes the whole file UTF-8 in the buffer, and a UTF-8 mark or choice
 * sets UTF-8. Under Auto with no mark, the first line beyond ASCII settles it. NextBytes cuts
 * lines from the buffer, which Fill refills, and NextLine converts UTF-8 lines strictly to the
 * code page.
 */
#include "rtl/linereader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/codepage.h"

namespace vellum {

namespace {

constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";

// Asked of every line of a file whose encoding is still open: eight bytes at a time.
bool IsAscii(std::string_view Text) {
  // ORs every byte into one word and tests each byte's high bit once at the end; memcpy allows an
  // unaligned line. A 10-byte line takes one eight-byte load and two single bytes.
  size_t At = 0;
  uint64_t High = 0;
  for (; At + 8 <= Text.size(); At += 8) {
    uint64_t Eight;
    std::memcpy(&Eight, Text.data() + At, 8);
    High |= Eight;
  }
  for (; At < Text.size(); ++At) High |= static_cast<unsigned char>(Text[At]);
  return (High & 0x8080808080808080ull) == 0;
}

// The length of the longest start of Text made of whole valid UTF-8 sequences.
size_t ValidUtf8Prefix(std::string_view Text) {
  size_t At = 0;
  while (At < Text.size()) {
    // Eight ASCII bytes at a time: most of a text is ASCII.
    uint64_t Eight;
    if (At + 8 <= Text.size()) {
      std::memcpy(&Eight, Text.data() + At, 8);
      if ((Eight & 0x8080808080808080ull) == 0) {
        At += 8;
        continue;
      }
    }
    // A high byte among the eight, or fewer than eight left, means one sequence is measured; a 0
    // ends the valid prefix there.
    const size_t Length = Utf8SequenceLength(Text.substr(At));
    if (Length == 0) break;
    At += Length;
  }
  return At;
}

// Encodes a code point in one to four bytes by its range: U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | C >> 6);
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | C >> 12);
    Out += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | C >> 18);
    Out += static_cast<char>(0x80 | (C >> 12 & 0x3F));
    Out += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

}  // namespace

std::string TextEncodingName(TTextEncoding Encoding) {
  switch (Encoding) {
    case TTextEncoding::Utf8:
      return "UTF-8";
    case TTextEncoding::Utf16LE:
      return "UTF-16LE";
    case TTextEncoding::Utf16BE:
      return "UTF-16BE";
    case TTextEncoding::CodePage:
      break;
  }
  return AnsiCodePageName();
}

TLineReader::TLineReader(std::string_view Text) noexcept
    : FBegin(Text.data()), FEnd(Text.data() + Text.size()) {}

TLineReader::TLineReader(TFileDescriptor File, std::string FileName, TEncodingChoice Choice)
    : FFile(std::move(File)),
      FFileName(std::move(FileName)),
      FBuffer(new char[ChunkSize]),
      FCapacity(ChunkSize),
      FBegin(FBuffer.get()),
      FEnd(FBuffer.get()),
      FFinal(false),
      FChoice(Choice) {
  struct stat Info;
  // Only a regular file can be read again at an offset by pread, as RestIsUtf8 does.
  FSeekable = ::fstat(FFile.Get(), &Info) == 0 && S_ISREG(Info.st_mode);
}

TLineReader TLineReader::FromFile(const std::string& FileName, TEncodingChoice Choice) {
  TLineReader Reader(OpenForReading(FileName), FileName, Choice);
  Reader.ReadMark();
  return Reader;
}

void TLineReader::ReadMark() {
  // Three bytes are enough for any mark: UTF-8's is three and UTF-16's two. A shorter file just
  // ends the loop.
  while (FEnd - FBegin < 3 && !FFinal)
    if (!Fill()) FFinal = true;
  const std::string_view Start(FBegin, static_cast<size_t>(FEnd - FBegin));
  const bool Le = Start.starts_with(Utf16LeMark), Be = Start.starts_with(Utf16BeMark);
  if (Le || Be) {
    const TTextEncoding Utf16 = Le ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
    if (FChoice != TEncodingChoice::Auto)
      throw EConvertError("Cannot read " + ReadFileDisplayName(FFileName) + " as " +
                          TextEncodingName(FChoice == TEncodingChoice::Utf8
                                               ? TTextEncoding::Utf8
                                               : TTextEncoding::CodePage) +
                          ": it begins with the byte-order mark of " + TextEncodingName(Utf16));
    FEncoding = Utf16;
    // ConvertUtf16 converts the buffer once, so it must first hold the whole file.
    ReadWhole();
    ConvertUtf16();
    return;
  }
  if (FChoice == TEncodingChoice::Utf8 ||
      (FChoice == TEncodingChoice::Auto && Start.starts_with(Utf8ByteOrderMark))) {
    FEncoding = TTextEncoding::Utf8;
    return;
  }
  if (FChoice == TEncodingChoice::CodePage) return;
  // Auto without a mark: the first line beyond ASCII decides, in NextLine.
  FDecided = false;
  // Standard input from a pipe cannot be read again to decide.
  if (!FSeekable) ReadWhole();
}

void TLineReader::ReadWhole() {
  while (!FFinal)
    if (!Fill()) FFinal = true;
}

void TLineReader::ConvertUtf16() {
  const auto* Bytes = reinterpret_cast<const unsigned char*>(FBegin);
  const size_t Size = static_cast<size_t>(FEnd - FBegin);
  const bool Le = FEncoding == TTextEncoding::Utf16LE;
  const auto Unit = [&](size_t At) -> char16_t {
    return Le ? static_cast<char16_t>(Bytes[At] | Bytes[At + 1] << 8)
              : static_cast<char16_t>(Bytes[At] << 8 | Bytes[At + 1]);
  };
  std::string Text;
  // Each two-byte unit gives at most three UTF-8 bytes, and a four-byte pair gives four.
  Text.reserve(Size + Size / 2);
  int Line = 1;
  for (size_t At = 0; At < Size;) {
    const auto Refuse = [&] {
      throw EConvertError("Line " + std::to_string(Line) + " of " + ReadFileDisplayName(FFileName) +
                          ": not valid " + TextEncodingName(FEncoding) + " at byte offset " +
                          std::to_string(At));
    };
    // An odd last byte is refused, and so is a surrogate without its partner; Line counts the LFs
    // decoded so far.
    if (At + 2 > Size) Refuse();
    char32_t C = Unit(At);
    size_t Length = 2;
    if (C >= 0xD800 && C <= 0xDBFF) {
      if (At + 4 > Size) Refuse();
      const char16_t Low = Unit(At + 2);
      if (Low < 0xDC00 || Low > 0xDFFF) Refuse();
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
      Length = 4;
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      Refuse();
    }
    if (C == '\n') ++Line;
    AppendUtf8(Text, C);
    At += Length;
  }
  // The buffer becomes exactly the converted text, at least one byte long; the LF memo pointed
  // into the old one.
  FCapacity = std::max<size_t>(Text.size(), 1);
  FBuffer.reset(new char[FCapacity]);
  std::memcpy(FBuffer.get(), Text.data(), Text.size());
  FBegin = FBuffer.get();
  FEnd = FBegin + Text.size();
  FLf = nullptr;
}

bool TLineReader::RestIsUtf8(std::string_view Line) {
  if (!FSeekable) {
    // The whole file is in the buffer.
    const std::string_view Rest(Line.data(), static_cast<size_t>(FEnd - Line.data()));
    return ValidUtf8Prefix(Rest) == Rest.size();
  }
  // Read again from the line's offset, not disturbing the reading position.
  int64_t Offset = FRead - (FEnd - Line.data());
  std::unique_ptr<char[]> Chunk(new char[ChunkSize]);
  size_t Kept = 0;  // the start of a sequence that the last chunk cut
  for (;;) {
    ssize_t Got;
    do {
      // pread leaves the descriptor's position alone, so Fill goes on where it stopped.
      Got = ::pread(FFile.Get(), Chunk.get() + Kept, ChunkSize - Kept, Offset);
    } while (Got < 0 && errno == EINTR);
    if (Got < 0)
      throw EReadError("Cannot read " + ReadFileDisplayName(FFileName) + ". " +
                       SystemErrorText(errno));
    Offset += Got;
    const std::string_view Text(Chunk.get(), Kept + static_cast<size_t>(Got));
    const size_t Valid = ValidUtf8Prefix(Text);
    if (Got == 0) return Valid == Text.size();
    // Bytes after the valid prefix may start a sequence that the chunk cut, so they move to the
    // next chunk. Four or more cannot be one cut sequence, and any left at the end of the file
    // never completed.
    Kept = Text.size() - Valid;
    if (Kept >= 4) return false;
    std::memmove(Chunk.get(), Chunk.get() + Valid, Kept);
  }
}

bool TLineReader::Next(std::string_view& Line) {
  return NextLine(Line, true);
}

bool TLineReader::NextUnconverted(std::string_view& Line) {
  return NextLine(Line, false);
}

bool TLineReader::NextLine(std::string_view& Line, bool Convert) {
  if (!NextBytes(Line)) return false;
  ++FLineNo;
  // A UTF-8 mark starts only the first line and is kept when the bytes are read in the code page.
  if (FLineNo == 1 && FEncoding != TTextEncoding::CodePage && Line.starts_with(Utf8ByteOrderMark))
    Line.remove_prefix(Utf8ByteOrderMark.size());
  // An ASCII line reads the same either way, so the choice waits for the first high byte. If the
  // rest of the file is not valid UTF-8, the code page stays.
  if (!FDecided && !IsAscii(Line)) {
    FDecided = true;
    if (RestIsUtf8(Line)) {
      FEncoding = TTextEncoding::Utf8;
      FGuessed = true;
    }
  }
  // ASCII lines pass as they are; others go into FConverted, which Line views until the next call.
  if (Convert && FEncoding != TTextEncoding::CodePage && !IsAscii(Line)) {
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
      // A CR before the first LF ends the line first.
      if (const void* Cr = std::memchr(FBegin, '\r', static_cast<size_t>(FLf - FBegin)))
        Break = static_cast<const char*>(Cr);
    }
    // A CR that ends the bytes so far may be the first half of a CR LF: wait for the next byte.
    const bool Whole = Break < FEnd && (Break + 1 < FEnd || *Break == '\n' || FFinal);
    // At the end of the input, bytes with no break form the last line; a break at the very end
    // leaves none, so no empty line follows.
    if (Whole || (FFinal && FBegin < FEnd)) {
      Line = std::string_view(FBegin, static_cast<size_t>(Break - FBegin));
      FBegin = Break < FEnd ? Break + 1 : FEnd;
      FBreak = Break == FEnd ? "" : *Break == '\n' ? "\n" : "\r";
      // "a\r\nb" gives "a" with "\r\n", then "b" with an empty break.
      if (Break < FEnd && *Break == '\r' && FBegin < FEnd && *FBegin == '\n') {
        ++FBegin;
        FBreak = "\r\n";
      }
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
  // Unread bytes move to the buffer's start before reading. When they fill it, one line is longer
  // than the buffer, so a 256 KiB buffer holding one unfinished line grows to 512 KiB.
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
  FRead += static_cast<int64_t>(Got);
  return Got > 0;
}

}  // namespace vellum
