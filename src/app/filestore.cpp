#include "app/filestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "rtl/exception.h"
#include "rtl/filedescriptor.h"
#include "rtl/signalcleanup.h"

namespace vellum {

namespace {

// Links followed before a name is taken for a loop, as the system counts them.
constexpr int MaxLinkHops = 40;

std::string FolderOf(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : FileName.substr(0, Slash);
}

std::string BaseNameOf(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

// What the temporary files for FileName begin with: the mark of a temporary and the hash of
// FileName's last part. A name of fixed length, however long FileName is.
std::string TemporaryPrefixFor(const std::string& FileName) {
  uint32_t Hash = 2166136261u;  // FNV-1a
  for (char C : BaseNameOf(FileName)) Hash = (Hash ^ static_cast<unsigned char>(C)) * 16777619u;
  char Prefix[32];
  std::snprintf(Prefix, sizeof Prefix, "%s%08x-", TemporaryMark, Hash);
  return Prefix;
}

// A name beside FileName that no one else uses; exclusive creation makes a clash an error.
std::string OwnTemporaryNameFor(const std::string& FileName) {
  return TemporaryNameFor(FileName, static_cast<int64_t>(::getpid()));
}

// Removes the temporary files of earlier saves of FileName that their process left behind: a
// process that no longer runs, or this one (whose own saves remove theirs). A temporary of a
// save still running elsewhere stays.
void RemoveStaleTemporaries(const std::string& FileName, TFileStore& Store) {
  const std::string Folder = FolderOf(FileName);
  const std::string Prefix = TemporaryPrefixFor(FileName);
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.size() != Prefix.size() + 8 + 4 || !Name.starts_with(Prefix) ||
        !Name.ends_with(TemporarySuffix))
      continue;
    const long long Pid = std::strtoll(Name.substr(Prefix.size(), 8).c_str(), nullptr, 16);
    if (Pid != ::getpid() &&
        (Pid <= 0 || ::kill(static_cast<pid_t>(Pid), 0) == 0 || errno != ESRCH))
      continue;
    Store.DeleteFile(Folder + "/" + Name);
  }
}

const char* KindText(const TFileFacts& Facts) {
  if (Facts.Kind == TFileFacts::fkFolder) return "a folder";
  if (S_ISFIFO(Facts.Mode)) return "a pipe";
  if (S_ISCHR(Facts.Mode) || S_ISBLK(Facts.Mode)) return "a device";
  if (S_ISSOCK(Facts.Mode)) return "a socket";
  return "not a regular file";
}

// Writes Size bytes at Data to Fd; false with errno set when a write fails.
bool WriteAll(int Fd, const uint8_t* Data, int64_t Size) {
  int64_t Done = 0;
  while (Done < Size) {
    const ssize_t Put = ::write(Fd, Data + Done, static_cast<size_t>(Size - Done));
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += Put;
  }
  return true;
}

// Creates FileName exclusively for writing, private until Finish gives it Like's attributes.
TFileDescriptor CreateNew(const std::string& FileName, const TFileFacts& Like) {
  // A copy of a private file must not be readable by others while it is written.
  const mode_t Mode = Like.Kind == TFileFacts::fkRegular ? 0600 : 0666;
  return TFileDescriptor(
      ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Mode));
}

// Gives File Like's owner, group and permission bits, flushes it and closes it.
bool Finish(TFileDescriptor& File, const TFileFacts& Like) {
  if (Like.Kind == TFileFacts::fkRegular) {
    // Only a privileged process may give a file away; others keep their own (the permission
    // bits below still apply). The owner goes first: a change of owner clears set-id bits.
    // The group alone may still be given where the owner was refused; failing that too, the
    // file keeps the process's group.
    if (::fchown(File.Get(), Like.Owner, Like.Group) != 0 &&
        ::fchown(File.Get(), static_cast<uid_t>(-1), Like.Group) != 0) {
    }
    if (::fchmod(File.Get(), Like.Mode & 07777) != 0) return false;
  }
  if (::fsync(File.Get()) != 0) return false;
  return File.Close() == 0;
}

// The file a save writes: FileName, or the file its chain of symbolic links ends at.
struct TSaveTarget {
  std::string Name;
  TFileFacts Facts;
};

[[noreturn]] void ThrowSaveError(const std::string& FileName, const std::string& Reason) {
  throw EFCreateError("Cannot save file \"" + FileName + "\". " + Reason);
}

TSaveTarget FindTarget(const std::string& FileName, TFileStore& Store) {
  TSaveTarget Target{FileName, {}};
  for (int Hops = 0;; ++Hops) {
    if (!Store.Inspect(Target.Name, Target.Facts)) {
      if (errno != ENOENT) ThrowSaveError(FileName, SystemErrorText(errno));
      Target.Facts = {};
      return Target;
    }
    if (Target.Facts.Kind != TFileFacts::fkLink) break;
    std::string Text;
    if (Hops == MaxLinkHops) ThrowSaveError(FileName, SystemErrorText(ELOOP));
    if (!Store.ReadLink(Target.Name, Text)) ThrowSaveError(FileName, SystemErrorText(errno));
    // A relative link is read from the folder the link is in.
    if (!Text.starts_with('/') && Target.Name.find('/') != std::string::npos)
      Text = FolderOf(Target.Name) + "/" + Text;
    Target.Name = std::move(Text);
  }
  if (Target.Facts.Kind != TFileFacts::fkRegular)
    ThrowSaveError(FileName, std::string("It is ") + KindText(Target.Facts) +
                                 "; only a regular file is replaced");
  return Target;
}

[[noreturn]] void ThrowBackupError(const std::string& Backup, const std::string& Reason) {
  throw EFCreateError("Cannot keep the previous file as \"" + Backup + "\". " + Reason +
                      ". Nothing was saved");
}

void CheckBackupName(const std::string& Backup, TFileStore& Store) {
  TFileFacts Facts;
  if (!Store.Inspect(Backup, Facts)) {
    if (errno != ENOENT) ThrowBackupError(Backup, SystemErrorText(errno));
    return;
  }
  // A link named like the backup is replaced, not followed: the backup is a file of its own.
  if (Facts.Kind != TFileFacts::fkRegular && Facts.Kind != TFileFacts::fkLink)
    ThrowBackupError(Backup, std::string("It is ") + KindText(Facts));
}

// Makes the previous file Target the backup: a second name of it (a copy where the file system
// refuses one), then a rename over the backup, so that the older backup stays until the
// previous file takes its place; then the backup's folder is flushed, so that the backup is on
// the disk before the file it keeps can be replaced.
void MakeBackup(const TSaveTarget& Target, const std::string& Backup, TFileStore& Store) {
  const std::string NewBackup = OwnTemporaryNameFor(Backup);
  RemoveStaleTemporaries(Backup, Store);
  const TRemoveOnSignal Cleanup(NewBackup);
  auto Fail = [&](int Error) {
    Store.DeleteFile(NewBackup);
    ThrowBackupError(Backup, SystemErrorText(Error));
  };
  if (!Store.LinkFile(Target.Name, NewBackup) &&
      !Store.CopyFile(Target.Name, NewBackup, Target.Facts))
    Fail(errno);
  if (!Store.RenameFile(NewBackup, Backup)) Fail(errno);
  // Where the backup already was a name of the previous file, the rename left both names.
  Store.DeleteFile(NewBackup);
  if (!Store.SyncFolder(FolderOf(Backup))) ThrowBackupError(Backup, SystemErrorText(errno));
}

void Save(const TMemoryStream& Content, const std::string& FileName, TFileStore& Store,
          bool KeepBackup) {
  if (NamesStandardStream(FileName)) {
    if (!Store.WriteStandardOutput(Content))
      throw EWriteError("Cannot write to standard output. " + SystemErrorText(errno));
    return;
  }

  const TSaveTarget Target = FindTarget(FileName, Store);
  const std::string Backup = BackupFileName(FileName);
  KeepBackup = KeepBackup && Target.Facts.Kind == TFileFacts::fkRegular;
  if (KeepBackup) CheckBackupName(Backup, Store);

  const std::string Temporary = OwnTemporaryNameFor(Target.Name);
  RemoveStaleTemporaries(Target.Name, Store);
  const TRemoveOnSignal Cleanup(Temporary);
  if (!Store.WriteNewFile(Temporary, Content, Target.Facts)) {
    const int Error = errno;
    Store.DeleteFile(Temporary);
    throw EWriteError("Cannot write file \"" + FileName + "\". " + SystemErrorText(Error));
  }
  // What the previous file carries beyond its bits: its access lists and other attributes.
  if (Target.Facts.Kind == TFileFacts::fkRegular) Store.CopyAttributes(Target.Name, Temporary);
  if (KeepBackup) {
    try {
      MakeBackup(Target, Backup, Store);
    } catch (...) {
      Store.DeleteFile(Temporary);
      throw;
    }
  }
  if (!Store.RenameFile(Temporary, Target.Name)) {
    const int Error = errno;
    Store.DeleteFile(Temporary);
    throw EFCreateError(
        "Cannot replace file \"" + FileName + "\". " + SystemErrorText(Error) +
        (KeepBackup ? ". It is as it was, and also kept as \"" + Backup + "\"" : std::string()));
  }
  if (!Store.SyncFolder(FolderOf(Target.Name)))
    throw EWriteError("File \"" + FileName +
                      "\" was saved, but its folder could not be flushed to the disk. " +
                      SystemErrorText(errno));
}

}  // namespace

bool TFileStore::FileExists(const std::string& FileName) {
  struct stat Info;
  return NamesStandardStream(FileName) || ::stat(FileName.c_str(), &Info) == 0;
}

bool TFileStore::Inspect(const std::string& FileName, TFileFacts& Facts) {
  struct stat Info;
  if (::lstat(FileName.c_str(), &Info) != 0) return false;
  Facts.Kind = S_ISREG(Info.st_mode)   ? TFileFacts::fkRegular
               : S_ISDIR(Info.st_mode) ? TFileFacts::fkFolder
               : S_ISLNK(Info.st_mode) ? TFileFacts::fkLink
                                       : TFileFacts::fkOther;
  Facts.Mode = Info.st_mode;
  Facts.Owner = Info.st_uid;
  Facts.Group = Info.st_gid;
  return true;
}

bool TFileStore::ReadLink(const std::string& FileName, std::string& Text) {
  for (size_t Size = 256;; Size *= 2) {
    Text.resize(Size);
    const ssize_t Got = ::readlink(FileName.c_str(), Text.data(), Size);
    if (Got < 0) return false;
    if (static_cast<size_t>(Got) < Size) {
      Text.resize(static_cast<size_t>(Got));
      return true;
    }
  }
}

bool TFileStore::DeleteFile(const std::string& FileName) {
  return ::unlink(FileName.c_str()) == 0;
}

bool TFileStore::RenameFile(const std::string& From, const std::string& To) {
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool TFileStore::LinkFile(const std::string& Existing, const std::string& NewName) {
  return ::link(Existing.c_str(), NewName.c_str()) == 0;
}

bool TFileStore::WriteNewFile(const std::string& FileName, const TMemoryStream& Content,
                              const TFileFacts& Like) {
  TFileDescriptor File = CreateNew(FileName, Like);
  return File.Get() >= 0 && WriteAll(File.Get(), Content.Memory(), Content.Size()) &&
         Finish(File, Like);
}

bool TFileStore::CopyFile(const std::string& From, const std::string& To, const TFileFacts& Like) {
  const TFileDescriptor Source(::open(From.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (Source.Get() < 0) return false;
  TFileDescriptor File = CreateNew(To, Like);
  if (File.Get() < 0) return false;
  static constexpr size_t ChunkSize = 1 << 20;
  std::unique_ptr<uint8_t[]> Chunk(new uint8_t[ChunkSize]);
  for (;;) {
    const ssize_t Got = ::read(Source.Get(), Chunk.get(), ChunkSize);
    if (Got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (Got == 0) break;
    if (!WriteAll(File.Get(), Chunk.get(), Got)) return false;
  }
  return Finish(File, Like);
}

bool TFileStore::CopyAttributes(const std::string& From, const std::string& To) {
  std::string Names(1024, '\0');
  ssize_t Size;
  while ((Size = ::listxattr(From.c_str(), Names.data(), Names.size())) < 0 && errno == ERANGE)
    Names.resize(Names.size() * 2);
  if (Size < 0) return errno == ENOTSUP;
  bool Copied = true;
  std::string Value(256, '\0');
  for (size_t At = 0; At < static_cast<size_t>(Size); At += std::strlen(Names.data() + At) + 1) {
    const char* Name = Names.data() + At;
    ssize_t Length;
    while ((Length = ::getxattr(From.c_str(), Name, Value.data(), Value.size())) < 0 &&
           errno == ERANGE)
      Value.resize(Value.size() * 2);
    if (Length < 0 ||
        ::setxattr(To.c_str(), Name, Value.data(), static_cast<size_t>(Length), 0) != 0)
      Copied = false;
  }
  return Copied;
}

bool TFileStore::SyncFolder(const std::string& Folder) {
  const TFileDescriptor Handle(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Handle.Get() < 0) return false;
  // Some file systems cannot flush a folder and say so; their renames are as safe as they get.
  return ::fsync(Handle.Get()) == 0 || errno == EINVAL || errno == EROFS;
}

bool TFileStore::WriteStandardOutput(const TMemoryStream& Content) {
  return WriteAll(STDOUT_FILENO, Content.Memory(), Content.Size());
}

TFileStore& DefaultFileStore() {
  static TFileStore Store;
  return Store;
}

std::string TemporaryNameFor(const std::string& FileName, int64_t Pid) {
  char Pid8[16];
  std::snprintf(Pid8, sizeof Pid8, "%08llx", static_cast<unsigned long long>(Pid) & 0xFFFFFFFFull);
  return FolderOf(FileName) + "/" + TemporaryPrefixFor(FileName) + Pid8 + TemporarySuffix;
}

std::string BackupFileName(const std::string& FileName) {
  return FileName + ".bak";
}

void SaveWithBackup(const TMemoryStream& Content, const std::string& FileName, TFileStore& Store) {
  Save(Content, FileName, Store, true);
}

void SaveReplacing(const TMemoryStream& Content, const std::string& FileName, TFileStore& Store) {
  Save(Content, FileName, Store, false);
}

}  // namespace vellum
