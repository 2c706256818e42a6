// The list command of the built trelka on sets that its create command
// wrote, intact and after garbage was inserted into or cut out of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "set/test_set.h"

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file, so each damaged variant fully replaces the previous damaged.pa3.
void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Three inputs are a 100000-byte random file, a 6-byte text file in a subfolder and an empty file.
// The built program's create command with /rr10 makes the set, and every test reads the .pa3 files
// it leaves.
class ListE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    big = garbage(100000, 11);
    std::filesystem::create_directories(dir.path() / "sub");
    write_all(dir.path() / "a.bin", big);
    write_all(dir.path() / "sub" / "b.txt", "hello\n");
    write_all(dir.path() / "empty", "");
    const RunResult created =
        run_trelka(dir.path(), {u"c", u"/rr10", u"set.pa3", u"a.bin", u"sub/b.txt", u"empty"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".pa3") sets.push_back(entry.path().filename());
    // The tests index sets[0] and sets[1], so exactly two .pa3 files must exist. Their order comes
    // from directory_iterator and is not fixed, so tests compare them against each other rather
    // than naming one.
    ASSERT_EQ(sets.size(), 2u);
  }
  // The listing from the set ID on.
  std::string list(const std::filesystem::path& file, bool hashes, int expected_exit) {
    std::vector<std::u16string> args{u"l"};
    if (hashes) args.push_back(u"/h");
    args.push_back(file.u16string());
    const RunResult result = run_trelka(dir.path(), args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.output;
    const size_t from = result.output.find("Recovery Set ID");
    // When the marker is absent the whole output is returned, so a failed comparison shows
    // everything the program printed.
    return from == std::string::npos ? result.output : result.output.substr(from);
  }

  TempDir dir;
  std::string big;
  std::vector<std::filesystem::path> sets;
};

TEST_F(ListE2e, EveryFileOfTheSetListsIt) {
  // Only the size column of a.bin is fixed here, since its slice count depends on the slice size
  // create chose. Rows follow the set's index order (empty before sub/b.txt), not the command-line
  // order.
  const std::string listing = list(sets[0], false, 0);
  EXPECT_NE(listing.find("Creator : trelka v1.2.1\n"
                         "\nInput File count: 3\n"
                         "         size  slice :  file name\n"
                         "       100000 "),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" : \"a.bin\"\n"
                         "            0      0 : \"empty\"\n"
                         "            6      1 : \"sub/b.txt\"\n"),
            std::string::npos)
      << listing;
  EXPECT_TRUE(listing.ends_with("\nListed successfully\n")) << listing;
  // Both files of the set must produce byte-identical listings.
  EXPECT_EQ(list(sets[1], false, 0), listing);

  const std::string hashed = list(sets[1], true, 0);
  EXPECT_NE(hashed.find(md5_hex(big).append(" : \"a.bin\"\n")), std::string::npos) << hashed;
  // With /h an empty file gets a blank hash column of the same width, so the name column stays
  // aligned.
  EXPECT_NE(hashed.find("            0      0                                  : \"empty\"\n"),
            std::string::npos);
  EXPECT_NE(hashed.find(std::string("      1 ") + md5_hex("hello\n") + " : \"sub/b.txt\"\n"),
            std::string::npos);
}

// Four damages of each set file: garbage before and after, 777 bytes inserted at one third, 11
// bytes cut at one third, and 5 bytes replaced by 64 at two thirds. Each must still list with exit
// code 0.
TEST_F(ListE2e, GarbageInsertedOrCutOut) {
  for (const std::filesystem::path& name : sets) {
    const std::string listing = list(name, false, 0);
    const std::string clean = read_all(dir.path() / name);
    const size_t third = clean.size() / 3;
    const std::string damaged[] = {
        garbage(5000, 1) + clean + garbage(300, 2),
        clean.substr(0, third) + garbage(777, 3) + clean.substr(third),
        clean.substr(0, third) + clean.substr(third + 11),
        clean.substr(0, 2 * third) + garbage(64, 4) + clean.substr(2 * third + 5),
    };
    for (const std::string& bytes : damaged) {
      write_all(dir.path() / "damaged.pa3", bytes);
      const std::string again = list("damaged.pa3", false, 0);
      // Comparison starts after the first line, which holds the set ID, and covers everything that
      // follows.
      EXPECT_EQ(again.substr(again.find('\n')), listing.substr(listing.find('\n')))
          << name << " " << bytes.size();
    }
  }
}

// Sets of only empty files and folders have no slice size and no blocks:
// list reads what create wrote.
TEST(ListE2eWithoutData, EmptyFilesAndFolders) {
  struct Case {
    std::vector<std::u16string> inputs;
    std::vector<TestInput> described;   // in index order
  };
  // In the third case e1 is given before d, yet the expected rows put "d/" first, because rows
  // follow index order. A folder is written with a trailing slash.
  const Case cases[] = {
      {{u"e1", u"e2"}, {{"e1", ""}, {"e2", ""}}},
      {{u"d"}, {{"d/", ""}}},
      {{u"e1", u"d"}, {{"d/", ""}, {"e1", ""}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_all(dir.path() / "e1", "");
    write_all(dir.path() / "e2", "");
    std::filesystem::create_directory(dir.path() / "d");
    std::vector<std::u16string> create{u"c", u"/rr10", u"set.pa3"};
    create.insert(create.end(), c.inputs.begin(), c.inputs.end());
    const RunResult created = run_trelka(dir.path(), create);
    ASSERT_EQ(created.exit_code, 0) << created.output;

    char id[64];
    // The expected ID is computed by TestSet from the described files with slice size 0. So the ID
    // create wrote must follow from these names and sizes alone.
    std::snprintf(id, sizeof id, "Recovery Set ID\t\t: %08X\n", TestSet(c.described, 0).id());
    std::string expected = std::string(id) +
                           "Input File Slice size\t: 0\n"
                           "Replace range\t\t: 0\n"
                           "Creator : trelka v1.2.1\n"
                           "\nInput File count: " + std::to_string(c.described.size()) + "\n"
                           "         size  slice :  file name\n";
    for (const TestInput& file : c.described)
      expected += "            0      0 : \"" + file.name + "\"\n";
    expected += "\nInput File Slice count\t: 0\n"
                "Source Block count\t: 0\n"
                "\nListed successfully\n";
    const RunResult listed = run_trelka(dir.path(), {u"l", u"set.pa3"});
    EXPECT_EQ(listed.exit_code, 0);
    const size_t from = listed.output.find("Recovery Set ID");
    ASSERT_NE(from, std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.substr(from), expected);
  }
}

}  // namespace
