/*
 * Tests MakeDemoMessages on two points: the same arguments always give the same records, and a
 * large set has the untidiness of real data. That means unsorted and duplicate IDs, empty and
 * over-long messages, and a spread of groups and colours.
 */
#include "app/demofile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vellum {
namespace {

TEST(DemoFileTest, SameSeedSameRecordsOtherSeedOtherRecords) {
  // {500, 7} yields 500 records, as asserted below. C differs from A only in the second value.
  auto A = MakeDemoMessages({500, 7});
  auto B = MakeDemoMessages({500, 7});
  auto C = MakeDemoMessages({500, 8});
  ASSERT_EQ(A.size(), 500u);
  bool AllSame = true, AnyDifferent = false;
  for (size_t I = 0; I < A.size(); ++I) {
    AllSame = AllSame && A[I].ID == B[I].ID && A[I].Message == B[I].Message &&
              A[I].Group == B[I].Group && A[I].ColorBytes == B[I].ColorBytes;
    // Only the messages are compared against C; a single differing message is enough.
    AnyDifferent = AnyDifferent || A[I].Message != C[I].Message;
  }
  EXPECT_TRUE(AllSame);
  EXPECT_TRUE(AnyDifferent);
}

TEST(DemoFileTest, SpreadLooksLikeARealTable) {
  auto Msgs = MakeDemoMessages({20000, 1});
  std::set<int32_t> Groups, Ids;
  size_t OutOfOrder = 0, Duplicates = 0, Empty = 0, Long = 0, Attack = 0;
  std::set<uint32_t> Colors;
  for (size_t I = 0; I < Msgs.size(); ++I) {
    const TMsg& M = Msgs[I];
    Groups.insert(M.Group);
    Colors.insert(M.ColorBytes);
    if (!Ids.insert(M.ID).second) ++Duplicates;
    // Counts descents between neighbouring records, not the overall disorder.
    if (I > 0 && M.ID < Msgs[I - 1].ID) ++OutOfOrder;
    if (M.Message.empty()) ++Empty;
    if (M.Message.size() > 200) ++Long;
    if (M.Message.find("attack") != std::string::npos) ++Attack;
    // No message may exceed 1024 bytes.
    EXPECT_LE(M.Message.size(), 1024u);
  }
  EXPECT_GE(Groups.size(), 35u);
  EXPECT_LE(Groups.size(), 45u);
  EXPECT_GE(Colors.size(), 5u);
  // For 20000 records, more than 1000 and fewer than 4000 descents.
  EXPECT_GT(OutOfOrder, Msgs.size() / 20);
  EXPECT_LT(OutOfOrder, Msgs.size() / 5);
  EXPECT_GT(Duplicates, 0u);
  // Duplicates must be present but fewer than 1000 of the 20000.
  EXPECT_LT(Duplicates, Msgs.size() / 20);
  EXPECT_GT(Empty, 0u);
  EXPECT_GT(Long, 0u);
  EXPECT_GT(Attack, 0u);
}

}  // namespace
}  // namespace vellum
