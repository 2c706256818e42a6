/*
 * Tests store_file_description, which fills a vector of file_entry from file description packets,
 * and sanitize_file_names, which repairs the stored names afterwards. Names live in one NameList
 * and are addressed by offset; name_at reads one, next_name steps to the next, and negative
 * offsets such as kNameNotSeen and kNameNotUtf8 mark entries that have no text. Each test builds a
 * fresh table, stores descriptions made by described() and checks each entry's name, description
 * state and the running intact counter. The SanitizedNames fixture stores its names as intact
 * descriptions first, then runs the sanitize pass and checks the returned run_status and the
 * console report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/name_list.h"
#include "common/test_support.h"
#include "platform/platform.h"
#include "set/file_table.h"

namespace {

std::u16string name_of(const NameList& names, const file_entry& entry) {
  return entry.name < 0 ? u"<none>" : std::u16string(name_at(names, entry.name));
}

// md5[0] follows the size, so size 9 gives md5[0] == 9, and two descriptions that differ in size
// modulo 256 also differ in that byte.
file_description described(uint32_t index, std::string_view name, uint64_t size = 5) {
  file_description desc;
  desc.index = index;
  desc.size = size;
  desc.md5[0] = uint8_t(size);
  desc.name = name;
  return desc;
}

// Feeds several copies of one file's description, some read intact and some corrected, and checks
// which copy's name and state remain.
TEST(FileDescriptions, IntactCopiesWinOverCorrectedOnes) {
  struct Step {
    std::string_view name;
    bool corrected;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::u16string name;
    packet_read description;
    // The expected intact counter after all steps of the case.
    int intact;
  };
  // The last two cases show that an intact copy whose name is not UTF-8 still lets a later
  // corrected copy supply the name, with the counter at 0, and that a further intact copy brings
  // the counter to 1, not 2.
  const Case cases[] = {
      {"first intact copy stays", {{"a", false}, {"b", false}}, u"a", packet_read::intact, 1},
      {"corrected never replaces intact", {{"a", false}, {"b", true}}, u"a", packet_read::intact, 1},
      {"later intact replaces corrected", {{"b", true}, {"a", false}}, u"a", packet_read::intact, 1},
      {"first corrected copy stays", {{"b", true}, {"c", true}}, u"b", packet_read::corrected, 0},
      {"corrected fills an unusable name", {{"\xFF", false}, {"b", true}}, u"b", packet_read::corrected, 0},
      {"and is counted once when intact again", {{"\xFF", false}, {"b", true}, {"c", false}},
       u"c", packet_read::intact, 1},
  };
  for (const Case& c : cases) {
    NameList names;
    // Every step writes index 1, so files[0] shows that a store touches only its own entry.
    std::vector<file_entry> files(2);
    int intact = 0;
    for (const Step& step : c.steps)
      ASSERT_EQ(store_file_description(files, names, described(1, step.name), step.corrected,
                                       intact),
                0);
    EXPECT_EQ(name_of(names, files[1]), c.name) << c.what;
    EXPECT_EQ(files[1].description, c.description) << c.what;
    EXPECT_EQ(intact, c.intact) << c.what;
    EXPECT_EQ(files[0].name, kNameNotSeen) << c.what;
    EXPECT_EQ(files[0].description, packet_read::none) << c.what;
  }
}

// Replacing entry 0's name must remove "first" from the table and shift every later offset,
// including the found_name of another entry.
TEST(FileDescriptions, ReplacedNameKeepsTheOtherEntriesNames) {
  NameList names;
  std::vector<file_entry> files(3);
  int intact = 0;
  store_file_description(files, names, described(0, "first"), true, intact);
  store_file_description(files, names, described(1, "second"), false, intact);
  store_file_description(files, names, described(2, "third"), false, intact);
  // found_name is taken before add_file_path, so it is the offset where "found/copy" begins.
  files[2].found_name = names.length;
  add_file_path(names, u"found/copy");
  store_file_description(files, names, described(0, "renamed", 9), false, intact);
  EXPECT_EQ(name_of(names, files[0]), u"renamed");
  EXPECT_EQ(name_of(names, files[1]), u"second");
  EXPECT_EQ(name_of(names, files[2]), u"third");
  EXPECT_EQ(name_at(names, files[2].found_name), u"found/copy");
  // The intact copy also brings its size: 9 replaces 5.
  EXPECT_EQ(files[0].size, 9);
  // The corrected copy of entry 0 was not counted; the three intact stores were.
  EXPECT_EQ(intact, 3);
  // The old name is gone, not left behind.
  EXPECT_EQ(names.length, int(std::u16string_view(u"second third found/copy renamed ").size()));
}

// "\xC3" opens a two-byte UTF-8 sequence, but "(" is not a continuation byte, so the intact copy
// replaces "ok" with kNameNotUtf8 and leaves the table empty.
TEST(FileDescriptions, NamesThatAreNotUtf8AndIndexesOutOfRange) {
  NameList names;
  std::vector<file_entry> files(2);
  int intact = 0;
  store_file_description(files, names, described(0, "ok"), true, intact);
  store_file_description(files, names, described(0, "bad\xC3("), false, intact);
  EXPECT_EQ(files[0].name, kNameNotUtf8);
  EXPECT_EQ(files[0].description, packet_read::intact);
  EXPECT_EQ(names.length, 0);
  // Indexes 2, 255 and 0xFFFFFFFF all lie past the two entries; the stores change neither files[1]
  // nor the counter.
  for (uint32_t index : {2u, 255u, 0xFFFFFFFFu})
    store_file_description(files, names, described(index, "x"), false, intact);
  EXPECT_EQ(files[1].name, kNameNotSeen);
  EXPECT_EQ(intact, 1);
}

TEST(FileDescriptions, NamesEndAtTheirFirstNul) {
  // The name table is NUL-terminated: a NUL inside a name must not leave a
  // second, unowned name behind it that shifts every later offset.
  NameList names;
  std::vector<file_entry> files(3);
  int intact = 0;
  using namespace std::string_view_literals;
  store_file_description(files, names, described(0, "a.txt\0../../x"sv), false, intact);
  store_file_description(files, names, described(1, "\0\0\0"sv), false, intact);
  store_file_description(files, names, described(2, "c"), false, intact);
  EXPECT_EQ(name_of(names, files[0]), u"a.txt");
  EXPECT_EQ(name_of(names, files[1]), u"");
  EXPECT_EQ(name_of(names, files[2]), u"c");
  // Stepping from the empty name must land on "c", so the empty name took exactly one slot.
  EXPECT_EQ(next_name(names, files[1].name), files[2].name);
  // "a.txt" with its terminator is 6, the empty name is its terminator alone (1), and "c" with its
  // terminator is 2.
  EXPECT_EQ(names.length, 6 + 1 + 2);
}

std::string repeated(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(FileDescriptions, NamesTooLongForAPathAreUnusable) {
  // 3071 bytes are read; 1024 characters do not fit a name. No placeholder
  // text may stand in for it: a path would be made of it.
  struct Case {
    std::string name;
    int32_t expected;   // an offset, or kNameNotUtf8
  };
  // The limit is in characters, not bytes: 1023 single bytes fit at offset 0, while 1024
  // characters are refused whether they take 1024 bytes or, as two-byte sequences, 2048.
  const Case cases[] = {
      {std::string(1023, 'n'), 0},
      {std::string(1024, 'n'), kNameNotUtf8},
      {std::string(100000, 'n'), kNameNotUtf8},
      {repeated("\xC3\xA9", 1024), kNameNotUtf8},   // valid UTF-8, 1024 characters
  };
  for (const Case& c : cases) {
    NameList names;
    std::vector<file_entry> files(1);
    int intact = 0;
    store_file_description(files, names, described(0, c.name), false, intact);
    EXPECT_EQ(files[0].name, c.expected) << c.name.size();
    EXPECT_EQ(files[0].description, packet_read::intact);
    // A refused name adds nothing, so the table stays empty exactly when the expected offset is
    // negative, even though the description still counts as intact.
    EXPECT_EQ(names.empty(), c.expected < 0);
  }
}

// SetUp sets the console code page to UTF-8 before each test, so the reported names can be
// compared as UTF-8 bytes.
class SanitizedNames : public ::testing::Test {
 protected:
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }
  run_status sanitize(const std::vector<std::string>& stored) {
    // names is not cleared here, so sanitize is meant to run once per test.
    files.assign(stored.size(), file_entry{});
    int intact = 0;
    for (size_t i = 0; i < stored.size(); ++i)
      store_file_description(files, names, described(uint32_t(i), stored[i]), false, intact);
    return sanitize_file_names(files, names);
  }
  std::u16string name(size_t i) const { return name_of(names, files[i]); }

  NameList names;
  std::vector<file_entry> files;
};

// What the base directory joined with the name resolves to must stay inside it.
bool stays_inside(std::u16string_view name) {
  // The base is the resolved working directory plus one separator.
  std::u16string base, full;
  platform::resolve_full_path(u".", base);
  base.push_back(platform::kSeparator);
  if (!platform::resolve_full_path(base + std::u16string(name), full)) return false;
  // The resolved join must be strictly longer than the base and begin with it, so a name that
  // resolves to the base itself, or above it, fails.
  return full.size() > base.size() && full.compare(0, base.size(), base) == 0;
}

// Each hostile name must come out non-empty, resolve below the working directory and hold no
// control character below 0x20.
TEST_F(SanitizedNames, HostileNamesStayBelowTheBaseDirectory) {
  const std::vector<std::string> hostile = {
      "../../etc/passwd", "..", ".", "/etc/passwd", "//server/share/x", "a/../../b",
      "a/./../b", " ../x", "..\\..\\x", "C:/Windows/x", "c:x", "\\\\?\\C:\\x",
      "a/\x01../x", "\t..", "dir/..", "./", "a//..//..//b", "CON", "x/nul.txt", "... /y",
  };
  ConsoleCapture console;
  ASSERT_EQ(sanitize(hostile), run_status::ok);
  for (size_t i = 0; i < hostile.size(); ++i) {
    EXPECT_FALSE(name(i).empty()) << hostile[i];
    EXPECT_TRUE(stays_inside(name(i))) << hostile[i];
    for (char16_t c : name(i)) EXPECT_GE(c, 0x20) << hostile[i];
  }
}

// Names Windows forbids are Linux names like any other: a set made on
// Linux reads back as it was made there.
TEST_F(SanitizedNames, ReportsWhatChanged) {
  ConsoleCapture console;
  const std::u16string sep(1, platform::kSeparator);
  // "./up" loses its "./" on every platform; "dir/a.txt" only takes the platform separator;
  // "b?.txt" and "con.txt" change only on Windows.
  ASSERT_EQ(sanitize({"dir/a.txt", "b?.txt", "con.txt", "fine", "./up"}), run_status::ok);
  EXPECT_EQ(name(0), u"dir" + sep + u"a.txt");
  EXPECT_EQ(name(1), platform::kWindows ? u"b_.txt" : u"b?.txt");
  EXPECT_EQ(name(2), platform::kWindows ? u"_con.txt" : u"con.txt");
  EXPECT_EQ(name(3), u"fine");
  EXPECT_EQ(name(4), u"up");
  // Files are numbered from 0 in the report, and a change of separator alone is not reported.
  EXPECT_EQ(console.text(), std::string("\nchecking filename...\n") +
                                (platform::kWindows ? "file 1: sanitized to \"b_.txt\"\n"
                                                      "file 2: sanitized to \"_con.txt\"\n"
                                                    : "") +
                                "file 4: sanitized to \"up\"\n");
}

TEST_F(SanitizedNames, RepairedNamesDoNotTakeAnotherFilesName) {
  ConsoleCapture console;
  ASSERT_EQ(sanitize({"a_", "a?", "b", "./b"}), run_status::ok);
  EXPECT_EQ(name(0), u"a_");
  // On Windows "a?" becomes "a_", which file 0 already holds, so it gets "a_(1)"; "./b" becomes
  // "b", which file 2 holds, so it gets "b(1)" everywhere.
  EXPECT_EQ(name(1), platform::kWindows ? u"a_(1)" : u"a?");
  EXPECT_EQ(name(3), u"b(1)");
}

TEST_F(SanitizedNames, UnusableNamesFailTheCommand) {
  ConsoleCapture console;
  // Windows puts "_" before each device name until the name is too long;
  // a repaired name of 1021 characters has no room left to become unique.
  std::string deep;
  // 250 components of "con/" make 1000 characters; with "_" before each one they would make 1250,
  // past the 1023 that fit.
  for (int i = 0; i < 250; ++i) deep += "con/";
  const std::string long_name(1021, 'n');
  // File 1 is a usable 1021-character name. File 2 would repeat it, and 1021 plus "(1)" is 1024
  // characters, one too many. File 3's name ends at its first NUL, which leaves nothing.
  EXPECT_EQ(sanitize({"ok", long_name, platform::kWindows ? deep : "./" + long_name,
                      std::string("\0", 1)}),
            run_status::error);
  EXPECT_EQ(console.text(),
            "\nchecking filename...\nfile 2: filename is invalid\nfile 3: filename is invalid\n");
  // The failure leaves the names of usable files as they were.
  EXPECT_EQ(name(0), u"ok");
}

TEST_F(SanitizedNames, CancelEndsTheCheck) {
  ConsoleCapture console;
  ScriptedKeys keys("c");
  EXPECT_EQ(sanitize({"a?", "b?"}), run_status::cancelled);
  // On Windows too, file 0 keeps "a?", so the cancel key ends the check before that name is
  // changed.
  EXPECT_EQ(name(0), u"a?");
}

}  // namespace
