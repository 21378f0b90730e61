// The POSIX file layer under the streams and readers of this library: an owned descriptor and
// the errors of opening and reading a file, worded alike wherever a file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// Opens FileName for reading; EFOpenError names the file and the reason (a folder is refused).
// Size, when given, receives the size the file reports (0 for special files).
TFileDescriptor OpenForReading(const std::string& FileName, int64_t* Size = nullptr);
// read(2) until it answers, EINTR retried; EReadError names the file on failure. 0 at the end.
size_t ReadSome(const TFileDescriptor& File, void* Buffer, size_t Count,
                const std::string& FileName);

}  // namespace vellum
