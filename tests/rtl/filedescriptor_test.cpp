/*
 * Checks that OpenForReading opens only regular files, refusing folders, pipes, devices (also when
 * reached through a symlink) and missing paths with a message naming the kind, and reports the
 * size of a file it opens. A second test points standard input at a temporary file and shows that
 * "-" reads it only after SetStandardStreamName has named it.
 */
#include "rtl/filedescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "rtl/exception.h"
#include "rtl/memorystream.h"
#include "testutil.h"

namespace vellum {
namespace {

class OpenForReadingTest : public ::testing::Test {
 protected:
  // The message OpenForReading refuses FileName with.
  static std::string Refusal(const std::string& FileName) {
    // Returns the EFOpenError message; when nothing is thrown, the missing refusal is recorded and
    // an empty string returned.
    try {
      OpenForReading(FileName);
    } catch (const EFOpenError& E) {
      return E.Message();
    }
    ADD_FAILURE() << FileName << " must be refused";
    return {};
  }
  test::TTempDir Dir;
};

// Regression: a FIFO blocked the open forever, and a device was read without end.
TEST_F(OpenForReadingTest, OnlyARegularFileIsOpenedAndNothingBlocks) {
  const std::string Fifo = Dir.File("fifo");
  // A FIFO with no writer, which a plain blocking open would wait on forever.
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // A link to a device must be judged by what it points to, so it too is refused as a device.
  std::filesystem::create_symlink("/dev/zero", Dir.File("zero"));
  const struct {
    std::string Name, Message;
  } Cases[] = {
      {Dir.Path().string(), "It is a folder, not a file"},
      {Fifo, "It is a pipe, not a regular file"},
      {"/dev/null", "It is a device, not a regular file"},
      {Dir.File("zero"), "It is a device, not a regular file"},
      {Dir.File("missing"), "No such file or directory"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(Refusal(Case.Name), "Cannot open file \"" + Case.Name + "\". " + Case.Message);

  test::WriteFileBytes(Dir.File("plain"), "12345");
  int64_t Size = 0;
  const TFileDescriptor File = OpenForReading(Dir.File("plain"), &Size);
  EXPECT_EQ(Size, 5);
  char Buffer[8];
  // The buffer holds 8 bytes but the file only 5, so the count returned is what the file had.
  EXPECT_EQ(ReadSome(File, Buffer, sizeof Buffer, "plain"), 5u);
}

TEST_F(OpenForReadingTest, TheStandardStreamNameReadsStandardInput) {
  test::WriteFileBytes(Dir.File("input"), "from standard input");
  // Standard input becomes the file for the test, then comes back.
  const int Saved = ::dup(STDIN_FILENO);
  const TFileDescriptor Input(::open(Dir.File("input").c_str(), O_RDONLY));
  ASSERT_GE(::dup2(Input.Get(), STDIN_FILENO), 0);
  TMemoryStream S;
  // Until a name is set, "-" is an ordinary file name and no such file exists.
  EXPECT_THROW(S.LoadFromFile("-"), EFOpenError) << "no name stands for it yet";
  SetStandardStreamName("-");
  S.LoadFromFile("-");
  // The name is cleared before standard input is restored, so later tests see "-" as a plain file
  // name again.
  SetStandardStreamName({});
  ::dup2(Saved, STDIN_FILENO);
  ::close(Saved);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), S.Size()),
            "from standard input");
  // The display name for "-" is quoted like any other file name.
  EXPECT_EQ(ReadFileDisplayName("-"), "file \"-\"");
}

}  // namespace
}  // namespace vellum
