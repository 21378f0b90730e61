/*
 * Checks TRecentFiles, a list of file names kept newest first. Add moves a name already present to
 * the front instead of repeating it, and drops the oldest once the list passes MaxCount. Remove
 * takes one name out, Assign filters a list handed to it, and the static Available says whether a
 * path leads to a regular file. One test changes the process's working directory and sets it back
 * at its end.
 */
#include "app/recentfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "testutil.h"

namespace vellum {
namespace {

using Names = std::vector<std::string>;

TEST(RecentFilesTest, AddPutsTheFileFirstOnceAndKeepsTheLastTen) {
  TRecentFiles Recent;
  // Twelve adds against a cap of ten push out f1 and f2, so f3 is the oldest left.
  for (int I = 1; I <= 12; ++I) Recent.Add("/m/f" + std::to_string(I) + ".dat");
  ASSERT_EQ(Recent.Names().size(), TRecentFiles::MaxCount);
  EXPECT_EQ(Recent.Names().front(), "/m/f12.dat");
  EXPECT_EQ(Recent.Names().back(), "/m/f3.dat");
  // f5 is already held, so it moves to the front, and f12 slides to index 1.
  Recent.Add("/m/f5.dat");
  EXPECT_EQ(Recent.Names().front(), "/m/f5.dat");
  EXPECT_EQ(Recent.Names().size(), TRecentFiles::MaxCount) << "moved, not repeated";
  EXPECT_EQ(Recent.Names()[1], "/m/f12.dat");
  Recent.Remove("/m/f12.dat");
  EXPECT_EQ(Recent.Names()[1], "/m/f11.dat");
}

TEST(RecentFilesTest, ARelativeNameIsKeptAbsolute) {
  test::TTempDir Dir;
  char Saved[PATH_MAX];
  ASSERT_NE(::getcwd(Saved, sizeof Saved), nullptr);
  ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
  TRecentFiles Recent;
  // Both names resolve against the temporary directory to the same absolute a.dat, so the second
  // Add only moves it.
  Recent.Add("mods/../a.dat");
  Recent.Add("./a.dat");
  EXPECT_EQ(Recent.Names(), Names{(Dir.Path() / "a.dat").string()});
  ASSERT_EQ(::chdir(Saved), 0);
}

// What a settings file holds is taken only where it makes sense.
TEST(RecentFilesTest, AssignKeepsOnlyAbsoluteNamesOnceEachAndTenAtMost) {
  TRecentFiles Recent;
  // Trace: "/a.dat" is kept, the empty and relative names are dropped, the second "/a.dat"
  // repeats, the name with a NUL inside is dropped, and "/c.dat" is kept. "/x0" to "/x7" then fill
  // the ten.
  Names Given{"/a.dat", "", "relative.dat", "/a.dat", std::string("/b\0c", 4), "/c.dat"};
  for (int I = 0; I < 20; ++I) Given.push_back("/x" + std::to_string(I));
  Recent.Assign(Given);
  ASSERT_EQ(Recent.Names().size(), TRecentFiles::MaxCount);
  EXPECT_EQ(Recent.Names()[0], "/a.dat");
  EXPECT_EQ(Recent.Names()[1], "/c.dat");
  EXPECT_EQ(Recent.Names()[2], "/x0");
  Recent.Assign({});
  EXPECT_TRUE(Recent.Names().empty());
}

TEST(RecentFilesTest, OnlyARegularFileIsAvailable) {
  test::TTempDir Dir;
  test::WriteFileBytes(Dir.File("a.dat"), "x");
  std::filesystem::create_directory(Dir.File("folder"));
  std::filesystem::create_symlink(Dir.File("a.dat"), Dir.File("link.dat"));
  EXPECT_TRUE(TRecentFiles::Available(Dir.File("a.dat")));
  // A symbolic link to a regular file counts as available.
  EXPECT_TRUE(TRecentFiles::Available(Dir.File("link.dat")));
  EXPECT_FALSE(TRecentFiles::Available(Dir.File("folder")));
  EXPECT_FALSE(TRecentFiles::Available(Dir.File("gone.dat")));
}

}  // namespace
}  // namespace vellum
