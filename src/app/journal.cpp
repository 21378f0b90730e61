#include "app/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vellum {

namespace {

// A journal larger than this is no journal of ours, and is not read into memory.
constexpr int64_t MaxJournalSize = int64_t(1) << 32;

std::string AbsolutePath(const std::string& FileName) {
  char Resolved[PATH_MAX];
  if (::realpath(FileName.c_str(), Resolved)) return Resolved;
  if (FileName.starts_with('/')) return FileName;
  char Dir[PATH_MAX];
  return ::getcwd(Dir, sizeof Dir) ? std::string(Dir) + "/" + FileName : FileName;
}

std::string Hex16(uint64_t Value) {
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
  return Text;
}

bool WriteAll(int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t Put = ::write(Fd, Bytes.data(), Bytes.size());
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Bytes.remove_prefix(static_cast<size_t>(Put));
  }
  return true;
}

// Flushes a folder's entries (a journal made, renamed or removed) to the disk, where the file
// system can.
void SyncFolder(const std::string& Folder) {
  const TFileDescriptor Handle(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Handle.Get() >= 0) (void)::fsync(Handle.Get());
}

}  // namespace

TJournal::TJournal(std::string Folder) : FFolder(std::move(Folder)) {}

TJournal::~TJournal() {
  Detach();
}

std::string TJournal::DefaultFolder() {
  std::string State;
  // XDG_STATE_HOME counts only when it names an absolute path; otherwise the home folder's default.
  if (const char* Env = std::getenv("XDG_STATE_HOME"); Env && Env[0] == '/') {
    State = Env;
  } else {
    std::string Home;
    if (const char* Env = std::getenv("HOME"); Env && *Env) {
      Home = Env;
    } else if (const passwd* User = ::getpwuid(::getuid()); User && User->pw_dir) {
      Home = User->pw_dir;
    }
    State = Home + "/.local/state";
  }
  return State + "/vellum/journal";
}

[[noreturn]] void TJournal::Failed(const std::string& What, int Error) {
  throw EJournalError("Cannot " + What + " the recovery journal \"" + FPath + "\". " +
                      SystemErrorText(Error));
}

void TJournal::MakeFolder() {
  // Every folder made on the way is the user's alone: the journals hold the user's edits.
  for (size_t Slash = FFolder.find('/', 1);; Slash = FFolder.find('/', Slash + 1)) {
    const std::string Part = FFolder.substr(0, Slash);
    if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST)
      throw EJournalError("Cannot make the folder \"" + Part + "\" for the recovery journal. " +
                          SystemErrorText(errno));
    if (Slash == std::string::npos) break;
  }
  struct stat Info;
  if (::stat(FFolder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
    throw EJournalError("The recovery journal's folder \"" + FFolder + "\" is not a folder");
}

TFileDescriptor TJournal::OpenLocked(const std::string& Path, bool& Busy) {
  Busy = false;
  // Another instance may remove or replace the journal between the open and the lock: the lock
  // counts only when it is on the file that has the name.
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    TFileDescriptor File(
        ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (File.Get() < 0) Failed("open", errno);
    if (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) Failed("lock", errno);
      Busy = true;
      return TFileDescriptor();
    }
    struct stat Held, Named;
    if (::fstat(File.Get(), &Held) != 0) Failed("read", errno);
    if (!S_ISREG(Held.st_mode)) Failed("read", EINVAL);
    if (::stat(Path.c_str(), &Named) == 0 && Named.st_dev == Held.st_dev &&
        Named.st_ino == Held.st_ino) {
      if ((Held.st_mode & 07777) != 0600 && ::fchmod(File.Get(), 0600) != 0)
        Failed("protect", errno);
      return File;
    }
  }
  Failed("lock", EAGAIN);
}

std::string TJournal::NameFor(const std::string& FileName) const {
  return FFolder + "/" + Hex16(ContentHash(AbsolutePath(FileName))) + ".journal";
}

TJournalFound TJournal::Attach(const std::string& FileName, std::string_view Content) {
  Detach();
  MakeFolder();
  TJournalHeader Header{AbsolutePath(FileName), Content.size(), ContentHash(Content)};
  FPath = NameFor(FileName);
  TJournalFound Found;
  TFileDescriptor File = OpenLocked(FPath, Found.Busy);
  if (Found.Busy) {
    FPath.clear();
    return Found;
  }
  FFile = std::move(File);
  FHeader = std::move(Header);
  FStarting = true;
  // A replacement that a crash interrupted: the journal it was to replace is still whole.
  (void)::unlink((FPath + ".new").c_str());

  struct stat Info;
  if (::fstat(FFile.Get(), &Info) != 0) Failed("read", errno);
  if (Info.st_size == 0) return Found;
  std::string Bytes;
  try {
    if (Info.st_size > MaxJournalSize)
      throw EJournalError("The journal is " + std::to_string(Info.st_size) +
                          " bytes long, more than a journal of Vellum grows");
    Bytes.resize(static_cast<size_t>(Info.st_size));
    size_t Got = 0;
    while (Got < Bytes.size()) {
      const ssize_t N =
          ::pread(FFile.Get(), Bytes.data() + Got, Bytes.size() - Got, static_cast<off_t>(Got));
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) Failed("read", errno);
      if (N == 0) break;
      Got += static_cast<size_t>(N);
    }
    Bytes.resize(Got);
    Found.Left = ReadJournal(Bytes);
    if (Found.Left.Header.Path != FHeader.Path)
      throw EJournalError("The journal belongs to another file, \"" + Found.Left.Header.Path +
                          "\"");
  } catch (const EJournalError& E) {
    Found.Left = {};
    Found.Refusal = E.Message();
    Found.SetAsideAs = KeepCopyAside();
    return Found;
  }
  Found.Unchanged = Found.Left.Header.ContentSize == FHeader.ContentSize &&
                    Found.Left.Header.ContentHash == FHeader.ContentHash;
  return Found;
}

std::string TJournal::KeepCopyAside() {
  const std::string Stem = FPath + "." + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int N = 0;; ++N) {
    const std::string Name = Stem + (N ? "-" + std::to_string(N) : std::string()) + ".aside";
    // A second name of the same file: the journal keeps its name until a rename replaces it.
    if (::link(FPath.c_str(), Name.c_str()) == 0) {
      SyncFolder(FFolder);
      return Name;
    }
    if (errno != EEXIST || N == 100) Failed("keep a copy of", errno);
  }
}

TFileDescriptor TJournal::CreateFresh(std::string& Name) {
  Name = FPath + ".new";
  TFileDescriptor File(
      ::open(Name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (File.Get() < 0) Failed("create", errno);
  // Locked before it takes the journal's name, so that the name is never free to take.
  if (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) Failed("lock", errno);
  if (::fchmod(File.Get(), 0600) != 0) Failed("protect", errno);
  FBuffer.clear();
  AppendJournalHeader(FBuffer, FHeader);
  if (!WriteAll(File.Get(), FBuffer)) Failed("write", errno);
  return File;
}

void TJournal::Start() {
  if (FPath.empty()) return;
  std::string Name;
  TFileDescriptor File = CreateFresh(Name);
  if (::fdatasync(File.Get()) != 0) Failed("write", errno);
  ++FFlushes;
  if (::rename(Name.c_str(), FPath.c_str()) != 0) Failed("replace", errno);
  SyncFolder(FFolder);
  FFile = std::move(File);
  FNext = TFileDescriptor();
  FStarting = false;
}

void TJournal::Restart(std::string_view Content) {
  if (FPath.empty()) return;
  FHeader.ContentSize = Content.size();
  FHeader.ContentHash = ContentHash(Content);
  Start();
}

void TJournal::BeginReplace() {
  if (FPath.empty()) return;
  FNext = CreateFresh(FNextPath);
  FStarting = false;
}

void TJournal::CommitReplace() {
  if (FNext.Get() < 0) return;
  if (::fdatasync(FNext.Get()) != 0) Failed("write", errno);
  ++FFlushes;
  if (::rename(FNextPath.c_str(), FPath.c_str()) != 0) Failed("replace", errno);
  SyncFolder(FFolder);
  FFile = std::move(FNext);
  FNextPath.clear();
}

void TJournal::Remove() {
  if (FPath.empty()) return;
  (void)::unlink(FPath.c_str());
  if (!FNextPath.empty()) (void)::unlink(FNextPath.c_str());
  SyncFolder(FFolder);
  Detach();
}

void TJournal::Detach() noexcept {
  FFile = TFileDescriptor();
  FNext = TFileDescriptor();
  FNextPath.clear();
  FPath.clear();
  FStarting = false;
}

void TJournal::Append(const TJournalStep& Step) {
  if (!Active()) return;
  const bool Replacing = FNext.Get() >= 0;
  const int Fd = Replacing ? FNext.Get() : FFile.Get();
  const off_t End = ::lseek(Fd, 0, SEEK_END);
  FBuffer.clear();
  int Error = 0;
  try {
    AppendJournalStep(FBuffer, Step);
  } catch (const EJournalError& E) {
    Detach();
    throw EJournalError(E.Message() + ". Changes from now on are not kept for recovery");
  }
  if (End < 0 || !WriteAll(Fd, FBuffer)) {
    Error = errno;
  } else if (!Replacing) {
    if (::fdatasync(Fd) == 0)
      ++FFlushes;
    else
      Error = errno;
  }
  if (Error == 0) return;
  // The journal keeps its whole steps: the part of this one that was written goes. Should the
  // truncation fail too, the torn step fails its checksum and the reader drops it.
  if (End >= 0) {
    [[maybe_unused]] const int Truncated = ::ftruncate(Fd, End);
  }
  const std::string Path = FPath;
  Detach();
  throw EJournalError("Cannot write the recovery journal \"" + Path + "\". " +
                      SystemErrorText(Error) + ". Changes from now on are not kept for recovery");
}

}  // namespace vellum
