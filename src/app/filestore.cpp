#include "app/filestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "rtl/exception.h"

namespace vellum {

namespace {

// A name beside FileName that no one else uses; exclusive creation makes a clash an error.
std::string TemporaryNameFor(const std::string& FileName) {
  static thread_local std::mt19937_64 Random{std::random_device{}()};
  char Suffix[32];
  std::snprintf(Suffix, sizeof Suffix, ".%016llx.tmp", static_cast<unsigned long long>(Random()));
  return FileName + Suffix;
}

}  // namespace

bool TFileStore::FileExists(const std::string& FileName) {
  struct stat Info;
  return ::stat(FileName.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool TFileStore::DeleteFile(const std::string& FileName) {
  return ::unlink(FileName.c_str()) == 0;
}

bool TFileStore::RenameFile(const std::string& From, const std::string& To) {
  return ::rename(From.c_str(), To.c_str()) == 0;
}

void TFileStore::WriteNewFile(const std::string& FileName, const TMemoryStream& Content) {
  int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (Fd < 0)
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
  auto Fail = [&](int Error) {
    ::close(Fd);
    throw EWriteError("Cannot write file \"" + FileName + "\". " + std::strerror(Error));
  };
  const uint8_t* Data = Content.Memory();
  int64_t Done = 0, Size = Content.Size();
  while (Done < Size) {
    ssize_t Put = ::write(Fd, Data + Done, static_cast<size_t>(Size - Done));
    if (Put < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    Done += Put;
  }
  if (::fsync(Fd) != 0) Fail(errno);
  if (::close(Fd) != 0)
    throw EWriteError("Cannot write file \"" + FileName + "\". " + std::strerror(errno));
}

TFileStore& DefaultFileStore() {
  static TFileStore Store;
  return Store;
}

std::string BackupFileName(const std::string& FileName) {
  return FileName + ".bak";
}

void SaveWithBackup(const TMemoryStream& Content, const std::string& FileName, TFileStore& Store) {
  std::string Temporary = TemporaryNameFor(FileName);
  try {
    Store.WriteNewFile(Temporary, Content);
  } catch (...) {
    Store.DeleteFile(Temporary);
    throw;
  }

  std::string Backup = BackupFileName(FileName);
  Store.DeleteFile(Backup);
  bool MovedToBackup = Store.RenameFile(FileName, Backup);
  if (!Store.RenameFile(Temporary, FileName)) {
    int Error = errno;
    if (MovedToBackup) Store.RenameFile(Backup, FileName);
    Store.DeleteFile(Temporary);
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(Error));
  }
}

}  // namespace vellum
