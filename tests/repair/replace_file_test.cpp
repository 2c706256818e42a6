// Installing a rebuilt work file over an input file, with and without backups.
#include "repair/replace_file.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "repair/backup_name.h"
#include "repair_folder.h"

namespace {

// Fixture whose install helper puts data.bin_par.tmp in place of data.bin. The table-driven tests
// reuse one fixture and call TearDown then SetUp, so each case starts in an empty new folder.
class ReplaceFile : public RepairFolder {
 protected:
  // The input file data.bin with its old content and the rebuilt work file.
  void damaged_and_rebuilt() {
    write_file(u"data.bin", "old");
    write_file(u"data.bin_par.tmp", "rebuilt");
  }
  int install(KeepOld keep) { return replace_file(at(u"data.bin"), at(u"data.bin_par.tmp"), keep); }
};

TEST_F(ReplaceFile, BackupTakesTheLowestFreeNumber) {
  struct Case {
    int backups_present;
    KeepOld keep;
    int backup_expected;   // 0: none made
  };
  // With 99 backups present, no number is free, yet the install still returns 0 and makes no
  // backup.
  const Case cases[] = {
      {0, KeepOld::none, 0},
      {0, KeepOld::backup, 1},
      {3, KeepOld::backup, 4},
      {99, KeepOld::backup, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backups_present);
    // The framework's own TearDown after the test removes the folder of the last case.
    TearDown();
    SetUp();
    damaged_and_rebuilt();
    for (int number = 1; number <= c.backups_present; ++number) {
      write_file(backup_name(u"data.bin", number), "earlier");
    }
    ASSERT_EQ(install(c.keep), 0);
    EXPECT_EQ(read_file(u"data.bin"), "rebuilt");
    EXPECT_FALSE(present(u"data.bin_par.tmp"));
    // The check runs through 100 so a stray backup past 99 is also caught. With 3 present and a
    // backup requested, 1 to 3 must read "earlier", 4 must read "old", and 5 onward must be
    // missing.
    for (int number = 1; number <= 100; ++number) {
      const char* expected = number == c.backup_expected ? "old"
                             : number <= c.backups_present ? "earlier"
                                                           : "<missing>";
      ASSERT_EQ(read_file(backup_name(u"data.bin", number)), expected) << number;
    }
  }
}

TEST_F(ReplaceFile, RecycledBackupLeavesOnlyTheRebuiltFile) {
#ifndef _WIN32
  // Points the trash at a folder inside the test root, so the recycled backup lands under
  // home/Trash where the test can read it.
  const std::string data_home = (root_ / "home").string();
  ASSERT_EQ(setenv("XDG_DATA_HOME", data_home.c_str(), 1), 0);
#endif
  ASSERT_TRUE(platform::make_directory(at(u"work")));
  write_file(u"work/data.bin", "old");
  write_file(u"work/data.bin_par.tmp", "rebuilt");
  const int result = replace_file(at(u"work/data.bin"), at(u"work/data.bin_par.tmp"), KeepOld::recycle);
#ifndef _WIN32
  // The variable is cleared before the result is asserted, so a failing assertion cannot return
  // early and leave it set for later tests.
  unsetenv("XDG_DATA_HOME");
#endif
  ASSERT_EQ(result, 0);
  // Only the rebuilt file remains in work; the old content was renamed to data.bin.1 and then
  // recycled.
  EXPECT_EQ(names(u"work"), std::set<std::u16string>{u"data.bin"});
  EXPECT_EQ(read_file(u"work/data.bin"), "rebuilt");
#ifndef _WIN32
  // The trash holds the backup and where it came from.
  EXPECT_EQ(read_file(u"home/Trash/files/data.bin.1"), "old");
  const std::string info = read_file(u"home/Trash/info/data.bin.1.trashinfo");
  const std::string origin = (root_ / "work" / "data.bin.1").string();
  // rfind with position 0 checks that info starts with the header and the original path; the
  // deletion date that follows varies, so it is not compared.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + origin + "\nDeletionDate=", 0), 0u) << info;
#endif
}

TEST_F(ReplaceFile, ReadOnlyStaysReadOnly) {
  struct Case {
    const char* what;
    bool old_read_only;
    bool new_read_only;
    KeepOld keep;
  };
  // A read-only flag on either the old input file or the work file ends up on the installed file,
  // and a backup keeps the old file's flag.
  const Case cases[] = {
      {"read-only input file", true, false, KeepOld::none},
      {"read-only input file with backup", true, false, KeepOld::backup},
      {"read-only work file", false, true, KeepOld::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    damaged_and_rebuilt();
    if (c.old_read_only) {
      ASSERT_TRUE(platform::set_read_only(at(u"data.bin"), true));
    }
    if (c.new_read_only) {
      ASSERT_TRUE(platform::set_read_only(at(u"data.bin_par.tmp"), true));
    }
    ASSERT_EQ(install(c.keep), 0);
    EXPECT_EQ(read_file(u"data.bin"), "rebuilt");
    EXPECT_TRUE(read_only(u"data.bin"));
    if (c.keep == KeepOld::backup) {
      EXPECT_EQ(read_file(u"data.bin.1"), "old");
      EXPECT_TRUE(read_only(u"data.bin.1"));
    }
  }
}

TEST_F(ReplaceFile, AFolderAndAFileOfTheSameNameMakeWay) {
  struct Case {
    const char* what;
    bool folder_in_the_way;   // else a file stands where a folder goes
    bool folder_empty;
    KeepOld keep;
    int result;
  };
  // A full folder can be moved aside as a backup but not deleted, so that case returns 1.
  const Case cases[] = {
      {"empty folder deleted", true, true, KeepOld::none, 0},
      {"full folder kept as backup", true, false, KeepOld::backup, 0},
      {"full folder cannot be deleted", true, false, KeepOld::none, 1},
      {"file deleted", false, false, KeepOld::none, 0},
      {"file kept as backup", false, false, KeepOld::backup, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.folder_in_the_way) {
      ASSERT_TRUE(platform::make_directory(at(u"entry")));
      if (!c.folder_empty) write_file(u"entry/inside", "kept");
      write_file(u"entry_par.tmp", "rebuilt");
    } else {
      write_file(u"entry", "old");
      ASSERT_TRUE(platform::make_directory(at(u"entry_par.tmp")));
      write_file(u"entry_par.tmp/inside", "moved");
    }
    ASSERT_EQ(replace_file(at(u"entry"), at(u"entry_par.tmp"), c.keep), c.result);
    // On failure nothing has moved: the folder's contents and the work file are both still in
    // place.
    if (c.result != 0) {
      EXPECT_EQ(read_file(u"entry/inside"), "kept");
      EXPECT_EQ(read_file(u"entry_par.tmp"), "rebuilt");
      continue;
    }
    EXPECT_FALSE(present(u"entry_par.tmp"));
    // Whatever kind the work entry was, it now stands at entry: a file where a folder was in the
    // way, and a folder where a file was.
    EXPECT_EQ(is_folder(u"entry"), !c.folder_in_the_way);
    if (c.folder_in_the_way) {
      EXPECT_EQ(read_file(u"entry"), "rebuilt");
    } else {
      EXPECT_EQ(read_file(u"entry/inside"), "moved");
    }
    if (c.keep == KeepOld::none) {
      EXPECT_FALSE(present(u"entry.1"));
    } else if (c.folder_in_the_way) {
      EXPECT_EQ(read_file(u"entry.1/inside"), "kept");
    } else {
      EXPECT_EQ(read_file(u"entry.1"), "old");
    }
  }
}

TEST_F(ReplaceFile, MissingFoldersAreMade) {
  write_file(u"data.bin_par.tmp", "rebuilt");
  // Folders a, b and c do not exist before the call.
  ASSERT_EQ(replace_file(at(u"a/b/c/data.bin"), at(u"data.bin_par.tmp"), KeepOld::none), 0);
  EXPECT_EQ(read_file(u"a/b/c/data.bin"), "rebuilt");
  EXPECT_FALSE(present(u"data.bin_par.tmp"));
}

TEST_F(ReplaceFile, NothingChangesWithoutAWorkFile) {
  write_file(u"data.bin", "old");
  // Without a work file, the call returns 1, and the old file is neither replaced nor backed up.
  EXPECT_EQ(install(KeepOld::backup), 1);
  EXPECT_EQ(read_file(u"data.bin"), "old");
  EXPECT_FALSE(present(u"data.bin.1"));
}

// The old folder goes to its backup name, taking the new one inside it
// along, so the second step fails: the first one must be undone.
TEST_F(ReplaceFile, AFailedSecondStepPutsTheOldEntryBack) {
  ASSERT_TRUE(platform::make_directory(at(u"d")));
  ASSERT_TRUE(platform::make_directory(at(u"d/sub")));
  write_file(u"d/sub/inside", "data");
  EXPECT_EQ(replace_file(at(u"d"), at(u"d/sub"), KeepOld::backup), 1);
  // The old content is back at its original path, and no backup name is left behind.
  EXPECT_EQ(read_file(u"d/sub/inside"), "data");
  EXPECT_FALSE(present(u"d.1"));
}

#ifndef _WIN32
// A link in the input file's place is replaced; the file it leads to, outside
// the folder, is neither written nor moved.
TEST_F(ReplaceFile, ALinkIsReplacedAndItsTargetLeftAlone) {
  for (const KeepOld keep : {KeepOld::none, KeepOld::backup}) {
    TearDown();
    SetUp();
    ASSERT_TRUE(platform::make_directory(at(u"outside")));
    write_file(u"outside/target", "outside");
    ASSERT_TRUE(platform::set_read_only(at(u"outside/target"), true));
    ASSERT_TRUE(platform::make_directory(at(u"work")));
    // The relative target climbs out of work to the file in outside.
    std::filesystem::create_symlink("../outside/target", root_ / "work" / "data.bin");
    write_file(u"work/data.bin_par.tmp", "rebuilt");
    ASSERT_EQ(replace_file(at(u"work/data.bin"), at(u"work/data.bin_par.tmp"), keep), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "work" / "data.bin"));
    EXPECT_EQ(read_file(u"work/data.bin"), "rebuilt");
    // The new file does not inherit the read-only flag of the file the link leads to.
    EXPECT_FALSE(read_only(u"work/data.bin"));
    EXPECT_EQ(read_file(u"outside/target"), "outside");
    EXPECT_TRUE(read_only(u"outside/target"));
    // With a backup, the link itself moves to data.bin.1 and is still a link; without one, it is
    // gone.
    EXPECT_EQ(std::filesystem::is_symlink(root_ / "work" / "data.bin.1"), keep == KeepOld::backup);
  }
}
#endif

}  // namespace
