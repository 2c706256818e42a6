// Full paths by text, the executable and the program's data folder.
#include <cstdlib>

#include "temp_folder.h"

namespace {

using PathTest = TempFolder;

// Paths written with '/' in the table, in the platform's form.
std::u16string native(std::u16string text) {
  // Turns each '/' into the platform separator so one table serves both systems; on POSIX it
  // changes nothing.
  for (char16_t& c : text) {
    if (c == u'/') c = platform::kSeparator;
  }
  return text;
}

TEST_F(PathTest, ResolvesDotsByTextAgainstTheCurrentFolder) {
  // The current folder is process-wide, so it is saved here and put back at the end for the tests
  // that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directories(root_ / "cwd");
  std::filesystem::current_path(root_ / "cwd");
  const std::u16string cwd = path(u"cwd");
#ifdef _WIN32
  const std::u16string absolute = u"C:\\abs\\.\\p\\..\\q";
  const std::u16string absolute_full = u"C:\\abs\\q";
#else
  const std::u16string absolute = u"/abs/./p/../q";
  const std::u16string absolute_full = u"/abs/q";
#endif
  struct Case {
    std::u16string path;
    std::u16string full;
  };
  const Case cases[] = {
      {u"a/../b", cwd + native(u"/b")},
      {u"./x", cwd + native(u"/x")},
      {u"x", cwd + native(u"/x")},
      {u"dir/", cwd + native(u"/dir/")},
      {u"a/b/../../..", root_text_},
      {u"a/./b/.", cwd + native(u"/a/b")},
      {u"sub/*.txt", cwd + native(u"/sub/*.txt")},
      {absolute, absolute_full},
  };
  for (const Case& c : cases) {
    std::u16string full;
    EXPECT_TRUE(platform::resolve_full_path(native(c.path), full));
    EXPECT_EQ(full, c.full) << std::string(c.path.begin(), c.path.end());
  }
  // Using EXPECT rather than ASSERT in the loop keeps this restore reachable when a case fails.
  std::filesystem::current_path(previous);
  std::u16string full;
  // An empty path has no full form, so the call fails.
  EXPECT_FALSE(platform::resolve_full_path(u"", full));
}

#ifndef _WIN32
TEST_F(PathTest, RootCannotBeLeftByDots) {
  std::u16string full;
  // Dots cannot climb above "/", and repeated separators collapse to one.
  ASSERT_TRUE(platform::resolve_full_path(u"/../../x/..", full));
  EXPECT_EQ(full, u"/");
  ASSERT_TRUE(platform::resolve_full_path(u"//a//b", full));
  EXPECT_EQ(full, u"/a/b");
}

TEST_F(PathTest, DataFolderFollowsXdgCacheHomeAndIsCreated) {
  const std::string cache = (root_ / "cache").string();
  ASSERT_EQ(setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
  std::u16string dir;
  // The variable is unset right after the call, before any assertion can end the test, so it does
  // not leak into later tests.
  const bool ok = platform::program_data_dir(dir);
  unsetenv("XDG_CACHE_HOME");
  ASSERT_TRUE(ok);
  // The data folder is a fixed subfolder of XDG_CACHE_HOME, given with a trailing separator.
  EXPECT_EQ(dir, path(u"cache/trelka/"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "cache" / "trelka"));
  // What it keeps of other people's files is for its owner only.
  EXPECT_EQ(std::filesystem::status(root_ / "cache" / "trelka").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(CommandLine, ConvertsArgumentsAndRefusesInvalidUtf8) {
  char program[] = "trelka";
  char create[] = "c";
  char name[] = "\xC3\xA9t\xC3\xA9.pa3";
  char bad[] = "x\xFF";
  char* good_argv[] = {program, create, name, nullptr};
  std::vector<std::u16string> args;
  // argv[0] is skipped, so the three arguments yield two, and the UTF-8 bytes of the name arrive
  // as the UTF-16 text expected.
  ASSERT_TRUE(platform::command_line(3, good_argv, args));
  EXPECT_EQ(args, (std::vector<std::u16string>{u"c", u"\u00E9t\u00E9.pa3"}));
  char* bad_argv[] = {program, bad, nullptr};
  // A single argument that is not valid UTF-8 makes the whole conversion fail.
  EXPECT_FALSE(platform::command_line(2, bad_argv, args));
}
#endif

TEST(ExecutablePath, NamesThisTestProgram) {
  std::u16string exe;
  ASSERT_TRUE(platform::executable_path(exe));
  // The file name is whatever follows the last separator.
  const std::u16string name = exe.substr(exe.rfind(platform::kSeparator) + 1);
  EXPECT_EQ(name, platform::kWindows ? u"platform_test.exe" : u"platform_test");
  platform::FileInfo info;
  ASSERT_TRUE(platform::file_info(exe, info));
  EXPECT_GT(info.size, 0);
  std::u16string dir;
  ASSERT_TRUE(platform::program_data_dir(dir));
  EXPECT_EQ(dir.back(), platform::kSeparator);
  // On Windows the data folder is the executable's own folder, so joining it with the name gives
  // the executable path back.
  if (platform::kWindows) {
    EXPECT_EQ(dir + name, exe);
  }
}

}  // namespace
