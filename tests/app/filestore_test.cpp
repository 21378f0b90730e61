#include "app/filestore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "rtl/exception.h"
#include "rtl/filedescriptor.h"
#include "testutil.h"

namespace vellum {
namespace {

namespace fs = std::filesystem;

// The real file system, with one step of a save made to fail on demand.
class TFaultyStore : public TFileStore {
 public:
  enum class TStep {
    None,
    Inspect,
    ReadLink,
    Write,
    WritePartWay,
    Link,
    LinkAndCopy,
    BackupRename,
    BackupSync,
    FinalRename,
    FinalSync,
    StandardOutput
  };
  TStep Fault = TStep::None;
  int Error = EIO;

  bool Inspect(const std::string& FileName, TFileFacts& Facts) override {
    return Fail(TStep::Inspect) && TFileStore::Inspect(FileName, Facts);
  }
  bool ReadLink(const std::string& FileName, std::string& Text) override {
    return Fail(TStep::ReadLink) && TFileStore::ReadLink(FileName, Text);
  }
  bool WriteNewFile(const std::string& FileName, const TMemoryStream& Content,
                    const TFileFacts& Like) override {
    if (Fault == TStep::WritePartWay) {
      TMemoryStream Half;
      Half.WriteBuffer(Content.Memory(), Content.Size() / 2);
      TFileStore::WriteNewFile(FileName, Half, Like);
      errno = ENOSPC;
      return false;
    }
    return Fail(TStep::Write) && TFileStore::WriteNewFile(FileName, Content, Like);
  }
  bool LinkFile(const std::string& Existing, const std::string& NewName) override {
    ++Links;
    if (Fault == TStep::Link || Fault == TStep::LinkAndCopy) {
      errno = EXDEV;
      return false;
    }
    return TFileStore::LinkFile(Existing, NewName);
  }
  bool CopyFile(const std::string& From, const std::string& To, const TFileFacts& Like) override {
    ++Copies;
    return Fail(TStep::LinkAndCopy) && TFileStore::CopyFile(From, To, Like);
  }
  bool RenameFile(const std::string& From, const std::string& To) override {
    LastRenameMadeBackup = To.ends_with(".bak");
    return Fail(LastRenameMadeBackup ? TStep::BackupRename : TStep::FinalRename) &&
           TFileStore::RenameFile(From, To);
  }
  // A save flushes the folder after each rename.
  bool SyncFolder(const std::string& Folder) override {
    return Fail(LastRenameMadeBackup ? TStep::BackupSync : TStep::FinalSync) &&
           TFileStore::SyncFolder(Folder);
  }
  bool WriteStandardOutput(const TMemoryStream& Content) override {
    return Fail(TStep::StandardOutput) && TFileStore::WriteStandardOutput(Content);
  }

  int Links = 0, Copies = 0;

 private:
  bool LastRenameMadeBackup = false;
  // False, with errno set, when Step is the one to fail.
  bool Fail(TStep Step) {
    if (Step != Fault) return true;
    errno = Error;
    return false;
  }
};

using TStep = TFaultyStore::TStep;

class SaveWithBackupTest : public ::testing::Test {
 protected:
  static TMemoryStream StreamOf(const std::string& Text) {
    TMemoryStream S;
    S.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    return S;
  }
  void Save(const std::string& Text) { SaveWithBackup(StreamOf(Text), File, Store); }
  struct TFailure {
    std::string Class, Message;
  };
  // How a save of Text to Name (File when empty) fails.
  TFailure SaveFailure(const std::string& Text, const std::string& Name = {}) {
    try {
      SaveWithBackup(StreamOf(Text), Name.empty() ? File : Name, Store);
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message().find(".tmp"), std::string::npos)
          << "a temporary file is never named: " << E.Message();
      return {ExceptionClassName(E), E.Message()};
    }
    ADD_FAILURE() << "the save must fail";
    return {};
  }
  std::set<std::string> Names(const fs::path& Folder) const {
    std::set<std::string> Result;
    for (auto& Entry : fs::directory_iterator(Folder))
      Result.insert(Entry.path().filename().string());
    return Result;
  }
  std::set<std::string> Names() const { return Names(Dir.Path()); }
  std::string Read(const std::string& Name) const { return test::ReadFileBytes(Dir.File(Name)); }
  // The file "current" and its backup "older", each a file of its own (a save leaves the
  // backup a second name of the file it replaced, which a write in place would change too).
  void MakeFileAndBackup() {
    fs::remove(File);
    fs::remove(File + ".bak");
    test::WriteFileBytes(File, "current");
    test::WriteFileBytes(File + ".bak", "older");
  }
  static struct stat StatOf(const std::string& Name) {
    struct stat Info {};
    EXPECT_EQ(::lstat(Name.c_str(), &Info), 0) << Name;
    return Info;
  }

  test::TTempDir Dir;
  std::string File = Dir.File("m.dat");
  TFaultyStore Store;
};

TEST_F(SaveWithBackupTest, SameNameTwiceKeepsThePreviousFileAsBackup) {
  test::WriteFileBytes(File, "original");
  Save("first");
  EXPECT_EQ(Read("m.dat"), "first");
  EXPECT_EQ(Read("m.dat.bak"), "original");
  Save("second");
  EXPECT_EQ(Read("m.dat"), "second");
  EXPECT_EQ(Read("m.dat.bak"), "first");
  EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"}));
  EXPECT_EQ(Store.Copies, 0) << "the backup is a second name of the previous file, not a copy";
}

TEST_F(SaveWithBackupTest, ANewNameMakesNoBackup) {
  Save("fresh");
  EXPECT_EQ(Names(), std::set<std::string>{"m.dat"});
  EXPECT_EQ(Read("m.dat"), "fresh");
}

TEST_F(SaveWithBackupTest, FailedWritesLeaveBothFilesAsTheyWere) {
  for (auto Fault : {TStep::Write, TStep::WritePartWay}) {
    MakeFileAndBackup();
    Store.Fault = Fault;
    EXPECT_THROW(Save("new content"), EStreamError);
    EXPECT_EQ(Read("m.dat"), "current");
    EXPECT_EQ(Read("m.dat.bak"), "older");
    EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"})) << "no temporary file left";
  }
}

TEST_F(SaveWithBackupTest, FailedFinalRenameLeavesTheFileAsItWas) {
  MakeFileAndBackup();
  Store.Fault = TStep::FinalRename;
  const TFailure Failure = SaveFailure("new content");
  EXPECT_EQ(Failure.Class, "EFCreateError");
  EXPECT_NE(Failure.Message.find("\"" + File + "\""), std::string::npos) << Failure.Message;
  EXPECT_EQ(Read("m.dat"), "current");
  // The previous file became the backup before the rename; the older backup is gone.
  EXPECT_EQ(Read("m.dat.bak"), "current");
  EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"}));
}

// Regression: a backup that could not be made used to be ignored, and the save then replaced
// the file, so that the previous content was lost.
TEST_F(SaveWithBackupTest, ABackupThatCannotBeMadeStopsTheSaveAndIsNamed) {
  const struct {
    TStep Fault;
    int Error;
  } Cases[] = {
      {TStep::BackupRename, EPERM},  // an immutable backup
      {TStep::LinkAndCopy, ENOSPC},  // no second name and no room for a copy
  };
  for (const auto& Case : Cases) {
    MakeFileAndBackup();
    Store.Fault = Case.Fault;
    Store.Error = Case.Error;
    const auto [Class, Message] = SaveFailure("new content");
    EXPECT_EQ(Class, "EFCreateError");
    EXPECT_NE(Message.find("\"" + File + ".bak\""), std::string::npos) << Message;
    EXPECT_NE(Message.find(std::strerror(Case.Error)), std::string::npos) << Message;
    EXPECT_EQ(Read("m.dat"), "current");
    EXPECT_EQ(Read("m.dat.bak"), "older");
    EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"})) << Message;
  }

  // A folder in the backup's place is found before anything is written.
  fs::remove(File + ".bak");
  fs::create_directory(File + ".bak");
  test::WriteFileBytes(Dir.File("m.dat.bak/inside"), "kept");
  Store.Fault = TStep::None;
  const std::string Message = SaveFailure("new content").Message;
  EXPECT_NE(Message.find("\"" + File + ".bak\". It is a folder"), std::string::npos) << Message;
  EXPECT_EQ(Read("m.dat"), "current");
  EXPECT_EQ(Read("m.dat.bak/inside"), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"}));
}

TEST_F(SaveWithBackupTest, EveryFailingStepIsReportedUnderTheNameTheUserGave) {
  const struct {
    TStep Fault;
    const char* Class;
    const char* Named;  // in the message, beside File
    const char* Target;
    const char* Backup;  // the files afterwards
  } Cases[] = {
      {TStep::Inspect, "EFCreateError", "", "current", "older"},
      {TStep::Write, "EWriteError", "", "current", "older"},
      {TStep::LinkAndCopy, "EFCreateError", ".bak", "current", "older"},
      {TStep::BackupRename, "EFCreateError", ".bak", "current", "older"},
      {TStep::BackupSync, "EFCreateError", ".bak", "current", "current"},
      {TStep::FinalRename, "EFCreateError", "", "current", "current"},
      {TStep::FinalSync, "EWriteError", "", "new", "current"},
  };
  for (const auto& Case : Cases) {
    MakeFileAndBackup();
    Store = TFaultyStore();
    Store.Fault = Case.Fault;
    const auto [Class, Message] = SaveFailure("new");
    EXPECT_EQ(Class, Case.Class) << Message;
    EXPECT_NE(Message.find("\"" + File + Case.Named + "\""), std::string::npos) << Message;
    EXPECT_NE(Message.find(std::strerror(EIO)), std::string::npos) << Message;
    EXPECT_EQ(Read("m.dat"), Case.Target) << Message;
    EXPECT_EQ(Read("m.dat.bak"), Case.Backup) << Message;
    EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"})) << Message;
  }
}

TEST_F(SaveWithBackupTest, WhereNoSecondNameCanBeMadeTheBackupIsACopyWithTheSameRights) {
  test::WriteFileBytes(File, "current");
  ASSERT_EQ(::chmod(File.c_str(), 0640), 0);
  Store.Fault = TStep::Link;
  Save("new");
  EXPECT_EQ(Store.Copies, 1);
  EXPECT_EQ(Read("m.dat"), "new");
  EXPECT_EQ(Read("m.dat.bak"), "current");
  EXPECT_EQ(StatOf(File + ".bak").st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"}));
}

TEST_F(SaveWithBackupTest, OnlyARegularFileIsReplaced) {
  const std::string Folder = Dir.File("folder");
  fs::create_directory(Folder);
  test::WriteFileBytes(Folder + "/inside", "kept");
  const std::string Fifo = Dir.File("fifo");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  const std::string ToDevice = Dir.File("to-device");
  fs::create_symlink("/dev/null", ToDevice);
  const std::string ToFolder = Dir.File("to-folder");
  fs::create_symlink("folder", ToFolder);
  const std::string Loop = Dir.File("loop");
  fs::create_symlink("loop", Loop);
  const std::set<std::string> Before = Names();

  const struct {
    std::string Name;
    const char* Reason;
  } Cases[] = {
      {Folder, "It is a folder"},   {Fifo, "It is a pipe"},       {ToDevice, "It is a device"},
      {ToFolder, "It is a folder"}, {Loop, std::strerror(ELOOP)},
  };
  for (const auto& Case : Cases) {
    const auto [Class, Message] = SaveFailure("new", Case.Name);
    EXPECT_EQ(Class, "EFCreateError");
    EXPECT_NE(Message.find("\"" + Case.Name + "\". " + Case.Reason), std::string::npos) << Message;
  }
  EXPECT_EQ(Names(), Before) << "no backup and no temporary file";
  EXPECT_EQ(Read("folder/inside"), "kept");
  EXPECT_TRUE(fs::is_fifo(Fifo));
  EXPECT_EQ(fs::read_symlink(ToDevice), "/dev/null");
}

TEST_F(SaveWithBackupTest, ALinkIsFollowedToItsFileAndStaysALink) {
  fs::create_directory(Dir.File("real"));
  const std::string Real = Dir.File("real/m.dat");
  test::WriteFileBytes(Real, "current");
  // m.dat -> hop -> real/m.dat, the first relative, the second absolute.
  fs::create_symlink(Real, Dir.File("hop"));
  fs::create_symlink("hop", File);
  Save("new");
  EXPECT_EQ(test::ReadFileBytes(Real), "new");
  EXPECT_EQ(fs::read_symlink(File), "hop");
  EXPECT_EQ(fs::read_symlink(Dir.File("hop")), Real);
  // The backup keeps the name the user gave.
  EXPECT_FALSE(fs::is_symlink(File + ".bak"));
  EXPECT_EQ(Read("m.dat.bak"), "current");
  EXPECT_EQ(Names(), (std::set<std::string>{"hop", "m.dat", "m.dat.bak", "real"}));
  EXPECT_EQ(Names(Dir.File("real")), std::set<std::string>{"m.dat"});

  // A link to no file yet makes the file it names.
  fs::create_symlink("real/new.dat", Dir.File("dangling"));
  SaveWithBackup(StreamOf("made"), Dir.File("dangling"), Store);
  EXPECT_EQ(Read("real/new.dat"), "made");
  EXPECT_TRUE(fs::is_symlink(Dir.File("dangling")));
  EXPECT_FALSE(fs::exists(Dir.File("dangling.bak")));

  Store.Fault = TStep::ReadLink;
  const std::string Message = SaveFailure("again").Message;
  EXPECT_NE(Message.find("\"" + File + "\""), std::string::npos) << Message;
  EXPECT_EQ(test::ReadFileBytes(Real), "new");
}

TEST_F(SaveWithBackupTest, TheNewFileKeepsThePreviousRightsOwnerAndGroup) {
  test::WriteFileBytes(File, "private");
  ASSERT_EQ(::chmod(File.c_str(), 0600), 0);
  const bool Root = ::geteuid() == 0;
  if (Root) {
    ASSERT_EQ(::chown(File.c_str(), 1234, 5678), 0);
  }
  const struct stat Before = StatOf(File);
  Save("new");
  const struct stat After = StatOf(File);
  EXPECT_EQ(After.st_mode & 07777, 0600u);
  EXPECT_EQ(After.st_uid, Before.st_uid);
  EXPECT_EQ(After.st_gid, Before.st_gid);
  EXPECT_NE(After.st_ino, Before.st_ino) << "a new file took the name";
  EXPECT_EQ(StatOf(File + ".bak").st_ino, Before.st_ino) << "the previous file is the backup";

  // A file new to the folder is made as the system makes new files.
  const mode_t Mask = ::umask(022);
  ::umask(Mask);
  SaveWithBackup(StreamOf("x"), Dir.File("new.dat"), Store);
  EXPECT_EQ(StatOf(Dir.File("new.dat")).st_mode & 07777, 0666u & ~Mask);
}

// Regression: a save kept the previous file's extended attributes and access list only on the
// backup.
TEST_F(SaveWithBackupTest, TheNewFileKeepsThePreviousExtendedAttributesAndAccessList) {
  test::WriteFileBytes(File, "current");
  const std::string Attribute = "kept";
  if (::setxattr(File.c_str(), "user.vellum", Attribute.data(), Attribute.size(), 0) != 0)
    GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
  // An access list as the system stores it: the owner rw, user 1234 r, the group r, mask r,
  // others nothing.
  std::string Acl = test::Bytes({2, 0, 0, 0});
  const auto Entry = [&](int Tag, int Perm, uint32_t Id) {
    Acl += test::Bytes({Tag & 0xFF, Tag >> 8, Perm, 0, int(Id & 0xFF), int(Id >> 8 & 0xFF),
                        int(Id >> 16 & 0xFF), int(Id >> 24)});
  };
  Entry(0x01, 6, 0xFFFFFFFF);
  Entry(0x02, 4, 1234);
  Entry(0x04, 4, 0xFFFFFFFF);
  Entry(0x10, 4, 0xFFFFFFFF);
  Entry(0x20, 0, 0xFFFFFFFF);
  const bool WithAcl =
      ::setxattr(File.c_str(), "system.posix_acl_access", Acl.data(), Acl.size(), 0) == 0;
  const auto ValueOf = [](const std::string& Name, const char* Key) {
    std::string Value(256, '\0');
    const ssize_t Size = ::getxattr(Name.c_str(), Key, Value.data(), Value.size());
    Value.resize(Size < 0 ? 0 : static_cast<size_t>(Size));
    return Value;
  };
  const std::string AclBefore = ValueOf(File, "system.posix_acl_access");
  const struct stat Before = StatOf(File);
  Save("new");
  EXPECT_NE(StatOf(File).st_ino, Before.st_ino) << "a new file took the name";
  EXPECT_EQ(ValueOf(File, "user.vellum"), Attribute);
  if (WithAcl) {
    EXPECT_EQ(ValueOf(File, "system.posix_acl_access"), AclBefore);
    EXPECT_EQ(StatOf(File).st_mode & 0777, Before.st_mode & 0777);
  }
  EXPECT_EQ(Read("m.dat"), "new");
}

// Regression: the temporary's name added 21 bytes to the file's, so a long name (the system
// allows 255 bytes) could not be saved.
TEST_F(SaveWithBackupTest, ALongNameIsSavedThroughAShortTemporary) {
  const std::string Long = Dir.File(std::string(251, 'n'));  // 255 with ".bak"
  SaveWithBackup(StreamOf("first"), Long, Store);
  SaveWithBackup(StreamOf("second"), Long, Store);
  EXPECT_EQ(test::ReadFileBytes(Long), "second");
  EXPECT_EQ(test::ReadFileBytes(Long + ".bak"), "first");
  EXPECT_EQ(Names().size(), 2u) << "no temporary is left";
  const std::string Temporary = TemporaryNameFor(Long, 12345);
  EXPECT_EQ(Temporary.size(), Dir.Path().string().size() + 1 + 29) << Temporary;
  EXPECT_EQ(Temporary.substr(Temporary.size() - 13), "-00003039.tmp");
}

// Regression: nothing ever removed the temporary a killed save left, as large as the file.
TEST_F(SaveWithBackupTest, ASaveRemovesTheStaleTemporariesOfItsFileOnly) {
  test::WriteFileBytes(File, "current");
  const int64_t Gone = 0x7FFFFFF0;  // beyond any process number the system gives
  const std::string Stale = TemporaryNameFor(File, Gone);
  const std::string StaleBackup = TemporaryNameFor(File + ".bak", Gone);
  const std::string Running = TemporaryNameFor(File, ::getppid());
  const std::string Other = TemporaryNameFor(Dir.File("other.dat"), Gone);
  for (const std::string& Name : {Stale, StaleBackup, Running, Other})
    test::WriteFileBytes(Name, "left behind");
  Save("new");
  EXPECT_FALSE(fs::exists(Stale));
  EXPECT_FALSE(fs::exists(StaleBackup));
  EXPECT_TRUE(fs::exists(Running)) << "a save still running elsewhere keeps its temporary";
  EXPECT_TRUE(fs::exists(Other)) << "another file's temporary";
  EXPECT_EQ(Read("m.dat"), "new");
}

// A store whose write of the temporary file is followed by Signal, as if the user pressed
// Ctrl+C or the system ended the program in the middle of a save.
class TSignalledStore : public TFileStore {
 public:
  explicit TSignalledStore(int Signal) : FSignal(Signal) {}
  bool WriteNewFile(const std::string& FileName, const TMemoryStream& Content,
                    const TFileFacts& Like) override {
    const bool Written = TFileStore::WriteNewFile(FileName, Content, Like);
    ::raise(FSignal);
    return Written;
  }

 private:
  int FSignal;
};

// Regression: Ctrl+C, SIGTERM or SIGHUP during a save left its temporary file behind.
TEST_F(SaveWithBackupTest, ASignalThatEndsASaveRemovesItsTemporary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::WriteFileBytes(File, "current");
  for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          TSignalledStore Signalled(Signal);
          SaveWithBackup(StreamOf(std::string(1 << 20, 'x')), File, Signalled);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(Signal), "")
        << strsignal(Signal);
    EXPECT_EQ(Names(), std::set<std::string>{"m.dat"}) << strsignal(Signal);
    EXPECT_EQ(Read("m.dat"), "current");
  }
  // An ignored signal stays ignored: the save goes on.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        TSignalledStore Signalled(SIGHUP);
        SaveWithBackup(StreamOf("new"), File, Signalled);
        std::_Exit(test::ReadFileBytes(File) == "new" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SaveWithBackupTest, TheStandardStreamNameWritesStandardOutput) {
  SetStandardStreamName("-");
  struct TReset {
    ~TReset() { SetStandardStreamName({}); }
  } Reset;
  Store.Fault = TStep::StandardOutput;
  Store.Error = ENOSPC;
  try {
    SaveReplacing(StreamOf("x"), "-", Store);
    FAIL() << "the write must fail";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(),
              std::string("Cannot write to standard output. ") + std::strerror(ENOSPC));
  }
  EXPECT_FALSE(fs::exists("-"));
}

TEST_F(SaveWithBackupTest, SaveReplacingMakesNoBackup) {
  test::WriteFileBytes(File, "current");
  ASSERT_EQ(::chmod(File.c_str(), 0604), 0);
  SaveReplacing(StreamOf("new"), File, Store);
  EXPECT_EQ(Read("m.dat"), "new");
  EXPECT_EQ(StatOf(File).st_mode & 07777, 0604u);
  EXPECT_EQ(Names(), std::set<std::string>{"m.dat"});
  Store.Fault = TStep::Write;
  EXPECT_THROW(SaveReplacing(StreamOf("newer"), File, Store), EWriteError);
  EXPECT_EQ(Read("m.dat"), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"m.dat"});
}

// A save on a real file system that runs out of room, and a backup across file systems: a
// small tmpfs mounted in a mount namespace of a child process of its own, which reports back
// through a pipe ("key=value" lines).
class SaveOnSmallFileSystemTest : public SaveWithBackupTest {
 protected:
  static constexpr int ExitCannotMount = 77;

  // Runs Scenario in a child where Folder is a tmpfs of Size; the report lines, or a skip.
  std::map<std::string, std::string> RunMounted(
      const std::string& Folder, const char* Size,
      const std::function<void(std::ostream& Report)>& Scenario) {
    int Pipe[2];
    EXPECT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
      ::close(Pipe[0]);
      std::ostringstream Report;
      int Status = ExitCannotMount;
      if (Mount(Folder, Size, Report)) try {
          Scenario(Report);
          Status = 0;
        } catch (const std::exception& E) {
          Report << "failed=" << E.what() << "\n";
          Status = 1;
        }
      const std::string Text = Report.str();
      (void)!::write(Pipe[1], Text.data(), Text.size());
      ::_exit(Status);
    }
    ::close(Pipe[1]);
    std::string Text;
    char Buffer[4096];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, Got);
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    Skipped = WIFEXITED(Status) && WEXITSTATUS(Status) == ExitCannotMount;
    EXPECT_TRUE(WIFEXITED(Status)) << Text;
    std::map<std::string, std::string> Lines;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) {
      const size_t Equals = Line.find('=');
      Lines[Line.substr(0, Equals)] = Equals == std::string::npos ? "" : Line.substr(Equals + 1);
    }
    return Lines;
  }
  bool Skipped = false;

 private:
  // In the child: a mount namespace of its own (as root, or through a user namespace), then
  // the tmpfs. False, with the reason reported as "skip=...", when the system allows neither.
  static bool Mount(const std::string& Folder, const char* Size, std::ostream& Report) {
    const uid_t Uid = ::geteuid();
    const gid_t Gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        Report << "skip=no mount namespace: " << std::strerror(errno) << "\n";
        return false;
      }
      test::WriteFileBytes("/proc/self/setgroups", "deny");
      test::WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(Uid) + " 1");
      test::WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(Gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, (std::string("size=") + Size).c_str()) != 0) {
      Report << "skip=cannot mount a tmpfs: " << std::strerror(errno) << "\n";
      return false;
    }
    return true;
  }
};

TEST_F(SaveOnSmallFileSystemTest, AFullFileSystemLeavesTheFileAndItsBackupAsTheyWere) {
  const std::string Small = Dir.File("small");
  fs::create_directory(Small);
  const std::string Target = Small + "/m.dat", Backup = Target + ".bak";
  const std::string Current(40000, 'c'), Older(20000, 'o'), New(60000, 'n');
  auto Report = RunMounted(Small, "128k", [&](std::ostream& Out) {
    test::WriteFileBytes(Target, Current);
    test::WriteFileBytes(Backup, Older);
    {
      // Fill what is left.
      TFileDescriptor Filler(::open((Small + "/filler").c_str(), O_WRONLY | O_CREAT, 0600));
      const std::string Block(4096, 'f');
      while (::write(Filler.Get(), Block.data(), Block.size()) > 0) {
      }
    }
    try {
      SaveWithBackup(StreamOf(New), Target, Store);
      Out << "error=none\n";
    } catch (const std::exception& E) {
      Out << "error=" << ExceptionClassName(E) << ": " << E.what() << "\n";
    }
    Out << "target=" << (test::ReadFileBytes(Target) == Current) << "\n";
    Out << "backup=" << (test::ReadFileBytes(Backup) == Older) << "\n";
    std::string List;
    for (const std::string& Name : Names(Small)) List += Name + " ";
    Out << "names=" << List << "\n";
  });
  if (Skipped) GTEST_SKIP() << Report["skip"];
  EXPECT_EQ(Report["error"],
            "EWriteError: Cannot write file \"" + Target + "\". " + std::strerror(ENOSPC));
  EXPECT_EQ(Report["target"], "1") << "the file is byte for byte as it was";
  EXPECT_EQ(Report["backup"], "1") << "the backup is byte for byte as it was";
  EXPECT_EQ(Report["names"], "filler m.dat m.dat.bak ");
}

TEST_F(SaveOnSmallFileSystemTest, ABackupOnAnotherFileSystemIsACopy) {
  // The link and its backup name are on the tmpfs, the file it names is not: no second name of
  // the file can be made there.
  const std::string Small = Dir.File("small");
  fs::create_directory(Small);
  const std::string Outside = Dir.File("outside.dat");
  test::WriteFileBytes(Outside, "current");
  auto Report = RunMounted(Small, "1m", [&](std::ostream& Out) {
    fs::create_symlink(Outside, Small + "/m.dat");
    try {
      SaveWithBackup(StreamOf("new"), Small + "/m.dat", Store);
      Out << "error=none\n";
    } catch (const std::exception& E) {
      Out << "error=" << E.what() << "\n";
    }
    Out << "copies=" << Store.Copies << "\n";
    Out << "backup=" << test::ReadFileBytes(Small + "/m.dat.bak") << "\n";
  });
  if (Skipped) GTEST_SKIP() << Report["skip"];
  EXPECT_EQ(Report["error"], "none");
  EXPECT_EQ(Report["copies"], "1");
  EXPECT_EQ(Report["backup"], "current");
  EXPECT_EQ(test::ReadFileBytes(Outside), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"outside.dat", "small"}));
}

}  // namespace
}  // namespace vellum
