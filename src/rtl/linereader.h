// TLineReader: the lines of a text one at a time, split at CR LF, CR or LF, without copying
// them. The text is in memory, or read from a file through a buffer that holds a few lines at
// a time: a file of any length is read in one pass, with no buffer of its size to allocate and
// fault in. A line break at the very end makes no empty last line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/filedescriptor.h"

namespace vellum {

class TLineReader {
 public:
  // The lines of Text, which must outlive the reader.
  explicit TLineReader(std::string_view Text) noexcept;
  // The lines of a file: EFOpenError names a file that cannot be opened, and Next raises
  // EReadError when a read fails.
  static TLineReader FromFile(const std::string& FileName);

  // The next line, valid until the next call; false after the last.
  bool Next(std::string_view& Line);

 private:
  TLineReader(TFileDescriptor File, std::string FileName);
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
};

}  // namespace vellum
