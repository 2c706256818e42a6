// The names that finishing gives to backups and to incomplete files, and the
// options that ask for backups.
#include <string>

#include "repair/backup_name.h"
#include "repair/incomplete_name.h"
#include "repair/keep_old.h"
#include "repair_folder.h"

namespace {

TEST(IncompleteName, GoesBeforeAShortExtensionElseAtTheEnd) {
  const std::u16string sep(1, platform::kSeparator);
  struct Case {
    std::u16string path;
    std::u16string name;
    int number = 1;
  };
  // The default number 1 gives the plain tag, and other numbers are appended after it. The tag
  // goes before an extension of up to four characters (x.abcd), but at the end after a longer one
  // (x.abcde, notes.backup). Dots in folder names never count as an extension.
  const Case cases[] = {
      {u"photo.jpg", u"photo.incomplete.jpg"},
      {u"photo.jpg", u"photo.incomplete.2.jpg", 2},
      {u"README", u"README.incomplete.17", 17},
      {u"backup.tar.gz", u"backup.tar.incomplete.gz"},
      {u"notes.backup", u"notes.backup.incomplete"},
      {u"x.abcd", u"x.incomplete.abcd"},
      {u"x.abcde", u"x.abcde.incomplete"},
      {u"README", u"README.incomplete"},
      {u"x.", u"x.incomplete."},
      {u"dir.d" + sep + u"README", u"dir.d" + sep + u"README.incomplete"},
      {u"dir" + sep + u"a.b" + sep + u"c.txt", u"dir" + sep + u"a.b" + sep + u"c.incomplete.txt"},
  };
  for (const Case& c : cases) {
    std::u16string name;
    incomplete_name(c.path, c.number, name);
    EXPECT_EQ(name, c.name) << std::string(c.path.begin(), c.path.end());
  }
}

TEST(IncompleteName, PathsFrom1013CharactersGetTheShortTag) {
  // The stem is 1008 characters, so adding ".bin" makes a path of exactly 1012, the longest that
  // still gets the full tag.
  const std::u16string stem(1012 - 4, u'a');
  std::u16string name;
  incomplete_name(stem + u".bin", 1, name);   // 1012 characters
  EXPECT_EQ(name, stem + u".incomplete.bin");
  // One more character reaches 1013, and the tag shortens to .incomp.
  incomplete_name(stem + u"a.bin", 1, name);  // 1013
  EXPECT_EQ(name, stem + u"a.incomp.bin");
  incomplete_name(stem + u"aaaaa", 1, name);  // 1013, no extension
  EXPECT_EQ(name, stem + u"aaaaa.incomp");
}

using BackupName = RepairFolder;

TEST_F(BackupName, LowestFreeNumberUpTo99) {
  std::u16string backup;
  ASSERT_TRUE(free_backup_name(at(u"data.bin"), backup));
  EXPECT_EQ(backup, at(u"data.bin.1"));
  // Every number from 1 to 99 except 12 is taken, so the lowest free number is 12.
  for (int number = 1; number <= 99; ++number) {
    if (number != 12) write_file(backup_name(u"data.bin", number), "");
  }
  ASSERT_TRUE(free_backup_name(at(u"data.bin"), backup));
  EXPECT_EQ(backup, at(u"data.bin.12"));
  write_file(u"data.bin.12", "");
  // With 1 through 99 all taken there is no free number, and the output is cleared rather than
  // left holding the earlier name.
  EXPECT_FALSE(free_backup_name(at(u"data.bin"), backup));
  EXPECT_TRUE(backup.empty());
}

}  // namespace
