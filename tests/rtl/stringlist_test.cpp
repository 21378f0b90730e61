/*
 * Checks how the string list splits text into lines, how it bounds-checks indexes and how it loads
 * files; Lines turns a text into the list's contents through SetText.
 */
#include "rtl/stringlist.h"

#include <gtest/gtest.h>

#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

std::vector<std::string> Lines(std::string_view Text) {
  TStringList List;
  List.SetText(Text);
  return {List.begin(), List.end()};
}

TEST(StringListTest, SplitsAtEveryKindOfLineBreak) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("one"), V{"one"});
  EXPECT_EQ(Lines("one\r\ntwo\nthree\rfour"), (V{"one", "two", "three", "four"}));
  // A break at the very end closes the last line and adds no empty one after it.
  EXPECT_EQ(Lines("a\r\n"), V{"a"});
  EXPECT_EQ(Lines("a\n\nb"), (V{"a", "", "b"}));
  // A \n followed by \r\n counts as two breaks, so one empty line sits between a and b, as it does
  // for \r\r.
  EXPECT_EQ(Lines("a\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\r\rb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("tab\there\n"), V{"tab\there"});
}

TEST(StringListTest, IndexOutOfBoundsIsARangeError) {
  TStringList List;
  List.Add("x");
  EXPECT_EQ(List.Strings(0), "x");
  EXPECT_THROW(List.Strings(1), ERangeError);
  EXPECT_THROW(List.Strings(-1), ERangeError);
}

TEST(StringListTest, LoadsAFileAndNamesAMissingOne) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("t.txt"), "h\r\n1\t2\r\n");
  TStringList List;
  List.LoadFromFile(Dir.File("t.txt"));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Strings(1), "1\t2");
  EXPECT_THROW(List.LoadFromFile(Dir.File("none.txt")), EFOpenError);
}

}  // namespace
}  // namespace vellum
