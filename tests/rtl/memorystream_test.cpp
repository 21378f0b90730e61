/*
 * Checks the in-memory stream: reads that stop short, strict buffer reads that raise read errors,
 * seeking past the end, growth over many small writes, and saving to and loading from files. Each
 * test case gets a fresh stream from the fixture, and Fill loads it and rewinds it so that reads
 * start at byte zero.
 */
#include "rtl/memorystream.h"

#include <gtest/gtest.h>

#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Bytes;

class MemoryStreamTest : public ::testing::Test {
 protected:
  // Writes first and then rewinds; without SetPosition(0) the first read would start at the end
  // and return nothing.
  void Fill(const std::string& Content) {
    S.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
    S.SetPosition(0);
  }
  TMemoryStream S;
};

TEST_F(MemoryStreamTest, ShortReadCopiesWhatIsLeftAndIsNoError) {
  Fill("1234567890");
  S.SetPosition(3);
  char Buffer[20] = {};
  // From position 3 of 10 bytes only 7 remain, so Read returns 7 instead of the 20 asked for and
  // leaves the position at 10.
  EXPECT_EQ(S.Read(Buffer, 20), 7);
  EXPECT_EQ(std::string(Buffer, 7), "4567890");
  EXPECT_EQ(S.Position(), 10);
}

TEST_F(MemoryStreamTest, ReadBufferFailsOnShortAndNegativeCounts) {
  Fill("1234567890");
  S.SetPosition(3);
  char Buffer[20];
  EXPECT_THROW(S.ReadBuffer(Buffer, 20), EReadError);
  S.SetPosition(3);
  try {
    S.ReadBuffer(Buffer, -1);
    FAIL() << "a negative count must fail";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), SReadError);
  }
  EXPECT_EQ(S.Position(), 3) << "a negative count reads nothing";
  S.ReadBuffer(Buffer, 0);
  EXPECT_EQ(S.Position(), 3);
  S.ReadBuffer(Buffer, 7);
  EXPECT_EQ(std::string(Buffer, 7), "4567890");
}

TEST_F(MemoryStreamTest, SeekPastTheEndThenReadReturnsNothingAndWriteFillsTheGapWithZeros) {
  Fill("ab");
  // Seeking 3 from position 0 on a 2-byte stream is allowed and does not change the size; the
  // write at offset 3 then makes byte 2 a zero and the size 4.
  EXPECT_EQ(S.Seek(3, TSeekOrigin::soCurrent), 3);
  char C;
  EXPECT_EQ(S.Read(&C, 1), 0);
  S.WriteBuffer("z", 1);
  EXPECT_EQ(S.Size(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), 4), Bytes({'a', 'b', 0, 'z'}));
  // From position 4, an offset of -5 would land at -1, before the start, which raises a range
  // error.
  EXPECT_THROW(S.Seek(-5, TSeekOrigin::soCurrent), ERangeError);
}

TEST_F(MemoryStreamTest, WrittenStreamSavesExactlyItsBytesAndLoadsBack) {
  test::TTempDir Dir;
  std::string Content = Bytes({0, 1, 2, 0xFF, 'x'});
  S.WriteBuffer(Content.data(), 5);
  S.SaveToFile(Dir.File("out.bin"));
  EXPECT_EQ(test::ReadFileBytes(Dir.File("out.bin")), Content);

  TMemoryStream Loaded;
  Loaded.WriteBuffer("old content", 11);
  // Loading replaces all 11 old bytes and rewinds, so the size is 5 and the position is 0.
  Loaded.LoadFromFile(Dir.File("out.bin"));
  EXPECT_EQ(Loaded.Size(), 5);
  EXPECT_EQ(Loaded.Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Loaded.Memory()), 5), Content);
}

TEST_F(MemoryStreamTest, GrowsAcrossManyWrites) {
  std::string Expected;
  for (int I = 0; I < 100000; ++I) {
    // I * 7 runs through every byte value, so a byte lost or moved while the buffer grows shows up
    // in the final comparison.
    char C = static_cast<char>(I * 7);
    S.WriteBuffer(&C, 1);
    Expected.push_back(C);
  }
  EXPECT_EQ(S.Size(), 100000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), 100000), Expected);
}

TEST_F(MemoryStreamTest, FileErrorsNameTheFile) {
  test::TTempDir Dir;
  std::string Missing = Dir.File("missing.dat");
  try {
    S.LoadFromFile(Missing);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_NE(E.Message().find(Missing), std::string::npos) << E.Message();
  }
  try {
    S.SaveToFile(Dir.File("no-such-folder/out.dat"));
    FAIL();
  } catch (const EFCreateError& E) {
    EXPECT_NE(E.Message().find("no-such-folder/out.dat"), std::string::npos) << E.Message();
  }
  EXPECT_THROW(S.LoadFromFile(Dir.Path().string()), EFOpenError) << "a folder is no file";
}

}  // namespace
}  // namespace vellum
