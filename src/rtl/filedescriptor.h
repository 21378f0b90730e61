// The POSIX file layer under the streams and readers of this library: an owned descriptor and
// the errors of opening and reading a file, worded alike wherever a file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/exception.h"

namespace vellum {

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Fd = -1) noexcept : FFd(Fd) {}
  ~TFileDescriptor();
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  TFileDescriptor(TFileDescriptor&& Other) noexcept : FFd(Other.FFd) { Other.FFd = -1; }
  TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept;
  int Get() const noexcept { return FFd; }
  // Closes now and reports the close's own error (a deferred write error shows there).
  int Close() noexcept;

 private:
  int FFd;
};

// The text of errno value Error.
std::string SystemErrorText(int Error);

// The name that stands for the standard streams wherever a file is read or written by name:
// reading it reads standard input, saving to it writes standard output. None (empty) until a
// program sets one; the command line sets "-", while in the window "-" is a file like any
// other. Meant for the start of a program, before other threads open files.
void SetStandardStreamName(std::string Name);
bool NamesStandardStream(std::string_view FileName) noexcept;

// Opens FileName for reading. Only a regular file is opened, and the check never blocks: a
// folder, a pipe, a device or a socket is refused before anything could wait on it or read it
// without end. EFOpenError names the file and the reason. The standard stream name gives
// standard input, whatever it is. Size, when given, receives the size the file reports (0 for
// standard input that is not a file).
TFileDescriptor OpenForReading(const std::string& FileName, int64_t* Size = nullptr);
// How an error names FileName: quoted, or "standard input" for the standard stream name.
std::string ReadFileDisplayName(const std::string& FileName);
// read(2) until it answers, EINTR retried; EReadError names the file on failure. 0 at the end.
size_t ReadSome(const TFileDescriptor& File, void* Buffer, size_t Count,
                const std::string& FileName);

}  // namespace vellum
