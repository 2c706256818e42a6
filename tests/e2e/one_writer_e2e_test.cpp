// One writer per recovery set, as users meet it: while a repair or a create
// works on a set, a second repair or create of it refuses at once and
// changes nothing, whichever of the set's files or paths it names, and
// verify goes on working; a create shows no file under a name of the set
// before the set is complete, and what a killed create left is cleared by
// the next run, never a user's file of a look-alike name. A set that names
// one file twice is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"
#include "set/test_set.h"

namespace fs = std::filesystem;

namespace {

// The recovery set's files by name, with their bytes.
std::map<std::string, std::string> set_files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("set.") && name.ends_with(".pa3")) files[name] = read_all(entry.path());
  }
  return files;
}

// Files under the temporary names of create, sorted.
std::vector<std::string> temporary_files(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("set.") && name.ends_with(".tmp")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string in_use(const fs::path& file) {
  return "recovery set is in use, " + utf8(file.u16string()) + "\n";
}

class OneWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    originals = {{"a.bin", garbage(400000, 1)}, {"b.bin", garbage(150000, 2)}};
    fs::create_directories(root() / "sub");
    for (const auto& [name, content] : originals) write_all(root() / name, content);
  }
  const fs::path& root() const { return dir.path(); }
  RunResult create(const fs::path& where = {}) const {
    return run_trelka(where.empty() ? root() : where, create_args);
  }
  void expect_originals() const {
    for (const auto& [name, content] : originals)
      EXPECT_EQ(read_all(root() / name), content) << name;
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
  const std::vector<std::u16string> create_args{u"c",       u"/ss4096", u"/rn60", u"/rf3",
                                                u"set.pa3", u"a.bin",   u"b.bin"};
};

// A create over an existing set: Linux asks for /o, Windows replaces unasked.
std::vector<std::u16string> replacing(std::vector<std::u16string> args) {
#ifndef _WIN32
  args.insert(args.begin() + 1, u"/o");
#endif
  return args;
}

// A repair stopped before it puts its first rebuilt file in place: every
// other writer of the set is refused and changes nothing, verify reports
// as usual, and the first repair then finishes its work.
TEST_F(OneWriter, ASecondWriterIsRefusedWhileARepairWorks) {
  ASSERT_EQ(create().exit_code, 0);
  std::string a = originals["a.bin"];
  damage(a, 5000, 300);
  write_all(root() / "a.bin", a);
  fs::remove(root() / "b.bin");
#ifndef _WIN32
  fs::create_symlink("set.pa3", root() / "link.pa3");
#endif

  TrelkaProcess first(root(), {u"r", u"set.pa3"}, "installing:STOP");
  ASSERT_TRUE(first.wait_stopped());
  const auto during = snapshot(root());
  const fs::path index = root() / "set.pa3";
  const struct {
    const char* what;
    fs::path folder;
    std::vector<std::u16string> args;
    fs::path named;   // the file the refusal names
  } seconds[] = {
      {"repair", root(), {u"r", u"set.pa3"}, index},
      {"repair naming a recovery file", root(), {u"r", u"set.vol40+20.pa3"}, index},
      {"repair from another folder", root() / "sub", {u"r", u"../set.pa3"}, index},
      {"create", root(), replacing({u"c", u"/rn5", u"set.pa3", u"a.bin"}), index},
      {"create from another folder", root() / "sub",
       replacing({u"c", u"/rn5", u"../set.pa3", u"../a.bin"}), index},
#ifndef _WIN32
      {"repair through a link", root(), {u"r", u"link.pa3"}, root() / "link.pa3"},
#endif
  };
  for (const auto& second : seconds) {
    SCOPED_TRACE(second.what);
    const RunResult refused = run_trelka(second.folder, second.args);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_TRUE(refused.output.ends_with(in_use(second.named))) << refused.output;
    EXPECT_TRUE(snapshot(root()) == during);
  }
  const RunResult verified = run_trelka(root(), {u"v", u"set.pa3"});
  EXPECT_EQ(verified.exit_code, 4) << verified.output;
  EXPECT_TRUE(verified.output.ends_with("\nReady to repair\n")) << verified.output;
  EXPECT_TRUE(snapshot(root()) == during);

  first.go_on();
  const RunResult repaired = first.finish();
  EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
  expect_originals();
  EXPECT_EQ(run_trelka(root(), {u"v", u"set.pa3"}).exit_code, 0);
}

// A create stopped while it computes the recovery blocks: no file has a
// name of the set yet, so verify and repair find no set; a second create
// is refused; once the create ends the whole set is in place and nothing
// else.
TEST_F(OneWriter, ACreateShowsNoFileOfTheSetUntilItIsComplete) {
  TrelkaProcess first(root(), create_args, "encoding:STOP");
  ASSERT_TRUE(first.wait_stopped());
  EXPECT_TRUE(set_files(root()).empty());
  const std::vector<std::string> writing = temporary_files(root());
  ASSERT_EQ(writing.size(), 4u);
  for (const char16_t* command : {u"v", u"r"}) {
    const RunResult found = run_trelka(root(), {command, u"set.pa3"});
    EXPECT_EQ(found.exit_code, 1) << found.output;
    EXPECT_TRUE(found.output.ends_with("\nvalid file is not found\n")) << found.output;
  }
  const RunResult refused = run_trelka(root(), create_args);
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  // The index file's, which the create wrote first.
  EXPECT_TRUE(refused.output.ends_with(in_use(root() / writing.front()))) << refused.output;
  EXPECT_EQ(temporary_files(root()), writing);

  first.go_on();
  EXPECT_EQ(first.finish().exit_code, 0);
  EXPECT_EQ(set_files(root()).size(), 4u);
  EXPECT_TRUE(temporary_files(root()).empty());
  EXPECT_EQ(run_trelka(root(), {u"v", u"set.pa3"}).exit_code, 0);
}

// A create killed at a chosen step leaves no file under a name of the set
// and leaves an older set as it was; the next create or repair of the set
// removes what the killed one left, and only that.
TEST_F(OneWriter, AKilledCreateLeavesNothingThatLooksFinished) {
  const std::map<std::string, std::string> users = {
      {"set.pa3.0123456789abcdef.tmp", "a user's notes"},
      {"set.vol0+20.pa3.00000000ffffffff.tmp", ""}};
  const struct {
    const char* hook;
    bool older_set;
    std::vector<std::u16string> next;
  } kills[] = {
      {"encoding:KILL", false, create_args},
      {"writing#2:KILL", false, create_args},
      {"encoding:KILL", true, {u"r", u"set.pa3"}},
  };
  for (const auto& kill : kills) {
    SCOPED_TRACE(std::string(kill.hook) + (kill.older_set ? " over an older set" : ""));
    for (const auto& [name, bytes] : set_files(root())) fs::remove(root() / name);
    if (kill.older_set) {
      // The older set protects b.bin alone.
      ASSERT_EQ(run_trelka(root(), {u"c", u"/rn3", u"set.pa3", u"b.bin"}).exit_code, 0);
    }
    const auto older = set_files(root());
    for (const auto& [name, bytes] : users) write_all(root() / name, bytes);

    run_trelka_hooked(root(), replacing(create_args), kill.hook);
    EXPECT_TRUE(set_files(root()) == older);
    EXPECT_GT(temporary_files(root()).size(), users.size());

    const RunResult next = run_trelka(root(), kill.next);
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(temporary_files(root()).size(), users.size());
    for (const auto& [name, bytes] : users) EXPECT_EQ(read_all(root() / name), bytes) << name;
    EXPECT_EQ(run_trelka(root(), {u"v", u"set.pa3"}).exit_code, 0);
    expect_originals();
  }
}

// File descriptions that name one file twice: verify and repair refuse the
// set, and nothing is written. A name that becomes the other only when it
// is made a path: Linux gives it a name of its own ("a(1).txt"); Windows,
// which turns the other's "/" into a backslash only later, finds the two the same.
TEST_F(OneWriter, ASetThatNamesOneFileTwiceIsRefused) {
  const struct {
    const char* first;
    const char* second;
    bool twice;   // the same file on this system
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"A.txt", "a.txt", platform::kWindows},
      {"sub/./a.txt", "sub/a.txt", platform::kWindows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    fs::remove_all(root());
    fs::create_directories(root() / "sub");
    const TestSet set({{c.first, "first"}, {c.second, "other"}}, 4);
    write_all(root() / "set.pa3", set.index_file());
    write_all(root() / c.second, "first");
    const auto before = snapshot(root());
    std::string shown = fs::path(c.second).make_preferred().string();
    for (const char16_t* command : {u"v", u"r"}) {
      const RunResult result = run_trelka(root(), {command, u"set.pa3"});
      if (c.twice) {
        EXPECT_EQ(result.exit_code, 1) << result.output;
        EXPECT_TRUE(result.output.ends_with("\nfilename is duplicated, " + shown + "\n"))
            << result.output;
        EXPECT_TRUE(snapshot(root()) == before);
      } else {
        EXPECT_EQ(result.exit_code, command[0] == u'v' ? 4 : 16) << result.output;
      }
    }
  }
}

}  // namespace
