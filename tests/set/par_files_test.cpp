/*
 * Tests search_par_files, which fills a ParFileList starting from run.recovery_path and
 * run.external_files. The fixture writes files of chosen sizes into a temporary folder, names one
 * of them as the recovery file, runs the search and reads the list back as names relative to that
 * folder. The tests cover which names match, the size floor, the sorted order and the count,
 * external files, and the error printed when no file matches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "set/par_files.h"
#include "set/test_set.h"

namespace {

class ParFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    // The folder ends with a separator, so found() can strip it from each path by its length.
    folder = dir.u16() + std::u16string(1, platform::kSeparator);
  }
  void file(std::u16string_view name, size_t size) {
    write_bytes(folder + std::u16string(name), std::string(size, 'x'));
  }
  std::vector<std::u16string> found() const {
    std::vector<std::u16string> out;
    for (int at = 0; at < par.paths.length; at = next_name(par.paths, at))
      out.emplace_back(name_at(par.paths, at).substr(folder.size()));
    return out;
  }

  TempDir dir;
  std::u16string folder;
  run_context run;
  ParFileList par;
};

// Only names matching set.*pa3 are taken, so "setter.pa3" and "other.pa3" are skipped; a 28-byte
// file and a directory are also skipped even when the name matches, and the result is sorted by
// name.
TEST_F(ParFiles, MatchingFilesLargeEnoughForAPacketSorted) {
  for (std::u16string_view name :
       {u"set.vol03+04.pa3", u"set.pa3", u"set.vol00+01.pa3", u"set.txt", u"other.pa3",
        u"set.x.pa3", u"setter.pa3"})
    file(name, 29);
  file(u"set.vol01+02.pa3", 28);   // too small for a packet with a body
  platform::make_directory(folder + u"set.dir.pa3");
  run.recovery_path = folder + u"set.vol00+01.pa3";
  ConsoleCapture console;
  ASSERT_EQ(search_par_files(par, run), run_status::ok);
  EXPECT_EQ(found(), (std::vector<std::u16string>{u"set.pa3", u"set.vol00+01.pa3",
                                                   u"set.vol03+04.pa3", u"set.x.pa3"}));
  EXPECT_EQ(par.par_count, 4);
  EXPECT_EQ(console.text(), "");
}

// The extension of the named file is not used as a filter, so every name that starts with the stem
// is taken, even "database".
TEST_F(ParFiles, WithoutExtensionEveryNameWithTheStem) {
  file(u"data.vol_5", 100);
  file(u"data", 100);
  file(u"database", 100);
  run.recovery_path = folder + u"data.vol_5";
  ConsoleCapture console;
  ASSERT_EQ(search_par_files(par, run), run_status::ok);
  EXPECT_EQ(found(), (std::vector<std::u16string>{u"data", u"data.vol_5", u"database"}));
}

// External files are added after the folder's own, in the order given, when they end in .pa3 or
// .par2; "z.txt" is dropped, and "set.par2" is listed once though it is named twice.
TEST_F(ParFiles, ExternalFilesThatLookLikeRecoveryFiles) {
  file(u"set.par2", 100);
  TempDir elsewhere;
  for (std::u16string_view name : {u"x.pa3", u"y.par2", u"z.txt"})
    write_bytes(elsewhere / name, std::string(100, 'x'));
  for (std::u16string path : {elsewhere / u"z.txt", elsewhere / u"y.par2", folder + u"set.par2",
                              elsewhere / u"x.pa3"})
    add_file_path(run.external_files, path);
  run.recovery_path = folder + u"set.par2";
  ConsoleCapture console;
  ASSERT_EQ(search_par_files(par, run), run_status::ok);
  std::vector<std::u16string> all;
  for (int at = 0; at < par.paths.length; at = next_name(par.paths, at))
    all.emplace_back(name_at(par.paths, at));
  EXPECT_EQ(all, (std::vector<std::u16string>{folder + u"set.par2", elsewhere / u"y.par2",
                                               elsewhere / u"x.pa3"}));
  EXPECT_EQ(par.par_count, 3);
}

TEST_F(ParFiles, NothingMatches) {
  file(u"other.pa3", 100);
  run.recovery_path = folder + u"set.pa3";
  ConsoleCapture console;
  EXPECT_EQ(search_par_files(par, run), run_status::error);
  // A u8 literal is of char8_t type, so it is cast to char before it is compared with the console
  // text.
  const std::string pattern(reinterpret_cast<const char*>(u8"set.*pa3"));
  EXPECT_NE(console.text().find("\ncannot find recovery file, "), std::string::npos);
  EXPECT_NE(console.text().find(pattern + "\n"), std::string::npos);
  // The system's text for a missing file comes first.
  EXPECT_GT(console.text().find("cannot find"), 1u);
}

}  // namespace
