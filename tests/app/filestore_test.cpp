#include "app/filestore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

// The real file system, with the steps of a save made to fail on demand.
class TFaultyStore : public TFileStore {
 public:
  enum class TFault { None, Create, WritePartWay, FinalRename, BackupStuck };
  TFault Fault = TFault::None;

  bool DeleteFile(const std::string& FileName) override {
    if (Fault == TFault::BackupStuck && FileName.ends_with(".bak")) return false;
    return TFileStore::DeleteFile(FileName);
  }
  bool RenameFile(const std::string& From, const std::string& To) override {
    if (Fault == TFault::BackupStuck && To.ends_with(".bak")) return false;
    if (Fault == TFault::FinalRename && From.ends_with(".tmp")) {
      errno = EIO;
      return false;
    }
    return TFileStore::RenameFile(From, To);
  }
  void WriteNewFile(const std::string& FileName, const TMemoryStream& Content) override {
    if (Fault == TFault::Create) throw EFCreateError("Cannot create file \"" + FileName + "\"");
    if (Fault == TFault::WritePartWay) {
      TMemoryStream Half;
      Half.WriteBuffer(Content.Memory(), Content.Size() / 2);
      TFileStore::WriteNewFile(FileName, Half);
      throw EWriteError("Cannot write file \"" + FileName + "\". No space left on device");
    }
    TFileStore::WriteNewFile(FileName, Content);
  }
};

class SaveWithBackupTest : public ::testing::Test {
 protected:
  static TMemoryStream StreamOf(const std::string& Text) {
    TMemoryStream S;
    S.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    return S;
  }
  void Save(const std::string& Text) { SaveWithBackup(StreamOf(Text), File, Store); }
  std::set<std::string> Names() const {
    std::set<std::string> Result;
    for (auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
      Result.insert(Entry.path().filename().string());
    return Result;
  }
  std::string Read(const std::string& Name) const { return test::ReadFileBytes(Dir.File(Name)); }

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
}

TEST_F(SaveWithBackupTest, ANewNameMakesNoBackup) {
  Save("fresh");
  EXPECT_EQ(Names(), std::set<std::string>{"m.dat"});
  EXPECT_EQ(Read("m.dat"), "fresh");
}

TEST_F(SaveWithBackupTest, FailedWritesLeaveBothFilesAsTheyWere) {
  for (auto Fault : {TFaultyStore::TFault::Create, TFaultyStore::TFault::WritePartWay}) {
    test::WriteFileBytes(File, "current");
    test::WriteFileBytes(File + ".bak", "older");
    Store.Fault = Fault;
    EXPECT_THROW(Save("new content"), EStreamError);
    EXPECT_EQ(Read("m.dat"), "current");
    EXPECT_EQ(Read("m.dat.bak"), "older");
    EXPECT_EQ(Names(), (std::set<std::string>{"m.dat", "m.dat.bak"})) << "no temporary file left";
  }
}

TEST_F(SaveWithBackupTest, FailedFinalRenamePutsThePreviousFileBack) {
  test::WriteFileBytes(File, "current");
  test::WriteFileBytes(File + ".bak", "older");
  Store.Fault = TFaultyStore::TFault::FinalRename;
  try {
    Save("new content");
    FAIL() << "the save must fail";
  } catch (const EFCreateError& E) {
    EXPECT_NE(E.Message().find(File), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Read("m.dat"), "current");
  // The older backup was deleted before the rename; it stays deleted.
  EXPECT_EQ(Names(), std::set<std::string>{"m.dat"});
}

TEST_F(SaveWithBackupTest, ABackupThatCannotGoStaysAndTheFileIsReplaced) {
  test::WriteFileBytes(File, "current");
  test::WriteFileBytes(File + ".bak", "older");
  Store.Fault = TFaultyStore::TFault::BackupStuck;
  Save("new content");
  EXPECT_EQ(Read("m.dat"), "new content");
  EXPECT_EQ(Read("m.dat.bak"), "older");
}

}  // namespace
}  // namespace vellum
