/*
 * Checks that a fresh TObjMap starts with four empty slots, and that TObjMapUnit creates the
 * process-wide map and lock when constructed and clears both when destroyed.
 */
#include "memtbl/objmap.h"

#include <gtest/gtest.h>

namespace vellum {
namespace {

TEST(ObjMapTest, AMapStartsWithRoomForFourAndNoEntries) {
  TObjMap Map;
  EXPECT_EQ(Map.Keys().size(), 4u);
  EXPECT_EQ(Map.Objects().size(), 4u);
  EXPECT_EQ(Map.ItemCount(), 0);
}

TEST(ObjMapTest, TheProcessWideMapAndLockLiveWithTheUnit) {
  // These assertions need no TObjMapUnit to be alive when the test starts.
  ASSERT_EQ(GlobalObjMap, nullptr);
  ASSERT_EQ(GlobalObjMapLock, nullptr);
  {
    TObjMapUnit Unit;
    ASSERT_NE(GlobalObjMap, nullptr);
    ASSERT_NE(GlobalObjMapLock, nullptr);
    EXPECT_EQ(GlobalObjMap->ItemCount(), 0);
  }
  EXPECT_EQ(GlobalObjMap, nullptr);
  EXPECT_EQ(GlobalObjMapLock, nullptr);
}

}  // namespace
}  // namespace vellum
