// Input gathering on real temporary trees: file lists, wildcard and folder
// searches, links, split-size resets and name collisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/input_gathering.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "plan_support.h"

namespace {

using Names = std::vector<std::u16string>;

class Gathering : public plan_test::Tree {
 protected:
  // Turns relative into an absolute path under the tree; file_name_part's result is passed as the
  // directory length. The NameIndex is rebuilt from plan.names on each call, so names already
  // gathered are known and not added again.
  run_status search(std::u16string_view relative, bool files_only = false) {
    std::u16string buffer = path(relative);
    const size_t dir_len = file_name_part(buffer);
    int64_t found = 0;
    NameIndex known(plan.names);
    return search_files(plan, known, buffer, dir_len, files_only, found);
  }
  // Writes the list into the tree as list.txt and reads it as UTF-8.
  run_status read_list(std::string_view content) {
    text_file("list.txt", content);
    NameIndex known(plan.names);
    return read_file_list(plan, known, at("list.txt").u16string(), platform::kCodePageUtf8);
  }
  static std::string utf8_of(std::u16string_view name) {
    std::string out;
    platform::utf16_to_utf8(name, out);
    return out;
  }
  // Folder searches give no fixed order, so results are sorted before comparing.
  static Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Gathering, ListWithWindowsLineEndsBlankAndRepeatedLinesGivesEachFileOnce) {
  file("a.txt", 10);
  file("sub/b.txt", 25);
  plan.split_size = 1000;
  ASSERT_EQ(read_list("a.txt\r\n\r\nsub/b.txt\r\n\na.txt\r\nsub/b.txt"), run_status::ok);
  EXPECT_EQ(names(), (Names{u"a.txt", u"sub/b.txt"}));
  EXPECT_EQ(plan.file_count, 2);
  // 10 + 25 bytes: the repeated lines add no size.
  EXPECT_EQ(plan.total_size, 35);
  // Splitting survives only when every file is at the top of the base directory, as the next test
  // shows.
  EXPECT_EQ(plan.split_size, 0u) << "a file in a subfolder turns splitting off";
}

TEST_F(Gathering, ListOfTopLevelFilesKeepsTheSplitSize) {
  file("a.txt", 10);
  file("b.txt", 1);
  plan.split_size = 1000;
  ASSERT_EQ(read_list("a.txt\nb.txt\n"), run_status::ok);
  EXPECT_EQ(plan.split_size, 1000u);
}

TEST_F(Gathering, ListNamesAFolderAsAFolderEntryWithoutItsContent) {
  file("sub/inside.txt", 100);
  plan.split_size = 1000;
  // Both "sub" and "sub/" give the single folder entry "sub/"; its content is not added and it
  // adds no size, but it still resets the split size.
  ASSERT_EQ(read_list("sub\nsub/\n"), run_status::ok);
  EXPECT_EQ(names(), (Names{u"sub/"}));
  EXPECT_EQ(plan.file_count, 1);
  EXPECT_EQ(plan.total_size, 0);
  EXPECT_EQ(plan.split_size, 0u);
}

TEST_F(Gathering, ListTakesAnAbsolutePathInsideTheBase) {
  file("sub/b.txt", 7);
  // The absolute path is stored relative to the base directory.
  ASSERT_EQ(read_list(at("sub/b.txt").string() + "\n"), run_status::ok);
  EXPECT_EQ(names(), (Names{u"sub/b.txt"}));
}

TEST_F(Gathering, ListLinesThatLeaveTheBaseAreRefused) {
  file("inner/a.txt", 1);
  // A file beside the base directory; ".." and "/" leave it, while "." and "inner/.." name the
  // base directory itself and are refused as well.
  const std::string outside = (root_.parent_path() / "elsewhere.txt").string();
  // Relative lines with "." or ".." parts are taken from the base directory.
  for (const std::string& line : {outside, std::string(".."), std::string("."), std::string("/"),
                                 std::string("inner/../.."), std::string("inner/..")}) {
    ConsoleCapture capture;
    EXPECT_EQ(read_list(line + "\n"), run_status::error) << line;
    // Each refusal prints the line as it was written, not a resolved path.
    EXPECT_EQ(capture.text(), "out of base-directory, " + line + "\n") << line;
    EXPECT_TRUE(names().empty()) << line;
  }
}

TEST_F(Gathering, ListLineWithDotOrEmptyPartsNamesItsTargetOnce) {
  file("inner/deeper/a.txt", 1);
  file("b", 1);
  // Lines resolve to "inner/", a doubled separator collapses, the repeat and the later "inner/"
  // add nothing, and "./b" becomes "b"; names keep first-seen order.
  ASSERT_EQ(read_list("inner/deeper/..\ninner//deeper/a.txt\ninner/deeper/a.txt\ninner/\n./b\n"),
            run_status::ok);
  EXPECT_EQ(names(), (Names{u"inner/", u"inner/deeper/a.txt", u"b"}));
}

// "/b" is a name in the base on Windows and the root folder's b on Linux.
TEST_F(Gathering, ListLineWithALeadingSlash) {
  file("b", 1);
  ConsoleCapture capture;
  EXPECT_EQ(read_list("/b\n"), platform::kWindows ? run_status::ok : run_status::error);
  EXPECT_EQ(capture.text(), platform::kWindows ? "" : "out of base-directory, /b\n");
}

// Linux takes a list's relative lines from the current folder, which need
// not be the base directory; Windows from the base directory.
TEST_F(Gathering, ListLinesFromTheCurrentFolder) {
  file("sub/a.txt", 1);
  file("a.txt", 2);
  // The current folder is moved into sub, away from the base directory.
  std::filesystem::current_path(at("sub"));
  ASSERT_EQ(read_list("a.txt\n"), run_status::ok);
  EXPECT_EQ(names(), (Names{platform::kWindows ? u"a.txt" : u"sub/a.txt"}));
}

TEST_F(Gathering, ListLineNamingAMissingFileEndsTheGathering) {
  file("a.txt", 1);
  ConsoleCapture capture;
  EXPECT_EQ(read_list("a.txt\nmissing.txt\n"), run_status::error);
  // Only the end of the output is checked: the missing name stops the gathering after a.txt was
  // taken.
  EXPECT_TRUE(capture.text().ends_with("input file is not found, missing.txt\n"))
      << capture.text();
}

TEST_F(Gathering, ListThatCannotBeOpenedIsReported) {
  ConsoleCapture capture;
  const std::u16string list = path(u"no-list.txt");
  NameIndex known(plan.names);
  EXPECT_EQ(read_file_list(plan, known, list, platform::kCodePageUtf8), run_status::error);
  std::string shown;
  platform::utf16_to_utf8(list, shown);
  // The message shows the list's path converted back to UTF-8.
  EXPECT_EQ(capture.text(), "cannot open file-list, " + shown + "\n");
}

TEST_F(Gathering, ListLineThatIsNotInTheCodePageIsReported) {
  ConsoleCapture capture;
  EXPECT_EQ(read_list("\xff\xfe.txt\n"), run_status::error);
  // Invalid UTF-8 is reported with this message on every platform; the test has no platform
  // branch.
  EXPECT_EQ(capture.text(), "MultiByteToWideChar, \xff\xfe.txt\n");
}

TEST_F(Gathering, ListLineEndsAtAZeroByte) {
  // The packed name table ends names at zero characters: a name holding one
  // would split into two.
  file("a.txt", 3);
  // The length 12 keeps the zero byte inside the list text, so "b.txt" after it is dropped from
  // the line.
  ASSERT_EQ(read_list(std::string("a.txt\0b.txt\n", 12)), run_status::ok);
  EXPECT_EQ(names(), (Names{u"a.txt"}));
}

TEST_F(Gathering, ListOfUtf8Names) {
  file("\xc3\xa9t\xc3\xa9.txt", 5);
  ASSERT_EQ(read_list("\xc3\xa9t\xc3\xa9.txt\n"), run_status::ok);
  // UTF-8 bytes in the list become the UTF-16 name of the file.
  EXPECT_EQ(names(), (Names{u"\u00e9t\u00e9.txt"}));
}

// Lists of random bytes drawn from what paths are made of: whatever they
// hold, the reader ends with 0 or 1 and keeps only names of the base
// directory's files and folders.
TEST_F(Gathering, RandomListsStayInsideTheBase) {
  file("a", 1);
  file("b/c", 2);
  std::mt19937 random(7);
  // The explicit length 14 keeps the embedded zero byte in the alphabet, along with line ends,
  // invalid UTF-8, a UTF-8 letter and wildcards.
  const std::string alphabet = std::string("ab/c.\r\n\0\xff\xc3\xa9*?", 14);
  for (int round = 0; round < 300; ++round) {
    // The plan is reset each round so names from an earlier list cannot hide the result of this
    // one.
    plan.names.clear();
    plan.file_count = 0;
    plan.total_size = 0;
    std::string list;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) list += alphabet[random() % alphabet.size()];
    ConsoleCapture capture;
    // Anything but cancelled is accepted, so each list may end in ok or error.
    ASSERT_NE(read_list(list), run_status::cancelled);
    for (const std::u16string& name : names()) {
      ASSERT_FALSE(name.empty());
      ASSERT_TRUE(std::filesystem::exists(at(utf8_of(name)))) << utf8_of(name);
      // Canonical paths resolve any "..", links or doubled separators, so a name that escapes the
      // base directory fails the prefix check.
      ASSERT_TRUE(std::filesystem::canonical(at(utf8_of(name))).string().starts_with(
          std::filesystem::canonical(root_).string() + "/"))
          << utf8_of(name);
    }
  }
}

class SearchTree : public Gathering {
 protected:
  // Four files of 10, 20, 30 and 40 bytes (100 in all), with two files and an empty folder below
  // sub and one empty folder at the top.
  void SetUp() override {
    Gathering::SetUp();
    file("a.txt", 10);
    file("b.dat", 20);
    file("sub/c.txt", 30);
    file("sub/deeper/d.txt", 40);
    folder("sub/empty_inner");
    folder("empty");
  }
};

TEST_F(SearchTree, StarTakesTheWholeTreeWithEmptyFoldersAsFolderEntries) {
  plan.split_size = 4096;
  ASSERT_EQ(search(u"*"), run_status::ok);
  EXPECT_EQ(sorted(names()), (Names{u"a.txt", u"b.dat", u"empty/", u"sub/c.txt",
                                    u"sub/deeper/d.txt", u"sub/empty_inner/"}));
  // Six entries counted: four files and two empty folder entries, each folder name ending in the
  // separator.
  EXPECT_EQ(plan.file_count, 6);
  EXPECT_EQ(plan.total_size, 100);
  // Files found in subfolders turn splitting off.
  EXPECT_EQ(plan.split_size, 0u);
}

TEST_F(SearchTree, PatternMatchesNamesOfTheTopFolderOnly) {
  plan.split_size = 4096;
  ASSERT_EQ(search(u"*.TXT"), run_status::ok) << "wildcards ignore ASCII case";
  EXPECT_EQ(names(), (Names{u"a.txt"}));
  // Only a.txt, a top-level file, matched, so the split size stays.
  EXPECT_EQ(plan.split_size, 4096u);
}

TEST_F(SearchTree, FilesOnlySkipsFolders) {
  ASSERT_EQ(search(u"*", true), run_status::ok);
  // With files_only, "*" does not descend into folders, and "sub" on its own adds nothing.
  EXPECT_EQ(sorted(names()), (Names{u"a.txt", u"b.dat"}));
  plan.names.clear();
  plan.file_count = 0;
  ASSERT_EQ(search(u"sub", true), run_status::ok);
  EXPECT_TRUE(names().empty());
}

TEST_F(SearchTree, FolderNameTakesItsTreeAndATrailingSeparatorTheFolderAlone) {
  ASSERT_EQ(search(u"sub"), run_status::ok);
  EXPECT_EQ(sorted(names()), (Names{u"sub/c.txt", u"sub/deeper/d.txt", u"sub/empty_inner/"}));
  plan.names.clear();
  plan.file_count = 0;
  plan.split_size = 4096;
  ASSERT_EQ(search(u"sub/"), run_status::ok);
  EXPECT_EQ(names(), (Names{u"sub/"}));
  EXPECT_EQ(plan.file_count, 1);
  // "sub/" adds only the folder entry, like a folder line in a list, and keeps the split size.
  EXPECT_EQ(plan.split_size, 4096u) << "a folder given alone keeps the split size";
}

// Names that differ only in case are two files on Linux: a plain name
// selects exactly its own, while a pattern still ignores case.
TEST_F(Gathering, PlainNameSelectsOnlyTheFileOfThatCase) {
  // On Windows these names are the same file, so the cases below cannot be built.
  if (platform::kWindows) GTEST_SKIP() << "one file on Windows";
  file("data.bin", 1);
  file("Data.bin", 2);
  file("sub/x", 3);
  file("Sub/y", 4);
  const struct {
    const char16_t* argument;
    Names taken;
  } cases[] = {
      {u"data.bin", {u"data.bin"}},
      {u"Data.bin", {u"Data.bin"}},
      {u"DATA.BIN", {}},
      {u"sub", {u"sub/x"}},
      {u"DATA.*", {u"Data.bin", u"data.bin"}},
  };
  for (const auto& c : cases) {
    plan.names.clear();
    plan.file_count = 0;
    plan.total_size = 0;
    ASSERT_EQ(search(c.argument), run_status::ok);
    EXPECT_EQ(sorted(names()), c.taken) << utf8_of(c.argument);
  }
}

TEST_F(SearchTree, NothingMatchingAddsNothing) {
  EXPECT_EQ(search(u"*.none"), run_status::ok);
  // Missing folders and unmatched patterns are not errors; they simply add nothing.
  EXPECT_EQ(search(u"missing/*"), run_status::ok);
  EXPECT_EQ(search(u"missing/"), run_status::ok);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(plan.file_count, 0);
}

TEST_F(SearchTree, SearchingAgainAddsNoNameTwice) {
  ASSERT_EQ(search(u"*"), run_status::ok);
  ASSERT_EQ(search(u"sub"), run_status::ok);
  ASSERT_EQ(search(u"a.txt"), run_status::ok);
  // The counts and total stay at 6 and 100 after overlapping searches.
  EXPECT_EQ(plan.file_count, 6);
  EXPECT_EQ(names().size(), 6u);
  EXPECT_EQ(plan.total_size, 100);
}

TEST_F(SearchTree, LinksToFoldersAreNotFollowedAndLinksToFilesAreRead) {
  const std::filesystem::path outside = root_.string() + "-outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "outside";
  // sub/loop points back at the base directory and out at a folder outside it; neither is entered.
  std::filesystem::create_directory_symlink(root_, at("sub/loop"));
  std::filesystem::create_directory_symlink(outside, at("out"));
  std::filesystem::create_symlink(at("b.dat"), at("b-link.dat"));
  ASSERT_EQ(search(u"*"), run_status::ok);
  // Removed before the asserts so the outside folder is cleaned up even if they fail.
  std::filesystem::remove_all(outside);
  EXPECT_EQ(sorted(names()), (Names{u"a.txt", u"b-link.dat", u"b.dat", u"empty/", u"sub/c.txt",
                                    u"sub/deeper/d.txt", u"sub/empty_inner/"}));
  // The file link adds b.dat's 20 bytes again: 100 + 20.
  EXPECT_EQ(plan.total_size, 120);
}

TEST_F(SearchTree, NamesThatAreNotUtf8ArePassedOverWithAMessage) {
  std::ofstream(root_ / std::filesystem::path(std::string("bad\xff.txt"))) << "x";
  ConsoleCapture capture;
  ASSERT_EQ(search(u"*.txt"), run_status::ok);
  EXPECT_EQ(names(), (Names{u"a.txt"}));
  // The name is shown with a '?' in place of the byte that is not UTF-8.
  EXPECT_EQ(capture.text(), "filename is not UTF-8, skipped, bad?.txt\n");
}

// Recovery file x.pa3 in the base directory: which input names are taken
// by the set's own files. Windows refuses them; Linux, where a shell's "*"
// hands them over when create runs again, skips them with a note.
TEST_F(Gathering, NameCollisionsWithTheFilesOfTheSet) {
  struct Case {
    std::u16string name;
    bool no_index;
    bool refused;
  };
  // Per the table, x.pa3 is taken only when no_index is false, x.vol_3.pa3 and x.volume.pa3 are
  // taken when it is true, and a different extension, stem or folder, or the folder entry x.pa3/,
  // is never taken.
  const Case cases[] = {
      {u"x.pa3", false, true},          {u"x.pa3", true, false},
      {u"x.vol00+05.pa3", false, true}, {u"x.vol00+05.pa3", true, true},
      {u"x.vol_3.pa3", true, true},     {u"x.volume.pa3", true, true},
      {u"x.vol1.pa3", false, false},    {u"x.vol00+05.par2", false, false},
      {u"y.pa3", false, false},         {u"sub/x.pa3", false, false},
      {u"x.pa3/", true, false},         {u"x", false, false},
  };
  for (const Case& c : cases) {
    plan.names.clear();
    // a.txt comes first so a refused name is the second entry and file_count can be seen dropping
    // from 2 to 1.
    ASSERT_EQ(add_file_path(plan.names, u"a.txt"), 0);
    std::u16string name = c.name;
    // Names are stored with the platform separator, so the table's '/' is converted first.
    for (char16_t& ch : name)
      if (ch == u'/') ch = platform::kSeparator;
    ASSERT_EQ(add_file_path(plan.names, name), 0);
    // Set by hand to match the two names just added.
    plan.file_count = 2;
    ConsoleCapture capture;
    std::string shown;
    platform::utf16_to_utf8(name, shown);
    if constexpr (platform::kWindows) {
      EXPECT_EQ(check_name_collision(plan, c.no_index),
                c.refused ? run_status::error : run_status::ok)
          << shown;
      EXPECT_EQ(capture.text(), c.refused ? "filename is invalid, " + shown + "\n" : "") << shown;
      continue;
    }
    EXPECT_EQ(check_name_collision(plan, c.no_index), run_status::ok) << shown;
    EXPECT_EQ(capture.text(), c.refused ? "file of the recovery set, skipped, " + shown + "\n" : "")
        << shown;
    EXPECT_EQ(names().size(), c.refused ? 1u : 2u) << shown;
    EXPECT_EQ(plan.file_count, c.refused ? 1 : 2) << shown;
  }
}

TEST_F(Gathering, SkippedFilesOfTheSetLeaveTheTotalSize) {
  if constexpr (platform::kWindows) GTEST_SKIP() << "Windows refuses them";
  file("a.txt", 10);
  file("x.pa3", 100);
  file("x.vol0+1.pa3", 1000);
  ASSERT_EQ(search(u"*"), run_status::ok);
  // The total includes both set files before the collision check: 10 + 100 + 1000.
  ASSERT_EQ(plan.total_size, 1110);
  ConsoleCapture capture;
  ASSERT_EQ(check_name_collision(plan, false), run_status::ok);
  EXPECT_EQ(names(), (Names{u"a.txt"}));
  EXPECT_EQ(plan.file_count, 1);
  // Skipping the two set files also removes their 1100 bytes from the total.
  EXPECT_EQ(plan.total_size, 10);
}

TEST_F(Gathering, NoCollisionWhenTheSetIsWrittenElsewhere) {
  // The recovery file is written in the parent of the base directory, so x.pa3 inside the base is
  // a different file.
  run.recovery_path = root_.parent_path().u16string() + u"/x.pa3";
  ASSERT_EQ(add_file_path(plan.names, u"x.pa3"), 0);
  EXPECT_EQ(check_name_collision(plan, false), run_status::ok);
}

TEST_F(Gathering, CollisionInsideASubfolderOfTheBase) {
  run.recovery_path = path(u"sub/set.par2");
  ASSERT_EQ(add_file_path(plan.names, u"set.par2"), 0);
  // A set.par2 at the top of the base is not the recovery file written in sub.
  EXPECT_EQ(check_name_collision(plan, false), run_status::ok);
  std::u16string inner = u"sub/set.vol0+1.par2";
  for (char16_t& ch : inner)
    if (ch == u'/') ch = platform::kSeparator;
  ASSERT_EQ(add_file_path(plan.names, inner), 0);
  ConsoleCapture capture;
  // sub/set.vol0+1.par2 is one of the set's own files, refused on Windows and dropped on Linux.
  EXPECT_EQ(check_name_collision(plan, true),
            platform::kWindows ? run_status::error : run_status::ok);
  EXPECT_EQ(names(), (platform::kWindows ? Names{u"set.par2", u"sub/set.vol0+1.par2"}
                                         : Names{u"set.par2"}));
}

}  // namespace
