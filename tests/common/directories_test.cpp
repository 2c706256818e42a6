/*
 * Checks create_directory, which makes each folder named before the last separator of a path. It
 * returns 0 on success, including when the folders exist already or there is no folder part, and 2
 * when a file stands where a folder is needed.
 */
#include "common/directories.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/paths.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

// Makes the path absolute through full_path with a limit of 1024 characters; a positive return
// means success.
std::u16string full(const std::u16string& path) {
  std::u16string out;
  EXPECT_GT(full_path(out, 1024, path), 0);
  return out;
}

TEST(CreateDirectory, MakesMissingParents) {
  TempDir dir;
  const std::u16string sep(1, platform::kSeparator);
  EXPECT_EQ(create_directory(full(dir / u"a" + sep + u"b" + sep + u"c" + sep + u"file.txt")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a" / "b" / "c" / "file.txt"));
  // A folder entry (trailing separator) gets its parents, not itself.
  EXPECT_EQ(create_directory(full(dir / u"x" + sep + u"y" + sep)), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x" / "y"));
  // Existing folders and a name without a folder part are fine.
  EXPECT_EQ(create_directory(full(dir / u"a" + sep + u"b" + sep + u"other")), 0);
  EXPECT_EQ(create_directory(u"plain.txt"), 0);
}

TEST(CreateDirectory, FileInTheWay) {
  TempDir dir;
  platform::File file;
  ASSERT_TRUE(file.open(full(dir / u"f"), platform::OpenMode::create_always));
  file.close();
  const std::u16string sep(1, platform::kSeparator);
  EXPECT_EQ(create_directory(full(dir / u"f" + sep + u"g" + sep + u"h.txt")), 2);
  // The same failure happens one level up, because f itself is a file.
  EXPECT_EQ(create_directory(full(dir / u"f" + sep + u"h.txt")), 2);
}

}  // namespace
