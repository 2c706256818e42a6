// Folder listings, file information, renames, replacements and the trash.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "temp_folder.h"

using platform::DirEntry;

namespace {

using FolderTest = TempFolder;

// Collects only the names so that listings compare as sets whatever order the platform returns
// entries in; duplicate names would collapse into one.
std::set<std::u16string> names_of(const std::vector<DirEntry>& entries) {
  std::set<std::u16string> names;
  for (const DirEntry& entry : entries) names.insert(entry.name);
  return names;
}

TEST_F(FolderTest, ListingMatchesWildcardsIgnoringCase) {
  write_file(u"Alpha.TXT", "12345");
  write_file(u"beta.txt", "1");
  write_file(u"b.txt", "");
  write_file(u"gamma.dat", "123");
  write_file(u"readme", "12");
  ASSERT_TRUE(platform::make_directory(path(u"Sub")));

  struct Case {
    std::u16string pattern;
    std::set<std::u16string> names;
  };
  const Case cases[] = {
      {u"*", {u"Alpha.TXT", u"beta.txt", u"b.txt", u"gamma.dat", u"readme", u"Sub"}},
      {u"*.*", {u"Alpha.TXT", u"beta.txt", u"b.txt", u"gamma.dat", u"readme", u"Sub"}},
      {u"*.txt", {u"Alpha.TXT", u"beta.txt", u"b.txt"}},
      {u"?.TXT", {u"b.txt"}},
      {u"B*", {u"beta.txt", u"b.txt"}},
      {u"????.txt", {u"beta.txt"}},
      {u"*a.*", {u"Alpha.TXT", u"beta.txt", u"gamma.dat"}},
      {u"README", {u"readme"}},
      {u"sub", {u"Sub"}},
      {u"nothing*", {}},
  };
  for (const Case& c : cases) {
    std::vector<DirEntry> entries;
    ASSERT_TRUE(platform::list_directory(root_text_, c.pattern, entries));
    // The failure message narrows each UTF-16 unit to a char, which prints readably only because
    // every pattern in the table is ASCII.
    EXPECT_EQ(names_of(entries), c.names) << std::string(c.pattern.begin(), c.pattern.end());
  }

  // With a trailing separator the folder lists the same; sizes and kinds come along.
  std::vector<DirEntry> entries;
  ASSERT_TRUE(platform::list_directory(root_text_ + platform::kSeparator, u"*", entries));
  // Five files plus the Sub folder make six entries, so the trailing separator neither drops nor
  // duplicates any, and no "." or ".." entries appear.
  ASSERT_EQ(entries.size(), 6u);
  for (const DirEntry& entry : entries) {
    EXPECT_EQ(entry.is_directory, entry.name == u"Sub");
    EXPECT_FALSE(entry.is_link);
    if (entry.name == u"Alpha.TXT") {
      // Sizes are the byte counts written above: five for Alpha.TXT and three for gamma.dat, while
      // a folder reports zero.
      EXPECT_EQ(entry.size, 5);
    }
    if (entry.name == u"gamma.dat") {
      EXPECT_EQ(entry.size, 3);
    }
    if (entry.name == u"Sub") {
      EXPECT_EQ(entry.size, 0);
    }
  }
}

TEST_F(FolderTest, ListingOfAMissingFolderFails) {
  // The vector starts with one stale entry, so the later successful listing of an empty folder
  // shows that list_directory replaces the contents rather than appending to them.
  std::vector<DirEntry> entries{DirEntry{}};
  EXPECT_FALSE(platform::list_directory(path(u"missing"), u"*", entries));
  // A failed listing leaves a nonzero code for last_error.
  EXPECT_NE(platform::last_error(), 0);
  ASSERT_TRUE(platform::make_directory(path(u"empty")));
  EXPECT_TRUE(platform::list_directory(path(u"empty"), u"*", entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(FolderTest, FileInfoAndReadOnly) {
  write_file(u"f", "1234");
  ASSERT_TRUE(platform::make_directory(path(u"d")));
  platform::FileInfo info;
  ASSERT_TRUE(platform::file_info(path(u"f"), info));
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.read_only);
  EXPECT_FALSE(info.system);
  EXPECT_EQ(info.size, 4);
  const uint64_t now = platform::system_time();
  // Times count 10,000,000 per second, so the write time may sit up to 2 seconds ahead of now
  // (20000000) and up to 600 seconds behind it, which leaves room for a coarse clock and a slow
  // run.
  EXPECT_LE(info.last_write, now + 20000000);
  EXPECT_GE(info.last_write + 600 * uint64_t{10000000}, now);

  ASSERT_TRUE(platform::set_read_only(path(u"f"), true));
  ASSERT_TRUE(platform::file_info(path(u"f"), info));
  EXPECT_TRUE(info.read_only);
  ASSERT_TRUE(platform::set_read_only(path(u"f"), false));
  ASSERT_TRUE(platform::file_info(path(u"f"), info));
  EXPECT_FALSE(info.read_only);
  platform::File file;
  // With read-only cleared again, opening for writing must succeed, which shows the flag was
  // really removed on disk and not only in the reported info.
  EXPECT_TRUE(file.open(path(u"f"), platform::OpenMode::read_write));

  ASSERT_TRUE(platform::file_info(path(u"d"), info));
  EXPECT_TRUE(info.is_directory);
  EXPECT_EQ(info.size, 0);
  EXPECT_FALSE(platform::file_info(path(u"missing"), info));
}

TEST_F(FolderTest, ErrorTextNamesTheProblemOnItsOwnLine) {
  platform::FileInfo info;
  ASSERT_FALSE(platform::file_info(path(u"missing"), info));
  const int code = platform::last_error();
  ASSERT_NE(code, 0);
  // Both the UTF-8 and the other text form must hold more than the bare line end and finish with
  // '\n', so a caller can print the text as a whole line.
  for (const bool utf8 : {true, false}) {
    const std::string text = platform::error_text(code, utf8);
    ASSERT_GT(text.size(), 1u);
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST_F(FolderTest, MakeAndRemoveFolders) {
  ASSERT_TRUE(platform::make_directory(path(u"d")));
  // Making a folder that already exists fails instead of succeeding quietly.
  EXPECT_FALSE(platform::make_directory(path(u"d")));
  write_file(u"d/x", "");
  EXPECT_FALSE(platform::remove_directory(path(u"d")));  // not empty
  ASSERT_TRUE(platform::delete_file(path(u"d/x")));
  // A second delete of the same file fails, so delete_file reports a missing file as an error.
  EXPECT_FALSE(platform::delete_file(path(u"d/x")));
  ASSERT_TRUE(platform::remove_directory(path(u"d")));
  EXPECT_FALSE(exists(u"d"));
}

TEST_F(FolderTest, MoveRefusesAnExistingTarget) {
  write_file(u"from", "from");
  write_file(u"to", "to");
  // The move fails when the target exists, and both files keep their contents, so nothing is
  // overwritten or half moved.
  EXPECT_FALSE(platform::move_file(path(u"from"), path(u"to")));
  EXPECT_EQ(read_file(u"from"), "from");
  EXPECT_EQ(read_file(u"to"), "to");
  ASSERT_TRUE(platform::move_file(path(u"from"), path(u"free")));
  EXPECT_FALSE(exists(u"from"));
  EXPECT_EQ(read_file(u"free"), "from");
  // Folders move too.
  ASSERT_TRUE(platform::make_directory(path(u"dir")));
  ASSERT_TRUE(platform::move_file(path(u"dir"), path(u"dir2")));
  EXPECT_TRUE(exists(u"dir2"));
}

TEST_F(FolderTest, ErrorKindsThatCallersActOn) {
  write_file(u"from", "from");
  write_file(u"to", "to");
  EXPECT_FALSE(platform::move_file(path(u"from"), path(u"to")));
  // error_kind turns the raw code from last_error into the kinds callers branch on: an occupied
  // target gives exists, and a missing parent folder of the target gives not_found.
  EXPECT_EQ(platform::error_kind(platform::last_error()), platform::ErrorKind::exists);
  EXPECT_FALSE(platform::move_file(path(u"from"), path(u"missing/to")));
  EXPECT_EQ(platform::error_kind(platform::last_error()), platform::ErrorKind::not_found);
  platform::FileInfo info;
  // entry_info reports a missing path with the same kind.
  EXPECT_FALSE(platform::entry_info(path(u"missing"), info));
  EXPECT_EQ(platform::error_kind(platform::last_error()), platform::ErrorKind::not_found);
}

TEST_F(FolderTest, FlushingAFileAndItsFolder) {
  write_file(u"f", "data");
  EXPECT_TRUE(platform::flush_file(path(u"f")));
  EXPECT_TRUE(platform::flush_folder_of(path(u"f")));
  // flush_file on a missing path fails rather than reporting success.
  EXPECT_FALSE(platform::flush_file(path(u"missing")));
}

TEST_F(FolderTest, ReplaceWithoutBackup) {
  write_file(u"target", "old");
  write_file(u"target_par.tmp", "new");
  // An empty backup name means no backup is kept; the replacement takes the target's name and its
  // temporary name disappears.
  ASSERT_TRUE(platform::replace_file(path(u"target"), path(u"target_par.tmp"), u""));
  EXPECT_EQ(read_file(u"target"), "new");
  EXPECT_FALSE(exists(u"target_par.tmp"));
}

TEST_F(FolderTest, ReplaceKeepsTheOldFileUnderTheBackupName) {
  write_file(u"target", "old");
  write_file(u"target_par.tmp", "new");
  ASSERT_TRUE(platform::replace_file(path(u"target"), path(u"target_par.tmp"), path(u"target.1")));
  EXPECT_EQ(read_file(u"target"), "new");
  EXPECT_EQ(read_file(u"target.1"), "old");
  EXPECT_FALSE(exists(u"target_par.tmp"));
}

TEST_F(FolderTest, ReplaceFailsWithoutAReplacementAndKeepsTheTarget) {
  write_file(u"target", "old");
  // Without a replacement file the call fails before touching anything: the target keeps its old
  // content and no backup is made.
  EXPECT_FALSE(platform::replace_file(path(u"target"), path(u"missing"), path(u"target.1")));
  EXPECT_EQ(read_file(u"target"), "old");
  EXPECT_FALSE(exists(u"target.1"));
}

#ifndef _WIN32
TEST_F(FolderTest, NamesThatAreNotUtf8AreSkippedAndReported) {
  // The name holds a byte that is not valid UTF-8, so it is created through std::filesystem with
  // narrow bytes, since write_file takes UTF-16 names.
  const std::string bad = "bad\xFF.txt";
  std::ofstream(root_ / bad) << "x";
  write_file(u"good.txt", "y");
  std::vector<DirEntry> entries;
  std::vector<std::string> skipped;
  // Such a name cannot become UTF-16, so it stays out of entries and comes back as raw bytes in
  // skipped, but only when the pattern would take it.
  ASSERT_TRUE(platform::list_directory(root_text_, u"*.txt", entries, &skipped));
  EXPECT_EQ(names_of(entries), std::set<std::u16string>{u"good.txt"});
  EXPECT_EQ(skipped, std::vector<std::string>{bad});
  // A name the pattern would not take is not reported.
  ASSERT_TRUE(platform::list_directory(root_text_, u"*.dat", entries, &skipped));
  // skipped is reused from the first call, so its being empty here also shows that each listing
  // clears it first.
  EXPECT_TRUE(skipped.empty());
}

TEST_F(FolderTest, LinksReportTheirTargetAndDanglingOnesAreLeftOut) {
  write_file(u"file", "12345");
  ASSERT_TRUE(platform::make_directory(path(u"dir")));
  std::filesystem::create_symlink(root_ / "file", root_ / "file_link");
  std::filesystem::create_directory_symlink(root_ / "dir", root_ / "dir_link");
  std::filesystem::create_symlink(root_ / "nowhere", root_ / "dangling");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(platform::list_directory(root_text_, u"*", entries));
  // The dangling link is left out of the listing, while both working links are in.
  EXPECT_EQ(names_of(entries),
            (std::set<std::u16string>{u"file", u"dir", u"file_link", u"dir_link"}));
  for (const DirEntry& entry : entries) {
    // Links report is_link, yet is_directory and size come from what they point at: dir_link
    // counts as a folder and file_link has the target's five bytes.
    EXPECT_EQ(entry.is_link, entry.name.ends_with(u"_link"));
    EXPECT_EQ(entry.is_directory, entry.name.starts_with(u"dir"));
    if (entry.name == u"file_link") {
      EXPECT_EQ(entry.size, 5);
    }
  }
  platform::FileInfo info;
  // file_info follows the link as well, reporting both that it is a link and that its target is a
  // folder.
  ASSERT_TRUE(platform::file_info(path(u"dir_link"), info));
  EXPECT_TRUE(info.is_link);
  EXPECT_TRUE(info.is_directory);
}

TEST_F(FolderTest, EntryInfoReportsALinkItself) {
  ASSERT_TRUE(platform::make_directory(path(u"dir")));
  std::filesystem::create_directory_symlink(root_ / "dir", root_ / "dir_link");
  std::filesystem::create_symlink(root_ / "nowhere", root_ / "dangling");
  for (const char16_t* name : {u"dir_link", u"dangling"}) {
    platform::FileInfo info;
    // Unlike the listing and file_info, entry_info describes the link itself: a link to a folder
    // is not a folder, and a dangling link is still found.
    ASSERT_TRUE(platform::entry_info(path(name), info));
    EXPECT_TRUE(info.is_link);
    EXPECT_FALSE(info.is_directory);
    EXPECT_FALSE(info.read_only);
  }
  platform::FileInfo info;
  ASSERT_TRUE(platform::entry_info(path(u"dir"), info));
  EXPECT_TRUE(info.is_directory);
  EXPECT_FALSE(info.is_link);
}

TEST_F(FolderTest, ReplacementTakesThePermissionsOfTheFileItReplaces) {
  namespace fs = std::filesystem;
  write_file(u"target", "old");
  write_file(u"target_par.tmp", "new");
  // The target gets 0600 and the replacement 0777; after the swap the file under the target's name
  // must still show 0600.
  fs::permissions(root_ / "target", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(root_ / "target_par.tmp", fs::perms::all);
  ASSERT_TRUE(platform::replace_file(path(u"target"), path(u"target_par.tmp"), u""));
  EXPECT_EQ(fs::status(root_ / "target").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FolderTest, ReplaceNeverOverwritesATakenBackupName) {
  write_file(u"target", "old");
  write_file(u"target_par.tmp", "new");
  write_file(u"target.1", "earlier");
  // An existing file under the backup name makes the whole replace fail, leaving all three files
  // as they were.
  EXPECT_FALSE(platform::replace_file(path(u"target"), path(u"target_par.tmp"), path(u"target.1")));
  EXPECT_EQ(read_file(u"target"), "old");
  EXPECT_EQ(read_file(u"target_par.tmp"), "new");
  EXPECT_EQ(read_file(u"target.1"), "earlier");
}

TEST_F(FolderTest, TrashKeepsEveryFileUnderAFreeNameWithItsOrigin) {
  const std::string data_home = (root_ / "data").string();
  // Pointing XDG_DATA_HOME into the temporary folder sends the trash to data/Trash there.
  ASSERT_EQ(setenv("XDG_DATA_HOME", data_home.c_str(), 1), 0);
  ASSERT_TRUE(platform::make_directory(path(u"work")));
  // The same name is trashed twice: the first copy keeps the name and the second gets ".2"
  // appended.
  for (const char* content : {"first", "second"}) {
    write_file(u"work/a b%.txt", content);
    ASSERT_TRUE(platform::send_to_trash(path(u"work/a b%.txt")));
    EXPECT_FALSE(exists(u"work/a b%.txt"));
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(read_file(u"data/Trash/files/a b%.txt"), "first");
  EXPECT_EQ(read_file(u"data/Trash/files/a b%.txt.2"), "second");
  // Each trashed file has a matching .trashinfo file under info/, named after its name in files/.
  const std::string info = read_file(u"data/Trash/info/a b%.txt.2.trashinfo");
  // The origin path is percent-encoded: the space becomes %20 and the percent sign becomes %25.
  const std::string origin = (root_ / "work").string() + "/a%20b%25.txt";
  // rfind at position 0 tests that the text starts with the header, the Path line and the
  // DeletionDate key.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + origin + "\nDeletionDate=", 0), 0u) << info;
  // 13 is the length of "DeletionDate=", 19 is the length of the date, and 1 is the final line
  // end, so nothing may follow the date line.
  EXPECT_EQ(info.size(), info.find("DeletionDate=") + 13 + 19 + 1) << info;  // YYYY-MM-DDThh:mm:ss
  EXPECT_FALSE(platform::send_to_trash(path(u"work/missing")));
}
#endif

}  // namespace
