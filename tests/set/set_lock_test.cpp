// The writer's lock on a recovery set: which files of a folder it holds,
// when it refuses, and which files under temporary names it takes for a
// killed run's leftovers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/console.h"
#include "platform/platform.h"
#include "set/set_lock.h"
#include "set/test_set.h"

namespace {

class SetLock : public ::testing::Test {
 protected:
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }
  std::u16string at(std::u16string_view name) const { return dir / name; }
  void file(std::u16string_view name, std::string_view bytes) const {
    write_bytes(at(name), bytes);
  }
  // What a killed create leaves: a file that ends with a creator packet.
  void leftover(std::u16string_view name) const {
    file(name, garbage(500, 3) + TestSet({{"a", "a"}}, 4).creator());
  }
  // Another run's hold on a file.
  platform::File held(std::u16string_view name) const {
    platform::File file;
    EXPECT_TRUE(file.open(at(name), platform::OpenMode::hold));
    EXPECT_TRUE(file.try_lock());
    return file;
  }
  bool lockable(std::u16string_view name) const {
    platform::File file;
    return file.open(at(name), platform::OpenMode::hold) && file.try_lock();
  }
  std::vector<std::u16string> names() const {
    std::vector<std::u16string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      found.push_back(entry.path().filename().u16string());
    std::sort(found.begin(), found.end());
    return found;
  }

  TempDir dir;
  const std::u16string token = u"0123456789abcdef";
};

// Every file named as a file of the set is held, whichever of them the
// run names; files of other sets and other names are not.
TEST_F(SetLock, HoldsEveryFileOfTheSetAndNoOther) {
  for (std::u16string_view name : {u"set.pa3", u"set.vol0+4.pa3", u"set.vol4+8.pa3", u"setter.pa3",
                                   u"set.other.pa3", u"set.txt"})
    file(name, "x");
  for (std::u16string_view named : {u"set.pa3", u"set.vol4+8.pa3", u"set.vol9+9.pa3"}) {
    SCOPED_TRACE(std::filesystem::path(named).string());
    ConsoleCapture console;
    set_lock lock;
    ASSERT_EQ(lock_recovery_set(at(named), u"", lock), run_status::ok);
    EXPECT_EQ(console.text(), "");
    for (std::u16string_view name : {u"set.pa3", u"set.vol0+4.pa3", u"set.vol4+8.pa3"})
      EXPECT_FALSE(lockable(name)) << std::filesystem::path(name).string();
    for (std::u16string_view name : {u"setter.pa3", u"set.other.pa3", u"set.txt"})
      EXPECT_TRUE(lockable(name)) << std::filesystem::path(name).string();
    release_set_file(lock, at(u"set.pa3"));
    EXPECT_TRUE(lockable(u"set.pa3"));
    EXPECT_FALSE(lockable(u"set.vol0+4.pa3"));
  }
}

// A file of the set, or one under a temporary name of a run still at work,
// that another run holds: refused, nothing held, nothing removed.
TEST_F(SetLock, ASecondWriterIsRefused) {
  for (std::u16string_view busy : {u"set.vol0+4.pa3", u"set.pa3.fedcba9876543210.tmp"}) {
    SCOPED_TRACE(std::filesystem::path(busy).string());
    file(u"set.pa3", "x");
    leftover(busy);
    platform::File other = held(busy);
    const std::vector<std::u16string> before = names();
    ConsoleCapture console;
    set_lock lock;
    EXPECT_EQ(lock_recovery_set(at(u"set.pa3"), u"", lock), run_status::error);
    EXPECT_EQ(console.text(),
              "recovery set is in use, " + std::filesystem::path(at(busy)).string() + "\n");
    EXPECT_TRUE(lock.files.empty());
    EXPECT_TRUE(lockable(u"set.pa3"));
    EXPECT_EQ(names(), before);
    other.close();
    std::filesystem::remove(std::filesystem::path(at(busy)));
  }
}

// Under a temporary name of a file of the set, only what ends as a file
// of a set ends is a killed run's leftover; the run's own files and a
// user's files of look-alike names stay.
TEST_F(SetLock, RemovesOnlyWhatAKilledCreateLeft) {
  leftover(u"set.pa3.00000001aaaaaaaa.tmp");
  leftover(u"set.vol0+4.pa3.00000002bbbbbbbb.tmp");
  leftover(u"set.pa3.0123456789abcdef.tmp");   // this run's own
  leftover(u"other.pa3.00000003cccccccc.tmp");
  leftover(u"set.pa3.0000000Xdddddddd.tmp");
  leftover(u"set.pa3.00000004eeeeeeee");
  file(u"set.pa3.00000005ffffffff.tmp", "a user's own bytes");
  file(u"set.vol4+8.pa3.0000000600000000.tmp", "");
  ConsoleCapture console;
  set_lock lock;
  ASSERT_EQ(lock_recovery_set(at(u"set.pa3"), token, lock), run_status::ok);
  EXPECT_EQ(names(), (std::vector<std::u16string>{
                         u"other.pa3.00000003cccccccc.tmp", u"set.pa3.00000004eeeeeeee",
                         u"set.pa3.00000005ffffffff.tmp", u"set.pa3.0000000Xdddddddd.tmp",
                         u"set.pa3.0123456789abcdef.tmp", u"set.vol4+8.pa3.0000000600000000.tmp"}));
  EXPECT_EQ(console.text(), "");
}

TEST_F(SetLock, TemporaryNamesAreTheRunsOwn) {
  const std::u16string first = run_token();
  const std::u16string second = run_token();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_NE(first, second);
  EXPECT_EQ(temporary_path(at(u"set.pa3"), first), at(u"set.pa3.") + first + u".tmp");
}

// A file marked at its start is known as a set's file until it is written
// over, and a file written whole keeps ending as one.
TEST_F(SetLock, TheCreatorMarkTellsASetsFile) {
  platform::File made;
  ASSERT_TRUE(made.open(at(u"new"), platform::OpenMode::create_movable));
  EXPECT_FALSE(ends_with_creator_packet(made));
  ASSERT_TRUE(put_creator_mark(made));
  EXPECT_TRUE(ends_with_creator_packet(made));
  ASSERT_TRUE(made.write("more", 4));
  EXPECT_FALSE(ends_with_creator_packet(made));
  file(u"index", TestSet({{"a", "abc"}}, 4).index_file());
  platform::File index;
  ASSERT_TRUE(index.open(at(u"index"), platform::OpenMode::read));
  EXPECT_TRUE(ends_with_creator_packet(index));
}

}  // namespace
