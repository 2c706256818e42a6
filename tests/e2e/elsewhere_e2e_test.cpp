// Input files that are not where the set says: renamed, moved into another
// folder, cut into numbered pieces, or named on the command line from
// outside the base directory. Verify finds them and repair puts the data
// back byte for byte, removing nothing it was not asked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "set/test_set.h"

namespace fs = std::filesystem;

namespace {

// Report lines as the program prints them here: Windows shows the names
// (the text between quotes) with backslashes.
std::string as_shown(std::string lines) {
#ifdef _WIN32
  bool quoted = false;
  for (char& c : lines) {
    if (c == '"') quoted = !quoted;
    if (quoted && c == '/') c = '\\';
  }
#endif
  return lines;
}

class ElsewhereE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // c.bin: 7 slices, its tail of 1328 bytes in the second piece.
    originals = {{"a.bin", garbage(50000, 1)},
                 {"sub/b.bin", garbage(20000, 2)},
                 {"c.bin", garbage(30000, 3)},
                 {"empty", ""}};
    fs::create_directories(root() / "sub");
    fs::create_directories(root() / "folder");
    for (const auto& [name, content] : originals) write_all(root() / name, content);
    const RunResult created = run_trelka(root(), {u"c", u"/ss4096", u"/rn2", u"set.pa3", u"a.bin",
                                                  u"sub/b.bin", u"c.bin", u"empty", u"folder"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
  }
  const fs::path& root() const { return dir.path(); }

  RunResult run(int expected_exit, std::vector<std::u16string> args) {
    RunResult result = run_trelka(root(), args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.output;
    result.output = without_progress(result.output);
    return result;
  }
  void expect_originals() const {
    for (const auto& [name, content] : originals)
      EXPECT_EQ(read_all(root() / name), content) << name;
    EXPECT_TRUE(fs::is_directory(root() / "folder"));
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
};

TEST_F(ElsewhereE2e, RenamedMovedAndSplitFilesAreFoundAndPutBack) {
  fs::create_directories(root() / "other");
  fs::rename(root() / "a.bin", root() / "a renamed.bin");
  fs::rename(root() / "sub/b.bin", root() / "other/b.bin");
  fs::rename(root() / "empty", root() / "other/empty");
  fs::rename(root() / "folder", root() / "other/folder");
  const std::string& c = originals["c.bin"];
  write_all(root() / "c.bin.001", c.substr(0, 16384));
  write_all(root() / "c.bin.002", c.substr(16384));
  fs::remove(root() / "c.bin");
  // A copy of the right size with one byte changed is no copy.
  std::string changed = originals["sub/b.bin"];
  changed[7000] ^= 1;
  write_all(root() / "sub/b copy.bin", changed);

  const std::string verified = run(4, {u"v", u"set.pa3"}).output;
  for (const char* line : {
           "        50000      0/    13 Missing  : \"a.bin\"\n"
           "        50000     13/    13 Misnamed : \"a renamed.bin\"\n",
           "        20000      0/     5 Missing  : \"sub/b.bin\"\n"
           "        20000      5/     5 Moved    : \"other/b.bin\"\n",
           "            0      0/     0 Missing  : \"empty\"\n"
           "            0      0/     0 Moved    : \"other/empty\"\n",
           "            0      0/     0 Missing  : \"folder/\"\n"
           "            0      0/     0 Moved    : \"other/folder/\"\n",
           "        30000      0/     8 Missing  : \"c.bin\"\n",
           "        16384      4/     8 Found    : \"c.bin.001\"\n",
           "        13616      4/     8 Found    : \"c.bin.002\"\n",
           "\nInput File Slice lost\t: 0\n",
       })
    EXPECT_NE(verified.find(as_shown(line)), std::string::npos) << line << "\n" << verified;

  const std::string repaired = run(16, {u"r", u"set.pa3"}).output;
  EXPECT_NE(repaired.find(" Repaired : \"c.bin\"\n"), std::string::npos) << repaired;
  expect_originals();
  // The copies went back into place; the pieces and the changed copy stay.
  for (const char* gone : {"a renamed.bin", "other/b.bin", "other/empty", "other/folder"})
    EXPECT_FALSE(fs::exists(root() / gone)) << gone;
  EXPECT_EQ(read_all(root() / "c.bin.001"), c.substr(0, 16384));
  EXPECT_EQ(read_all(root() / "c.bin.002"), c.substr(16384));
  EXPECT_EQ(read_all(root() / "sub/b copy.bin"), changed);
  run(0, {u"v", u"set.pa3"});
}

TEST_F(ElsewhereE2e, ARenamedFileNamedOutsideTheBaseDirectory) {
  TempDir outside;
  const fs::path renamed = outside.path() / "renamed.dat";
  fs::rename(root() / "a.bin", renamed);
  const std::string verified = run(4, {u"v", u"/vl1", u"set.pa3", renamed.u16string()}).output;
  const std::string line = "\nadditional file :\n         size  slice :  file name\n"
                           "        50000     13 : \"" + renamed.string() + "\"\n"
                           "\nInput File Slice extra\t: 13\n";
  EXPECT_NE(verified.find(line), std::string::npos) << verified;

  run(16, {u"r", u"set.pa3", renamed.u16string()});
  EXPECT_EQ(read_all(root() / "a.bin"), originals["a.bin"]);
  EXPECT_EQ(read_all(renamed), originals["a.bin"]);
}

TEST_F(ElsewhereE2e, LinkedFoldersAreNotSearched) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights that a test run rarely has";
#else
  TempDir outside;
  fs::create_directories(outside.path() / "copies/folder");
  write_all(outside.path() / "copies/a.bin", originals["a.bin"]);
  write_all(outside.path() / "copies/empty", "");
  fs::create_symlink(outside.path() / "copies", root() / "linked");
  // One slice of a.bin damaged: a copy would be looked for.
  std::string damaged = originals["a.bin"];
  damaged[5000] ^= 1;
  write_all(root() / "a.bin", damaged);
  fs::remove(root() / "empty");
  fs::remove(root() / "folder");

  const std::string verified = run(4, {u"v", u"/vl2", u"set.pa3"}).output;
  EXPECT_EQ(verified.find("Moved"), std::string::npos) << verified;
  EXPECT_EQ(verified.find("linked"), std::string::npos) << verified;
  // Repair rebuilds what is lost and takes nothing from where the link leads.
  run(16, {u"r", u"/vl2", u"set.pa3"});
  expect_originals();
  EXPECT_EQ(read_all(outside.path() / "copies/a.bin"), originals["a.bin"]);
  EXPECT_TRUE(fs::exists(outside.path() / "copies/empty"));
  EXPECT_TRUE(fs::is_directory(outside.path() / "copies/folder"));
#endif
}

// A folder of the base directory that is a link to a folder elsewhere is
// not read through: its files are missing where they belong, with a line
// that says why, and neither they nor files beside them with similar names
// are read. A linked file on a path of real folders is read through.
TEST_F(ElsewhereE2e, NothingIsReadThroughALinkedFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights that a test run rarely has";
#else
  TempDir outside;
  fs::create_directories(outside.path() / "sub");
  write_all(outside.path() / "sub/b.bin", originals["sub/b.bin"]);
  write_all(outside.path() / "sub/b.bin.001", originals["sub/b.bin"]);
  write_all(outside.path() / "a.bin", originals["a.bin"]);
  fs::remove_all(root() / "sub");
  fs::create_symlink(outside.path() / "sub", root() / "sub");
  fs::remove(root() / "a.bin");
  fs::create_symlink(outside.path() / "a.bin", root() / "a.bin");

  const std::string verified = run(12, {u"v", u"set.pa3"}).output;
  const std::string b_path = (root() / "sub/b.bin").string();
  for (const std::string& line : std::vector<std::string>{
           "        50000     13/    13 Complete : \"a.bin\"\n",
           "        30000      8/     8 Complete : \"c.bin\"\n",
           "a folder on the path is a symbolic link, " + b_path + "\n"
           "        20000      0/     5 Missing  : \"sub/b.bin\"\n",
       })
    EXPECT_NE(verified.find(line), std::string::npos) << line << "\n" << verified;
  EXPECT_EQ(verified.find("Found"), std::string::npos) << verified;

  // Repair refuses before it changes anything.
  const std::string repaired = run(1, {u"r", u"set.pa3"}).output;
  const std::string refused = "\na folder on the path is a symbolic link\ncannot create file, ";
  EXPECT_NE(repaired.find(refused + b_path), std::string::npos) << repaired;
  EXPECT_EQ(read_all(outside.path() / "sub/b.bin"), originals["sub/b.bin"]);
  EXPECT_EQ(read_all(outside.path() / "sub/b.bin.001"), originals["sub/b.bin"]);
  EXPECT_EQ(read_all(outside.path() / "a.bin"), originals["a.bin"]);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path() / "sub"), fs::directory_iterator()),
            2);
  EXPECT_TRUE(fs::is_symlink(root() / "a.bin"));
#endif
}

// A copy the verification cache found before, in a folder that has since
// become a link to where the copy now lies, is not taken from there.
TEST_F(ElsewhereE2e, ACachedCopyBehindALinkedFolderIsNotTaken) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights that a test run rarely has";
#else
  TempDir cache;
  TempDir outside;
  fs::create_directories(root() / "other");
  fs::rename(root() / "a.bin", root() / "other/a.bin");
  // The cache keeps what it learnt of files older than the run.
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(root() / "other/a.bin", earlier);
  for (const auto& entry : fs::directory_iterator(root()))
    if (entry.path().extension() == ".pa3") fs::last_write_time(entry.path(), earlier);
  const std::vector<std::u16string> cached = {u"v", u"-vs7", u"-vd" + cache.u16(), u"set.pa3"};
  const std::string moved = "        50000     13/    13 Moved    : \"other/a.bin\"\n";
  EXPECT_NE(run(4, cached).output.find(moved), std::string::npos);

  fs::rename(root() / "other", outside.path() / "other");
  fs::create_symlink(outside.path() / "other", root() / "other");
  const std::string verified = run(12, cached).output;
  EXPECT_NE(verified.find("        50000      0/    13 Missing  : \"a.bin\"\n"), std::string::npos)
      << verified;
  EXPECT_EQ(verified.find("Moved"), std::string::npos) << verified;
#endif
}

// A report line of the input-file table.
std::string input_line(size_t size, int found, int max, const char* status,
                       const std::string& name) {
  char line[256];
  std::snprintf(line, sizeof line, "%13lld %6d/%6d %s : \"%s\"\n", static_cast<long long>(size),
                found, max, status, name.c_str());
  return as_shown(line);
}

// "folder/stem<i>.dat"
std::string numbered(std::string_view folder, std::string_view stem, int i) {
  std::string name(folder);
  name.append("/").append(stem).append(std::to_string(i)).append(".dat");
  return name;
}

constexpr const char* kFolders[] = {"d0", "d1", "d2"};

// Hundreds of small files, some missing, some renamed or moved: each gets its
// line, a copy serves one missing file only and never is one of the set's
// own files, and repair puts every byte back.
TEST(ManyFilesE2e, EachMissingFileIsFoundOrRebuilt) {
  TempDir dir;
  const fs::path& root = dir.path();
  std::map<std::string, std::string> originals;
  for (int i = 0; i < 240; ++i) {
    const std::string name = numbered(kFolders[i % 3], "f", i);
    originals[name] = garbage(size_t(1 + i * 37 % 100), uint32_t(i + 1));
  }
  const std::string twin = garbage(77, 999);
  for (const char* name : {"d0/twin1.dat", "d1/twin2.dat", "d2/twin3.dat"}) originals[name] = twin;
  for (const char* folder : {"d0", "d1", "d2", "moved", "copies"})
    fs::create_directories(root / folder);
  for (const auto& [name, content] : originals) write_all(root / name, content);
  const RunResult created =
      run_trelka(root, {u"c", u"/rr100", u"set.pa3", u"d0/*", u"d1/*", u"d2/*"});
  ASSERT_EQ(created.exit_code, 0) << created.output;

  // Every tenth file deleted, one in forty renamed and one in forty moved;
  // two twins deleted with two copies of them elsewhere, the third in place.
  std::map<std::string, std::string> expected;   // the file's lines in the report
  for (int i = 0; i < 240; ++i) {
    const std::string name = numbered(kFolders[i % 3], "f", i);
    const size_t size = originals[name].size();
    std::string copy;
    if (i % 40 == 5) copy = numbered(kFolders[i % 3], "renamed", i);
    if (i % 40 == 7) copy = numbered("moved", "f", i);
    if (i % 10 == 3) {
      fs::remove(root / name);
    } else if (!copy.empty()) {
      fs::rename(root / name, root / copy);
    }
    expected[name] = i % 10 == 3 || !copy.empty() ? input_line(size, 0, 1, "Missing ", name)
                                                   : input_line(size, 1, 1, "Complete", name);
    if (!copy.empty())
      expected[name] += input_line(size, 1, 1, i % 40 == 5 ? "Misnamed" : "Moved   ", copy);
  }
  fs::remove(root / "d0/twin1.dat");
  fs::remove(root / "d1/twin2.dat");
  write_all(root / "copies/one.dat", twin);
  write_all(root / "copies/two.dat", twin);

  RunResult verified = run_trelka(root, {u"v", u"set.pa3"});
  EXPECT_EQ(verified.exit_code, 4) << verified.output;
  const std::string report = without_progress(verified.output);
  for (const auto& [name, lines] : expected)
    EXPECT_NE(report.find(lines), std::string::npos) << lines << report;
  EXPECT_NE(report.find(input_line(77, 1, 1, "Complete", "d2/twin3.dat")), std::string::npos);
  // Each twin has a copy of its own.
  std::vector<std::string> copies;
  for (const char* name : {"d0/twin1.dat", "d1/twin2.dat"}) {
    const size_t at = report.find(input_line(77, 0, 1, "Missing ", name));
    ASSERT_NE(at, std::string::npos) << report;
    const size_t next = report.find('\n', at) + 1;
    copies.push_back(report.substr(next, report.find('\n', next) + 1 - next));
  }
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, (std::vector<std::string>{input_line(77, 1, 1, "Moved   ", "copies/one.dat"),
                                              input_line(77, 1, 1, "Moved   ", "copies/two.dat")}));

  const RunResult repaired = run_trelka(root, {u"r", u"set.pa3"});
  EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
  for (const auto& [name, content] : originals) EXPECT_EQ(read_all(root / name), content) << name;
  EXPECT_TRUE(fs::is_empty(root / "moved"));
  EXPECT_TRUE(fs::is_empty(root / "copies"));
  EXPECT_EQ(run_trelka(root, {u"v", u"set.pa3"}).exit_code, 0);
}

}  // namespace
