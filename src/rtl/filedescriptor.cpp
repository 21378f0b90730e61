#include "rtl/filedescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellum {

TFileDescriptor::~TFileDescriptor() {
  if (FFd >= 0) ::close(FFd);
}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& Other) noexcept {
  if (this != &Other) {
    if (FFd >= 0) ::close(FFd);
    FFd = Other.FFd;
    Other.FFd = -1;
  }
  return *this;
}

int TFileDescriptor::Close() noexcept {
  const int Result = ::close(FFd);
  FFd = -1;
  return Result;
}

std::string SystemErrorText(int Error) {
  return std::strerror(Error);
}

TFileDescriptor OpenForReading(const std::string& FileName, int64_t* Size) {
  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
  auto OpenError = [&](int Error) {
    return EFOpenError("Cannot open file \"" + FileName + "\". " + SystemErrorText(Error));
  };
  if (File.Get() < 0) throw OpenError(errno);
  struct stat Info;
  if (::fstat(File.Get(), &Info) != 0) throw OpenError(errno);
  if (S_ISDIR(Info.st_mode)) throw OpenError(EISDIR);
  if (Size) *Size = Info.st_size;
  return File;
}

size_t ReadSome(const TFileDescriptor& File, void* Buffer, size_t Count,
                const std::string& FileName) {
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, Count);
    if (Got >= 0) return static_cast<size_t>(Got);
    if (errno != EINTR)
      throw EReadError("Cannot read file \"" + FileName + "\". " + SystemErrorText(errno));
  }
}

}  // namespace vellum
