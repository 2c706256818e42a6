// The names of a run's own files: each file its own, proved by the file it
// names; what a user's file under such a name, or a running run's file, is.
#include "common/own_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/paths.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

std::u16string full(const std::u16string& path) {
  std::u16string out;
  EXPECT_GT(full_path(out, 1024, path), 0);
  return out;
}

std::set<std::u16string> names(const TempDir& dir) {
  std::set<std::u16string> out;
  for (const auto& entry : fs::directory_iterator(dir.path())) out.insert(entry.path().filename().u16string());
  return out;
}

TEST(OwnFiles, EachFileItsOwnName) {
  TempDir dir;
  const std::u16string stem = full(dir / u"data.bin_par");
  std::u16string first, second;
  platform::File a = create_own_file(stem, first);
  platform::File b = create_own_file(stem, second);
  ASSERT_TRUE(a.is_open() && b.is_open());
  EXPECT_NE(first, second);
  for (const std::u16string* made : {&first, &second}) {
    ASSERT_TRUE(made->starts_with(stem));
    EXPECT_TRUE(is_own_suffix(std::u16string_view(*made).substr(stem.size())));
  }
  ASSERT_TRUE(a.write("a", 1));
  a.close();
  b.close();
  EXPECT_EQ(names(dir), (std::set<std::u16string>{fs::path(first).filename().u16string(),
                                                  fs::path(second).filename().u16string()}));
  // This run's own files: its process runs.
  EXPECT_FALSE(is_dead_runs_file(first));
}

TEST(OwnFiles, OnlyTheFileItselfCarriesItsProof) {
  TempDir dir;
  std::u16string made;
  create_own_file(full(dir / u"x_par"), made).close();
  // A copy put back under the name is another file.
  const fs::path path(made);
  fs::copy_file(path, dir.path() / "copy");
  fs::remove(path);
  fs::rename(dir.path() / "copy", path);
  EXPECT_FALSE(is_dead_runs_file(made));
  // Files that only carry such names, of no process that runs: the proof
  // is no file's, or missing.
  for (const char16_t* name : {u"x_par.ffffffff-0a1b2c3d-4e5f6789.tmp", u"x_par.ffffffff-0a1b2c3d.tmp"}) {
    platform::File file;
    ASSERT_TRUE(file.open(full(dir / name), platform::OpenMode::create_new));
    file.close();
    EXPECT_FALSE(is_dead_runs_file(full(dir / name)));
  }
}

TEST(OwnFiles, SuffixForm) {
  const struct {
    const char16_t* rest;
    bool own;
  } cases[] = {
      {u".1-0a1b2c3d-4e5f6789.tmp", true},
      {u".ffffffff-00000000-00000000.tmp", true},
      {u".tmp", false},
      {u".1-0a1b2c3d.tmp", false},                 // a scratch file's: no proof
      {u".1-0a1b2c3d.new", false},
      {u".1-0a1b2c3d-4e5f678.tmp", false},
      {u".1-0a1b2c3d-4e5f67890.tmp", false},
      {u".1-0A1B2C3D-4e5f6789.tmp", false},
      {u".123456789-0a1b2c3d-4e5f6789.tmp", false},
      {u".-0a1b2c3d-4e5f6789.tmp", false},
      {u".x.1-0a1b2c3d-4e5f6789.tmp", false},
      {u"1-0a1b2c3d-4e5f6789.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_suffix(c.rest), c.own) << fs::path(c.rest).string();
}

TEST(OwnFiles, AScratchFileGoesWhenClosed) {
  TempDir dir;
  std::u16string name;
  platform::File scratch = create_own_scratch(full(dir / u"set_rcv"), name);
  ASSERT_TRUE(scratch.is_open());
  ASSERT_TRUE(scratch.write("abc", 3));
  // Unnamed where the system allows, else under a name of this run.
  EXPECT_TRUE(name.empty() || (name.starts_with(full(dir / u"set_rcv.")) && name.ends_with(u".tmp")));
  scratch.close();
  EXPECT_TRUE(names(dir).empty());
}

}  // namespace
