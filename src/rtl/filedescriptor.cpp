#include "rtl/filedescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellum {

namespace {

std::string& StandardStreamName() {
  static std::string Name;
  return Name;
}

// Why a file of mode Mode is not read; empty for a regular file.
const char* NotRegularReason(mode_t Mode) {
  if (S_ISREG(Mode)) return "";
  if (S_ISDIR(Mode)) return "It is a folder, not a file";
  if (S_ISFIFO(Mode)) return "It is a pipe, not a regular file";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "It is a device, not a regular file";
  if (S_ISSOCK(Mode)) return "It is a socket, not a regular file";
  return "It is not a regular file";
}

}  // namespace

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

void SetStandardStreamName(std::string Name) {
  StandardStreamName() = std::move(Name);
}

bool NamesStandardStream(std::string_view FileName) noexcept {
  const std::string& Name = StandardStreamName();
  return !Name.empty() && FileName == Name;
}

std::string ReadFileDisplayName(const std::string& FileName) {
  return NamesStandardStream(FileName) ? "standard input" : "file \"" + FileName + "\"";
}

TFileDescriptor OpenForReading(const std::string& FileName, int64_t* Size) {
  auto OpenError = [&](const std::string& Reason) {
    return EFOpenError("Cannot open " + ReadFileDisplayName(FileName) + ". " + Reason);
  };
  struct stat Info;
  if (NamesStandardStream(FileName)) {
    TFileDescriptor Input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (Input.Get() < 0) throw OpenError(SystemErrorText(errno));
    if (Size) *Size = ::fstat(Input.Get(), &Info) == 0 && S_ISREG(Info.st_mode) ? Info.st_size : 0;
    return Input;
  }

  // The kind is checked before the open, since opening a device may already act on it (a tape
  // rewinds, a line hangs up); the open does not block on a pipe that no one writes; and the
  // open file is checked again, in case the name changed hands in between.
  if (::stat(FileName.c_str(), &Info) != 0) throw OpenError(SystemErrorText(errno));
  if (!S_ISREG(Info.st_mode)) throw OpenError(NotRegularReason(Info.st_mode));
  TFileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (File.Get() < 0) throw OpenError(SystemErrorText(errno));
  if (::fstat(File.Get(), &Info) != 0) throw OpenError(SystemErrorText(errno));
  if (!S_ISREG(Info.st_mode)) throw OpenError(NotRegularReason(Info.st_mode));
  const int Flags = ::fcntl(File.Get(), F_GETFL);
  if (Flags >= 0) ::fcntl(File.Get(), F_SETFL, Flags & ~O_NONBLOCK);
  if (Size) *Size = Info.st_size;
  return File;
}

size_t ReadSome(const TFileDescriptor& File, void* Buffer, size_t Count,
                const std::string& FileName) {
  for (;;) {
    const ssize_t Got = ::read(File.Get(), Buffer, Count);
    if (Got >= 0) return static_cast<size_t>(Got);
    if (errno != EINTR)
      throw EReadError("Cannot read " + ReadFileDisplayName(FileName) + ". " +
                       SystemErrorText(errno));
  }
}

}  // namespace vellum
