/*
 * Checks the path helpers: how a path is classified, splitting a path into folder and name,
 * splitting a recovery file name into stem and extension, folder comparison, the same-file name
 * rule, and full_path. full_path resolves a path to an absolute form within a length limit and, on
 * Windows, adds the long-path prefix. Tests write paths with '/', and native() turns them into the
 * program's form, so most tables run on both platforms. Cases that exist for one platform only are
 * either skipped or expect a result that depends on the platform flag.
 */
#include "common/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Test paths are written with '/'; on Windows the program's form has '\'.
std::u16string native(std::u16string_view path) {
  std::u16string out(path);
  // to_backslashes rewrites the string in place; on Linux the path is left as written.
  if constexpr (platform::kWindows) to_backslashes(out);
  return out;
}

TEST(PathKind, Table) {
  struct Case {
    std::u16string_view path;
    int kind;
  };
  // Kind 2 marks a "." or ".." that is a whole component, in any position; "a./b" and "..a" carry
  // dots inside names and stay 0.
  const Case portable[] = {
      {u"", 0},      {u"ab", 0},     {u"/a", 0},       {u"/ab", 1},     {u"a/b", 0},
      {u"../a", 2},  {u"./a", 2},    {u"a/./b", 2},    {u"a/../b", 2},  {u"a.b", 0},
      {u"a./b", 0},  {u"..a", 0},
  };
  for (const Case& c : portable)
    EXPECT_EQ(path_kind(c.path), c.kind) << std::string(c.path.begin(), c.path.end());
  const Case windows_only[] = {{u"C:\\x", 1}, {u"\\\\srv\\x", 1}, {u"..\\a", 2}, {u".\\a", 2},
                               {u"a\\.\\b", 2}, {u"C:x", 1}};
  // On Linux a backslash or a drive letter is an ordinary character, so these paths all give 0.
  for (const Case& c : windows_only)
    EXPECT_EQ(path_kind(c.path), platform::kWindows ? c.kind : 0)
        << std::string(c.path.begin(), c.path.end());
}

TEST(PathParts, NameAndDirectory) {
  struct Case {
    std::u16string_view path, name, dir;
  };
  // The folder part keeps its trailing separator. A path ending in a separator yields that last
  // folder as the name ("a/b/" gives "b/" in "a/"), and "/" alone is all name.
  const Case cases[] = {
      {u"a/b/c", u"c", u"a/b/"}, {u"a/b/", u"b/", u"a/"}, {u"abc", u"abc", u""},
      {u"/", u"/", u""},         {u"/x", u"x", u"/"},     {u"", u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string name, dir;
    copy_file_name(native(c.path), name);
    dir_part(native(c.path), dir);
    EXPECT_EQ(name, native(c.name));
    EXPECT_EQ(dir, native(c.dir));
    // file_name_part gives the index where the name starts, which is the length of the folder
    // part, e.g. 4 for "a/b/c".
    EXPECT_EQ(file_name_part(native(c.path)), dir.size());
  }
  // A backslash separates only on Windows.
  EXPECT_EQ(file_name_part(u"a\\b"), platform::kWindows ? 2u : 0u);
}

TEST(SplitRecoveryName, Table) {
  struct Case {
    std::u16string_view path, stem, extension;
  };
  // A ".vol" part is dropped from the stem only with digits and exactly one '+' or '-';
  // "a.vol_07.pa3" shows that an underscore before the digits passes too. "a.backup" and "noext"
  // keep everything in the stem with an empty extension.
  const Case cases[] = {
      {u"a.vol00+10.pa3", u"a", u".pa3"},
      {u"a.par2", u"a", u".par2"},
      {u"a.vol3+4", u"a", u""},
      {u"a.backup", u"a.backup", u""},
      {u"x.vol1-2", u"x", u""},
      {u"x.vol1-2.par2", u"x", u".par2"},
      {u"d/a.vol_07.pa3", u"d/a", u".pa3"},
      {u"a.VOL1+2.PA3", u"a", u".PA3"},
      {u"a.vol12.pa3", u"a.vol12", u".pa3"},          // no sign
      {u"a.vol1+2+3.pa3", u"a.vol1+2+3", u".pa3"},    // two signs
      {u"a.vol+.pa3", u"a.vol+", u".pa3"},            // no digit
      {u"d.x/a", u"d.x/a", u""},                      // the dot is in the folder
      {u"noext", u"noext", u""},
  };
  for (const Case& c : cases) {
    std::u16string stem, extension;
    split_recovery_name(native(c.path), stem, extension);
    EXPECT_EQ(stem, native(c.stem)) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(extension, c.extension) << std::string(c.path.begin(), c.path.end());
  }
}

TEST(CompareDirectories, LengthFirstThenText) {
  // Only the folder parts are compared: the same folder gives 0 whatever the names. A shorter
  // folder sorts first before any text is compared ("d/" before "dd/"), and paths without a folder
  // are equal.
  EXPECT_EQ(compare_directories(native(u"d/a"), native(u"d/b")), 0);
  EXPECT_EQ(compare_directories(native(u"d/a"), native(u"dd/a")), -1);
  EXPECT_EQ(compare_directories(native(u"dd/a"), native(u"d/a")), 1);
  EXPECT_LT(compare_directories(native(u"d/a"), native(u"e/a")), 0);
  EXPECT_GT(compare_directories(native(u"e/a"), native(u"d/a")), 0);
  EXPECT_EQ(compare_directories(u"a", u"b"), 0);
  // Same folder by the same-file rule: case only matters on Linux.
  EXPECT_EQ(compare_directories(native(u"D/a"), native(u"d/a")) == 0, platform::kWindows);
}

TEST(Names, SameFileRuleAndIgnoreCase) {
  EXPECT_TRUE(names_equal(u"a.txt", u"a.txt"));
  EXPECT_EQ(names_equal(u"A.txt", u"a.txt"), platform::kWindows);
  EXPECT_FALSE(names_equal(u"a.txt", u"a.txt2"));
  // Results are -1, 0 or 1, and a shorter string that is a prefix of the other sorts first.
  EXPECT_EQ(compare_ignore_case(u"ABC", u"abd"), -1);
  EXPECT_EQ(compare_ignore_case(u"abc", u"ABC"), 0);
  EXPECT_EQ(compare_ignore_case(u"ab", u"abc"), -1);
  // Letters fold to lower case, so '_' (between the two cases) sorts before 'A'.
  EXPECT_EQ(compare_ignore_case(u"_", u"A"), -1);
  EXPECT_TRUE(ends_with_ignore_case(u"data.PA3", u".pa3"));
  // The suffix must fit whole; "pa3" is shorter than ".pa3", so it cannot end with it.
  EXPECT_FALSE(ends_with_ignore_case(u"pa3", u".pa3"));
}

// Windows refuses what its names cannot hold; Linux names hold them.
TEST(FullPath, ForbiddenCharactersOnWindowsOnlyAndWildcards) {
  const std::u16string root = platform::kWindows ? u"C:\\a\\" : u"/a/";
  std::u16string out;
  for (std::u16string_view name : {u"b|c", u"b<c", u"b>c", u"b\"c"}) {
    const int length = full_path(out, 1024, root + std::u16string(name));
    // A negative result means refused; Windows refuses these characters, Linux accepts them.
    EXPECT_EQ(length < 0, platform::kWindows) << std::string(name.begin(), name.end());
  }
  // Wildcards '*' and '?' pass through; "x/./y/../b?" collapses to "x/b?" below.
  ASSERT_GT(full_path(out, 1024, root + u"*.txt"), 0);
  EXPECT_TRUE(out.ends_with(native(u"a/*.txt")));
  ASSERT_GT(full_path(out, 1024, root + u"x/./y/../b?"), 0);
  EXPECT_TRUE(out.ends_with(native(u"a/x/b?")));
}

TEST(FullPath, RelativeAndEmptyResolveAgainstCurrentFolder) {
  std::u16string here, file;
  ASSERT_GT(full_path(here, 1024, u""), 0);
  ASSERT_GT(full_path(file, 1024, u"name.txt"), 0);
  // A relative name comes back absolute (kind 1), inside the current folder that the empty path
  // resolves to.
  EXPECT_EQ(path_kind(file), 1);
  EXPECT_TRUE(file.ends_with(native(u"/name.txt")));
  EXPECT_TRUE(file.starts_with(here));
}

TEST(FullPath, LinuxForm) {
  if constexpr (platform::kWindows) GTEST_SKIP() << "Linux paths";
  std::u16string out;
  // The return is the length of the result, 4 for "/a/c".
  EXPECT_EQ(full_path(out, 1024, u"/a/./b/../c"), 4);
  EXPECT_EQ(out, u"/a/c");
  EXPECT_EQ(display_path(u"/a/c"), u"/a/c");
  // "/a/dir./x" keeps its dot and gives 9.
  EXPECT_EQ(full_path(out, 1024, u"/a/dir./x"), 9);   // a folder name may end in a dot
  // The limit counts the terminator: 1003 characters fit in 1004.
  const std::u16string fits = u"/" + std::u16string(1002, u'a');
  EXPECT_EQ(full_path(out, 1004, fits), 1003);
  // One more character makes 1004, which reaches the limit, so the result is -1.
  EXPECT_EQ(full_path(out, 1004, fits + u"a"), -1);
}

TEST(FullPath, WindowsLongPathForm) {
  if constexpr (!platform::kWindows) GTEST_SKIP() << "Windows paths";
  std::u16string out;
  // The "\\?\" prefix adds 4 units: 4 + 6 = 10.
  EXPECT_EQ(full_path(out, 1024, u"C:\\a\\b"), 10);
  EXPECT_EQ(out, u"\\\\?\\C:\\a\\b");
  EXPECT_EQ(display_path(out), u"C:\\a\\b");
  // A share path becomes "\\?\UNC\" (8 units) plus "srv\share\x" (11 units), 19 in all.
  EXPECT_EQ(full_path(out, 1024, u"\\\\srv\\share\\x"), 19);
  EXPECT_EQ(out, u"\\\\?\\UNC\\srv\\share\\x");
  // display_path drops the prefix and, for a share, its leading backslashes too.
  EXPECT_EQ(display_path(out), u"srv\\share\\x");
  // Forward slashes are accepted and give the same 10 units as "C:\a\b".
  EXPECT_EQ(full_path(out, 1024, u"C:/a/b"), 10);
  // With limit 1004, 1000 characters fail (1000 + 4 reaches it), 999 give 1003.
  const std::u16string p999 = u"C:\\" + std::u16string(996, u'a');
  EXPECT_EQ(full_path(out, 1004, p999), 1003);
  EXPECT_EQ(full_path(out, 1004, p999 + u"a"), -1);
}

}  // namespace
