// What the verification cache reads of files: identities by handle and by
// path, its clock, the private open of its record file and deleting a file
// only while nobody holds it.
#include <filesystem>

#include "temp_folder.h"

using platform::File;
using platform::FileIdentity;
using platform::OpenMode;

namespace {

using IdentityTest = TempFolder;

constexpr uint64_t kSecond = 10000000;

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.volume_serial == b.volume_serial && a.index_high == b.index_high &&
         a.index_low == b.index_low;
}

TEST_F(IdentityTest, PathAndHandleAgreeForFilesAndFolders) {
  write_file(u"a.bin", "12345");
  File file;
  ASSERT_TRUE(file.open(path(u"a.bin"), OpenMode::read));
  FileIdentity by_handle;
  FileIdentity by_path;
  ASSERT_TRUE(platform::file_identity(file, by_handle));
  ASSERT_TRUE(platform::path_identity(path(u"a.bin"), by_path));
  EXPECT_TRUE(same_file(by_handle, by_path));
  EXPECT_EQ(by_path.size, 5);
  EXPECT_EQ(by_path.creation_time, by_handle.creation_time);
  EXPECT_EQ(by_path.last_write_time, by_handle.last_write_time);

  // A folder has an identity too (the cache keys on the base directory's).
  FileIdentity folder;
  ASSERT_TRUE(platform::make_directory(path(u"sub")));
  ASSERT_TRUE(platform::path_identity(path(u"sub"), folder));
  EXPECT_FALSE(same_file(folder, by_path));
  EXPECT_EQ(folder.size, 0);
  EXPECT_FALSE(platform::path_identity(path(u"missing"), folder));
}

TEST_F(IdentityTest, LastWriteTimeCanBeSetBackButNotTheChangeTime) {
  write_file(u"old.bin", "x");
  const uint64_t now = platform::system_time();
  const uint64_t past = now - 13 * 3600 * kSecond;
  ASSERT_TRUE(platform::set_last_write_time(path(u"old.bin"), past));
  FileIdentity id;
  ASSERT_TRUE(platform::path_identity(path(u"old.bin"), id));
  EXPECT_EQ(platform::unix_time32(id.last_write_time), platform::unix_time32(past));
  platform::FileInfo info;
  ASSERT_TRUE(platform::file_info(path(u"old.bin"), info));
  EXPECT_EQ(info.last_write, id.last_write_time);
  // The change time cannot be put back: setting the last-write time is a change.
  if (!platform::kWindows) {
    EXPECT_GE(id.change_time, now - kSecond);
  }
  EXPECT_FALSE(platform::set_last_write_time(path(u"missing"), past));
}

TEST(UnixTime, CountsSecondsSince1970InThirtyTwoBits) {
  constexpr uint64_t k1970 = 116444736000000000;
  EXPECT_EQ(platform::unix_time32(k1970), 0u);
  EXPECT_EQ(platform::unix_time32(k1970 + kSecond - 1), 0u);
  EXPECT_EQ(platform::unix_time32(k1970 + 86400 * kSecond), 86400u);
  // 2106-02-07 06:28:16 UTC wraps to 0, as the low 32 bits do.
  EXPECT_EQ(platform::unix_time32(k1970 + (uint64_t{1} << 32) * kSecond), 0u);
}

TEST_F(IdentityTest, PrivateOpenKeepsTheFileAndRefusesLinks) {
  write_file(u"record.bin", "kept");
  File file;
  ASSERT_TRUE(file.open(path(u"record.bin"), OpenMode::open_private));
  int64_t size = 0;
  ASSERT_TRUE(file.size(size));
  EXPECT_EQ(size, 4);
  file.close();

  ASSERT_TRUE(file.open(path(u"new.bin"), OpenMode::open_private));
  ASSERT_TRUE(file.write("n", 1));
  file.close();
  EXPECT_EQ(read_file(u"new.bin"), "n");
#ifndef _WIN32
  const auto perms = std::filesystem::status(std::filesystem::path(path(u"new.bin"))).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A link planted where the record file goes is never written through.
  write_file(u"victim", "precious");
  std::filesystem::create_symlink(std::filesystem::path(path(u"victim")),
                                  std::filesystem::path(path(u"link.bin")));
  EXPECT_FALSE(file.open(path(u"link.bin"), OpenMode::open_private));
  EXPECT_EQ(read_file(u"victim"), "precious");
#endif
}

TEST_F(IdentityTest, DeletesOnlyFilesNobodyHolds) {
  write_file(u"held.bin", "h");
  write_file(u"free.bin", "f");
  File holder;
  ASSERT_TRUE(holder.open(path(u"held.bin"), OpenMode::open_private));
  ASSERT_TRUE(holder.try_lock());
  EXPECT_FALSE(platform::delete_unlocked_file(path(u"held.bin")));
  EXPECT_TRUE(exists(u"held.bin"));
  EXPECT_TRUE(platform::delete_unlocked_file(path(u"free.bin")));
  EXPECT_FALSE(exists(u"free.bin"));
  holder.close();
  EXPECT_TRUE(platform::delete_unlocked_file(path(u"held.bin")));
  EXPECT_FALSE(exists(u"held.bin"));
#ifndef _WIN32
  // A link goes; what it leads to stays.
  write_file(u"target", "t");
  std::filesystem::create_symlink(std::filesystem::path(path(u"target")),
                                  std::filesystem::path(path(u"link")));
  EXPECT_TRUE(platform::delete_unlocked_file(path(u"link")));
  EXPECT_EQ(read_file(u"target"), "t");
#endif
}

}  // namespace
