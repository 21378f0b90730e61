// TLineReader: the lines of a text one at a time, split at CR LF, CR or LF, without copying
// them. The text is in memory, or read from a file through a buffer that holds a few lines at
// a time: a file of any length is read in one pass, with no buffer of its size to allocate and
// fault in. A line break at the very end makes no empty last line.
//
// A file that begins with the UTF-8 byte-order mark, as spreadsheets save text, is UTF-8: the
// mark is skipped and each line comes converted to the code page. The conversion is strict, so
// that no character turns into a substitute unseen.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/filedescriptor.h"

namespace vellum {

// What begins a UTF-8 text file that says what it is.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

class TLineReader {
 public:
  // The lines of Text, which must outlive the reader.
  explicit TLineReader(std::string_view Text) noexcept;
  // The lines of a file (see OpenForReading for what is opened): EFOpenError names a file that
  // cannot be opened, and Next raises EReadError when a read fails. A UTF-8 line with
  // characters the code page lacks, or not UTF-8 at all, makes Next raise EConvertError naming
  // the file and the line's number.
  static TLineReader FromFile(const std::string& FileName);

  // The next line, valid until the next call; false after the last.
  bool Next(std::string_view& Line);
  // The number of the line Next gave last, from 1.
  int LineNo() const noexcept { return FLineNo; }
  // Whether the lines are converted from UTF-8 (known once the first line is read).
  bool Utf8() const noexcept { return FUtf8; }

 private:
  TLineReader(TFileDescriptor File, std::string FileName);
  // The next line as the bytes hold it.
  bool NextBytes(std::string_view& Line);
  // Keeps the unread bytes, makes room (the buffer doubles when a line fills it) and reads
  // more; false once the file has no more.
  bool Fill();

  static constexpr size_t ChunkSize = 256 * 1024;

  TFileDescriptor FFile;
  std::string FFileName;
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity = 0;
  const char* FBegin = nullptr;  // the unread bytes
  const char* FEnd = nullptr;
  // The first LF at or after FBegin, or FEnd when the bytes up to FEnd hold none: found once,
  // so that a text broken by CRs alone is not searched again for every line.
  const char* FLf = nullptr;
  bool FFinal = true;  // no bytes follow FEnd
  int FLineNo = 0;
  bool FUtf8 = false;
  std::string FConverted;  // the last line converted from UTF-8
};

}  // namespace vellum
