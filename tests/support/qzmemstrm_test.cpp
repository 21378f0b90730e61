/*
 * Tests TqzMemStream, a growable in-memory byte stream. It has typed little-endian reads and
 * writes, reads that throw EReadError when too few bytes remain, and Peek for viewing bytes
 * without moving. The fixture fills the stream and rewinds it, then reads the whole buffer back
 * through Memory and Size.
 */
#include "support/qzmemstrm.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace vellum {
namespace {

using test::Bytes;

class QzMemStreamTest : public ::testing::Test {
 protected:
  // Rewinds after writing so each test's reads start at the first byte.
  void Fill(const std::string& Content) {
    S.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
    S.SetPosition(0);
  }
  std::string Content() const {
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }
  TqzMemStream S;
};

TEST_F(QzMemStreamTest, ReadInt32IsSignedLittleEndian) {
  Fill(Bytes({0x01, 0x00, 0x00, 0x80, 0x78, 0x56, 0x34, 0x12}));
  // Bytes 01 00 00 80 read little-endian give 0x80000001, which is negative as int32_t, so the
  // value is compared unsigned.
  EXPECT_EQ(static_cast<uint32_t>(S.ReadInt32()), 0x80000001u);
  EXPECT_LT(S.Position(), S.Size());
  EXPECT_EQ(S.ReadInt32(), 0x12345678);
}

TEST_F(QzMemStreamTest, TypedReadsFailOnTooLittleDataAndLeaveTheStreamUsable) {
  Fill(Bytes({1, 2, 3}));
  // Three bytes can't make an int32, so the read throws. The position stays at 0, and the next
  // byte read still gets 1.
  EXPECT_THROW(S.ReadInt32(), EReadError);
  EXPECT_EQ(S.Position(), 0);
  EXPECT_EQ(S.ReadByte(), 1);
  S.Seek(2, TSeekOrigin::soCurrent);
  EXPECT_EQ(S.Position(), S.Size());
  EXPECT_THROW(S.ReadByte(), EReadError);
}

TEST_F(QzMemStreamTest, RelativeSeekOnePastTheLastByteSucceedsAndTheNextReadFails) {
  Fill(Bytes({7}));
  // From position 0 in a one-byte stream, a move of 2 lands at 2, beyond Size, and raises no
  // error.
  S.Seek(2, TSeekOrigin::soCurrent);
  EXPECT_EQ(S.Position(), 2);
  EXPECT_THROW(S.ReadByte(), EReadError);
  EXPECT_THROW(S.ReadInt32(), EReadError);
}

TEST_F(QzMemStreamTest, TypedWritesAreLittleEndianAndGrowOrOverwrite) {
  S.WriteInt32(-2);
  S.WriteByte(0xAB);
  S.WriteInt32(0x01020304);
  EXPECT_EQ(Content(), Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 4, 3, 2, 1}));
  S.SetPosition(1);
  S.WriteByte(0);
  S.SetPosition(7);
  // Position 7 of 9 bytes: the first two bytes of FF FF FF FF replace 2 and 1, and the other two
  // extend the size to 11.
  S.WriteInt32(-1);  // overwrites the last two bytes and grows by two
  EXPECT_EQ(Content(), Bytes({0xFE, 0, 0xFF, 0xFF, 0xAB, 4, 3, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// After the seek the position is 3 while Size is 1, so the write pads bytes 1 and 2 with zeros.
TEST_F(QzMemStreamTest, WriteAfterSeekingPastTheEndZeroFillsTheGap) {
  S.WriteByte(1);
  S.Seek(2, TSeekOrigin::soCurrent);
  S.WriteByte(9);
  EXPECT_EQ(Content(), Bytes({1, 0, 0, 9}));
}

// Remaining is Size minus Position but stays 0 past the end: at position 10 of 3 it gives 0, not
// -7.
TEST_F(QzMemStreamTest, PeekViewsWithoutMoving) {
  Fill("abc");
  EXPECT_EQ(*S.Peek(3), 'a');
  EXPECT_EQ(S.Position(), 0);
  // Asking for 4 of 3 bytes, or for a negative count, throws.
  EXPECT_THROW(S.Peek(4), EReadError);
  EXPECT_THROW(S.Peek(-1), EReadError);
  EXPECT_EQ(S.Remaining(), 3);
  S.Seek(10, TSeekOrigin::soCurrent);
  EXPECT_EQ(S.Remaining(), 0);
}

}  // namespace
}  // namespace vellum
