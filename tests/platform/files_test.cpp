// Positioned file access, sizes, open modes, temporary files and locks.
#include <cstring>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "temp_folder.h"

using platform::File;
using platform::OpenMode;

namespace {

using FileTest = TempFolder;

// A read that stops short shows up as a shorter string. EXPECT rather than ASSERT lets a failed
// seek or read still return to the caller.
std::string read_at(File& file, int64_t offset, size_t count) {
  std::string data(count, '\0');
  size_t got = 0;
  EXPECT_TRUE(file.seek(offset));
  EXPECT_TRUE(file.read(data.data(), count, got));
  data.resize(got);
  return data;
}

TEST_F(FileTest, ReadsAndWritesPastFourGibibytes) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  // Five bytes before the end, so "hello" ends exactly at 5 GiB and the size stays unchanged.
  const int64_t near_end = 5 * kGiB - 5;
  File file;
  ASSERT_TRUE(file.open(path(u"big.bin"), OpenMode::create_always));
  ASSERT_TRUE(file.set_size(5 * kGiB));
  ASSERT_TRUE(file.seek(near_end));
  ASSERT_TRUE(file.write("hello", 5));
  // Just above 4 GiB, where a 32-bit offset would wrap to the start.
  ASSERT_TRUE(file.seek(4 * kGiB + 1));
  ASSERT_TRUE(file.write("xy", 2));
  ASSERT_TRUE(file.seek(0));
  ASSERT_TRUE(file.write("start", 5));

  int64_t size = 0;
  ASSERT_TRUE(file.size(size));
  EXPECT_EQ(size, 5 * kGiB);
  EXPECT_EQ(read_at(file, near_end, 5), "hello");
  // Bytes 0 and 3 read as zero: the grown region was zero-filled, and "xy" landed at 4 GiB + 1
  // itself.
  EXPECT_EQ(read_at(file, 4 * kGiB, 4), std::string("\0xy\0", 4));
  EXPECT_EQ(read_at(file, 0, 5), "start");
  // After reading "start" from offset 0 the position is 5, so tell reflects the last read.
  int64_t position = 0;
  ASSERT_TRUE(file.tell(position));
  EXPECT_EQ(position, 5);
}

TEST_F(FileTest, ReadStopsShortOnlyAtTheEnd) {
  write_file(u"ten.bin", "0123456789");
  File file;
  ASSERT_TRUE(file.open(path(u"ten.bin"), OpenMode::read));
  // A read over the end returns what is there. A read at or past the end returns nothing, yet
  // still succeeds, since read_at expects true.
  EXPECT_EQ(read_at(file, 6, 10), "6789");
  EXPECT_EQ(read_at(file, 10, 4), "");
  EXPECT_EQ(read_at(file, 1000, 4), "");
  EXPECT_EQ(read_at(file, 0, 10), "0123456789");
  EXPECT_FALSE(file.seek(-1));
}

TEST_F(FileTest, SetSizeTruncatesAndGrowsWithZerosKeepingThePosition) {
  File file;
  ASSERT_TRUE(file.open(path(u"f.bin"), OpenMode::create_always));
  ASSERT_TRUE(file.write("abcdef", 6));
  ASSERT_TRUE(file.set_size(3));
  int64_t size = 0;
  int64_t position = 0;
  ASSERT_TRUE(file.size(size));
  ASSERT_TRUE(file.tell(position));
  EXPECT_EQ(size, 3);
  // Shrinking the file leaves the position at 6, beyond the new end.
  EXPECT_EQ(position, 6);
  ASSERT_TRUE(file.set_size(8));
  ASSERT_TRUE(file.size(size));
  EXPECT_EQ(size, 8);
  // Asking for 100 bytes returns the whole 8: the three kept bytes and five zeros from growing.
  EXPECT_EQ(read_at(file, 0, 100), std::string("abc\0\0\0\0\0", 8));
}

TEST_F(FileTest, OpenModesTreatExistingFilesAsDocumented) {
  write_file(u"old.bin", "old");
  File file;
  // create_new on an existing file fails, sets the last error, leaves the File closed and leaves
  // the content untouched.
  EXPECT_FALSE(file.open(path(u"old.bin"), OpenMode::create_new));
  EXPECT_NE(platform::last_error(), 0);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(read_file(u"old.bin"), "old");

  ASSERT_TRUE(file.open(path(u"old.bin"), OpenMode::open_always));
  EXPECT_EQ(read_at(file, 0, 10), "old");
  file.close();
  // read_write opens without truncating; writing at offset 3 extends "old" to "older".
  ASSERT_TRUE(file.open(path(u"old.bin"), OpenMode::read_write));
  ASSERT_TRUE(file.seek(3));
  ASSERT_TRUE(file.write("er", 2));
  file.close();
  EXPECT_EQ(read_file(u"old.bin"), "older");
  // create_always truncates an existing file to empty.
  ASSERT_TRUE(file.open(path(u"old.bin"), OpenMode::create_always));
  file.close();
  EXPECT_EQ(read_file(u"old.bin"), "");

  // Modes that only open fail on a missing file, while create_new and open_always create it.
  EXPECT_FALSE(file.open(path(u"missing.bin"), OpenMode::read));
  EXPECT_FALSE(file.open(path(u"missing.bin"), OpenMode::read_write));
  ASSERT_TRUE(file.open(path(u"new.bin"), OpenMode::create_new));
  ASSERT_TRUE(file.open(path(u"new2.bin"), OpenMode::open_always));
  EXPECT_TRUE(exists(u"new.bin"));
  EXPECT_TRUE(exists(u"new2.bin"));
}

TEST_F(FileTest, OnlyRegularFilesOpen) {
  ASSERT_TRUE(platform::make_directory(path(u"folder")));
  File file;
  EXPECT_FALSE(file.open(path(u"folder"), OpenMode::read));
  EXPECT_FALSE(file.open(path(u"folder"), OpenMode::read_write));
}

#ifndef _WIN32
// A named pipe or a device is refused before it is opened: opening it could
// block or let a waiting writer through. inotify tells whether an open
// reached the pipe at all.
TEST_F(FileTest, PipesAndDevicesAreNeverOpened) {
  const std::string fifo = std::filesystem::path(path(u"pipe")).string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Non-blocking, so reading the watch with no events fails at once instead of waiting.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  const auto opens_seen = [watch] {
    alignas(inotify_event) char events[4096];
    return read(watch, events, sizeof events) > 0;
  };

  File file;
  for (OpenMode mode : {OpenMode::read, OpenMode::read_write, OpenMode::open_always,
                        OpenMode::create_always}) {
    EXPECT_FALSE(file.open(path(u"pipe"), mode));
  }
  // No open event on the pipe shows every mode refused it before any open call reached it.
  EXPECT_FALSE(opens_seen());
  // The watch does see an open that happens.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(opens_seen());
  ::close(watch);

  EXPECT_FALSE(file.open(u"/dev/null", OpenMode::read));
  platform::FileInfo info;
  // file_info still describes special files: flagged special, not a folder, size 0.
  for (std::u16string_view special : {std::u16string(path(u"pipe")), std::u16string(u"/dev/null")}) {
    ASSERT_TRUE(platform::file_info(special, info));
    EXPECT_TRUE(info.is_special);
    EXPECT_FALSE(info.is_directory);
    EXPECT_EQ(info.size, 0);
  }
  write_file(u"plain", "x");
  ASSERT_TRUE(platform::file_info(path(u"plain"), info));
  EXPECT_FALSE(info.is_special);
}
#endif

TEST_F(FileTest, PathWithEmbeddedNulIsRefusedNotCut) {
  write_file(u"a", "a");
  std::u16string cut = path(u"a");
  // Cut at the nul, the path would name the existing file a; both calls must fail and a must
  // survive.
  cut += u'\0';
  cut += u"b";
  File file;
  EXPECT_FALSE(file.open(cut, OpenMode::read));
  EXPECT_FALSE(platform::delete_file(cut));
  EXPECT_TRUE(exists(u"a"));
}

TEST_F(FileTest, MovedFileKeepsItsHandle) {
  File first;
  ASSERT_TRUE(first.open(path(u"m.bin"), OpenMode::create_always));
  ASSERT_TRUE(first.write("abc", 3));
  File second(std::move(first));
  // The moved-from File is closed, and the handle passes on twice, keeping data written through
  // the first.
  EXPECT_FALSE(first.is_open());
  ASSERT_TRUE(second.is_open());
  File third;
  third = std::move(second);
  EXPECT_EQ(read_at(third, 0, 3), "abc");
}

TEST_F(FileTest, TemporaryFileVanishes) {
  File file;
  ASSERT_TRUE(file.open(path(u"scratch_rcv.tmp"), OpenMode::temporary));
  ASSERT_TRUE(file.write("data", 4));
  EXPECT_EQ(read_at(file, 0, 4), "data");
  // On Windows the name may stay while the file is open; elsewhere it is gone at once. After
  // close, nothing is left in the folder.
  if (!platform::kWindows) {
    EXPECT_FALSE(exists(u"scratch_rcv.tmp"));  // unlinked at once
  }
  file.close();
  EXPECT_FALSE(exists(u"scratch_rcv.tmp"));
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST_F(FileTest, TryLockKeepsASecondHolderOut) {
  File holder;
  ASSERT_TRUE(holder.open(path(u"record.bin"), OpenMode::open_always));
  ASSERT_TRUE(holder.try_lock());
  File second;
  ASSERT_TRUE(second.open(path(u"record.bin"), OpenMode::read));
  // A second handle on the same file cannot take the lock while the holder has it, and takes it
  // once the holder closes.
  EXPECT_FALSE(second.try_lock());
  // The lock does not get in the way of reading through another handle.
  ASSERT_TRUE(holder.write("x", 1));
  EXPECT_EQ(read_at(second, 0, 1), "x");
  holder.close();
  EXPECT_TRUE(second.try_lock());
}

// What the writer's lock on a recovery set relies on: a new file moved over
// an old one while open takes its lock along to the old one's name.
TEST_F(FileTest, ANewFileMovedIntoPlaceKeepsItsLock) {
  write_file(u"set.pa3", "old");
  File held;   // the old file, held only for its lock, as long as the new one is written
  ASSERT_TRUE(held.open(path(u"set.pa3"), OpenMode::hold));
  ASSERT_TRUE(held.try_lock());
  File made;
  ASSERT_TRUE(made.open(path(u"set.pa3.tmp"), OpenMode::create_movable));
  // made holds the lock on the new content while it is written; held keeps the old file locked
  // until just before the move.
  ASSERT_TRUE(made.lock());
  ASSERT_TRUE(made.write("new", 3));
  File other;
  // A second create_movable on the name made is writing fails.
  EXPECT_FALSE(other.open(path(u"set.pa3.tmp"), OpenMode::create_movable));
  held.close();
  ASSERT_TRUE(platform::move_file_over(path(u"set.pa3.tmp"), path(u"set.pa3")));
  EXPECT_EQ(read_file(u"set.pa3"), "new");
  EXPECT_FALSE(exists(u"set.pa3.tmp"));
  // The lock now found under the old name is made's; in_use is its error kind, and it frees only
  // when made closes.
  ASSERT_TRUE(other.open(path(u"set.pa3"), OpenMode::hold));
  EXPECT_FALSE(other.try_lock());
  EXPECT_EQ(platform::error_kind(platform::last_error()), platform::ErrorKind::in_use);
  made.close();
  EXPECT_TRUE(other.try_lock());

  // A folder is not replaced.
  ASSERT_TRUE(platform::make_directory(path(u"folder")));
  write_file(u"file", "f");
  // Moving over a folder fails and leaves the source file as it was.
  EXPECT_FALSE(platform::move_file_over(path(u"file"), path(u"folder")));
  EXPECT_EQ(read_file(u"file"), "f");
}

#ifdef _WIN32
TEST_F(FileTest, WritersLetOthersReadButNotWrite) {
  File writer;
  ASSERT_TRUE(writer.open(path(u"w.bin"), OpenMode::create_always));
  File other;
  // While a writer has the file open, a second handle may read it but not write it.
  EXPECT_FALSE(other.open(path(u"w.bin"), OpenMode::read_write));
  EXPECT_TRUE(other.open(path(u"w.bin"), OpenMode::read));
}
#endif

TEST_F(FileTest, IdentityTellsFilesApart) {
  write_file(u"one", "1");
  write_file(u"two", "22");
  File a;
  File b;
  File c;
  ASSERT_TRUE(a.open(path(u"one"), OpenMode::read));
  ASSERT_TRUE(b.open(path(u"one"), OpenMode::read));
  ASSERT_TRUE(c.open(path(u"two"), OpenMode::read));
  platform::FileIdentity ia;
  platform::FileIdentity ib;
  platform::FileIdentity ic;
  ASSERT_TRUE(platform::file_identity(a, ia));
  ASSERT_TRUE(platform::file_identity(b, ib));
  ASSERT_TRUE(platform::file_identity(c, ic));
  // Two handles on one file share volume, index and write time; a different file on the same
  // volume differs in index.
  EXPECT_EQ(ia.volume_serial, ib.volume_serial);
  EXPECT_EQ(ia.index_high, ib.index_high);
  EXPECT_EQ(ia.index_low, ib.index_low);
  EXPECT_EQ(ia.last_write_time, ib.last_write_time);
  EXPECT_EQ(ia.size, 1);
  EXPECT_EQ(ic.size, 2);
  EXPECT_EQ(ia.volume_serial, ic.volume_serial);
  EXPECT_TRUE(ia.index_high != ic.index_high || ia.index_low != ic.index_low);
  // Both times are FILETIMEs of the last minutes.
  const uint64_t now = platform::system_time();
  for (const uint64_t t : {ia.creation_time, ia.last_write_time}) {
    EXPECT_LE(t, now + 20000000);
    EXPECT_GE(t + 600 * uint64_t{10000000}, now);
  }
}

}  // namespace
