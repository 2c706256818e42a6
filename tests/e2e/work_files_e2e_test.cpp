// Repair's own files beside the user's, as a user meets them: files of the
// user's under the names repair's files have or once had, as bystanders and
// as input files; what a killed run leaves and the next run clears; a
// failed rebuild beside a file under its name; a complete copy kept under
// another name while a damaged file holds the input's; two repairs at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "set/test_set.h"

namespace fs = std::filesystem;

namespace {

// A name of a work file's form whose proof is no file's.
constexpr const char* kWorkForm = "_par.1-0a1b2c3d-4e5f6789.tmp";

class BesideUserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    originals = {{"a.bin", garbage(200000, 1)}, {"b.bin", garbage(30000, 2)}, {"log.txt", garbage(5000, 3)}};
    for (const auto& [name, content] : originals) write_all(root() / name, content);
    const RunResult created =
        run_trelka(root(), {u"c", u"/ss4096", u"/rn20", u"set.pa3", u"a.bin", u"b.bin", u"log.txt"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    set_files = {{"set.pa3", read_all(root() / "set.pa3")},
                 {"set.vol0+20.pa3", read_all(root() / "set.vol0+20.pa3")}};
  }
  const fs::path& root() const { return dir.path(); }
  // a.bin damaged, b.bin lost, a line appended to log.txt.
  void damage_files() {
    std::string a = originals["a.bin"];
    damage(a, 1000, 20);
    write_all(root() / "a.bin", a);
    fs::remove(root() / "b.bin");
    write_all(root() / "log.txt", originals["log.txt"] + "one more line\n");
  }
  RunResult repair(int expected_exit, std::vector<std::u16string> args) {
    args.insert(args.begin(), u"r");
    RunResult result = run_trelka(root(), args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.output;
    return result;
  }
  void expect_repaired() const {
    for (const auto& [name, content] : originals) EXPECT_EQ(read_all(root() / name), content) << name;
  }
  // The folder as a snapshot shows it: the input files as made, the set,
  // and the files given.
  std::map<fs::path, std::string> with(const std::map<std::string, std::string>& files) const {
    std::map<fs::path, std::string> all;
    const std::string file = std::to_string(int(fs::file_type::regular)) + ":";
    for (const auto* group : {&originals, &set_files, &files})
      for (const auto& [name, content] : *group) all[name] = file + content;
    return all;
  }

  TempDir dir;
  std::map<std::string, std::string> originals, set_files;
};

// The user's files under the names of repair's work and scratch files, old
// and new, and of a kept incomplete file, beside the damaged files: none is
// read as a copy, opened, cut, moved or deleted, and /b backs up what it
// replaces even where an old work file lies beside it.
TEST_F(BesideUserFiles, UserFilesUnderReservedNamesAreLeftAlone) {
  const std::map<std::string, std::string> bystanders = {
      {"a.bin_par.tmp", "the user's a.bin_par.tmp"},
      {"log.txt_par.tmp", "the user's log.txt_par.tmp"},
      {"set_rcv.tmp", "the user's set_rcv.tmp"},
      {std::string("b.bin") + kWorkForm, "the user's work-like file"},
      {"b.bin_par.1-0a1b2c3d.new", "the user's new-like file"},
      {"a.incomplete.bin", "the user's incomplete-like file"},
  };
  for (const auto& [name, content] : bystanders) write_all(root() / name, content);
  damage_files();
  const std::string a = read_all(root() / "a.bin"), log = read_all(root() / "log.txt");
  const RunResult result = repair(16, {u"/b", u"set.pa3"});
  EXPECT_TRUE(result.output.ends_with("\nRepaired successfully\n")) << result.output;
  std::map<std::string, std::string> expected = bystanders;
  expected["a.bin.1"] = a;
  expected["log.txt.1"] = log;
  EXPECT_EQ(snapshot(root()), with(expected));
}

// Files of the set under those names are input files like any other: they
// are checked and repaired, and nothing takes them for repair's own.
TEST_F(BesideUserFiles, InputFilesUnderReservedNamesAreRepaired) {
  fs::remove_all(root());
  fs::create_directories(root());
  originals = {{"data", garbage(20000, 4)},
               {"data_par.tmp", garbage(20000, 5)},
               {"set_rcv.tmp", garbage(9000, 6)},
               {std::string("data") + kWorkForm, garbage(7000, 7)}};
  std::vector<std::u16string> create{u"c", u"/ss1024", u"/rn20", u"set.pa3"};
  for (const auto& [name, content] : originals) {
    write_all(root() / name, content);
    create.push_back(fs::path(name).u16string());
  }
  ASSERT_EQ(run_trelka(root(), create).exit_code, 0);
  for (const auto& [name, content] : originals) {
    std::string damaged = content;
    damage(damaged, 3000, 1);
    write_all(root() / name, damaged);
  }
  fs::remove(root() / "set_rcv.tmp");
  repair(16, {u"set.pa3"});
  expect_repaired();
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{root() / (std::string("data") + kWorkForm)});
  EXPECT_EQ(run_trelka(root(), {u"v", u"set.pa3"}).exit_code, 0);
}

// A run killed once its rebuilt files passed their check leaves them; the
// next run deletes them, and only them: a file of the user's that only
// carries such a name (here a copy put back under one's name) stays.
TEST_F(BesideUserFiles, AKilledRunsFilesGoAndOnlyThey) {
  damage_files();
  const std::string a = read_all(root() / "a.bin");
  const RunResult killed = run_trelka_hooked(root(), {u"r", u"set.pa3"}, "installing:KILL");
  EXPECT_EQ(killed.output.find("Repaired"), std::string::npos) << killed.output;
  EXPECT_EQ(read_all(root() / "a.bin"), a);
  const std::vector<fs::path> left = leftovers(root());
  ASSERT_EQ(left.size(), 2u);
  const fs::path kept = left[0];
  const std::string user_copy = read_all(kept);
  fs::copy_file(kept, root() / "copy");
  fs::remove(kept);
  fs::rename(root() / "copy", kept);
  const RunResult result = repair(16, {u"set.pa3"});
  EXPECT_TRUE(result.output.ends_with("\nRepaired successfully\n")) << result.output;
  expect_repaired();
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{kept});
  EXPECT_EQ(read_all(kept), user_copy);
}

// With /ld and /b a file that cannot be rebuilt is kept under the
// incomplete name; a file of the user's that holds it stays as it is, and
// the next free name takes the rebuilt bytes.
TEST_F(BesideUserFiles, AFailedRebuildTakesAFreeName) {
  std::string a = originals["a.bin"];
  for (size_t slice = 0; slice < 49; ++slice) damage(a, slice * 4096 + 100, 16);
  write_all(root() / "a.bin", a);
  write_all(root() / "a.incomplete.bin", "the user's");
  const RunResult result = repair(20, {u"/ld1", u"/b", u"set.pa3"});
  EXPECT_NE(result.output.find(" Failed   : \"a.bin\"\n"), std::string::npos) << result.output;
  EXPECT_EQ(read_all(root() / "a.bin"), a);
  EXPECT_EQ(read_all(root() / "a.incomplete.bin"), "the user's");
  EXPECT_EQ(fs::file_size(root() / "a.incomplete.2.bin"), 200000u);
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
}

// A complete copy the user keeps under another name while the damaged file
// holds the input's name: copied in, checked, put in place with the damaged
// file as its backup; the copy stays.
TEST_F(BesideUserFiles, ACopyUnderAnotherNameStays) {
  std::string a = originals["a.bin"];
  damage(a, 1000, 20);
  write_all(root() / "a.bin", a);
  write_all(root() / "mycopy", originals["a.bin"]);
  const RunResult result = repair(16, {u"/b", u"set.pa3"});
  EXPECT_NE(result.output.find(" Restored : \"a.bin\"\n"), std::string::npos) << result.output;
  EXPECT_EQ(snapshot(root()), with({{"mycopy", originals["a.bin"]}, {"a.bin.1", a}}));
}

// The copy is checked again once it is copied in: one that changed since
// it was found replaces nothing.
TEST_F(BesideUserFiles, ACopyThatChangedIsNotPutInPlace) {
  std::string a = originals["a.bin"];
  damage(a, 1000, 20);
  write_all(root() / "a.bin", a);
  write_all(root() / "mycopy", originals["a.bin"]);
  TrelkaProcess run(root(), {u"r", u"set.pa3"}, "mending:STOP");
  ASSERT_TRUE(run.wait_stopped());
  std::string changed = originals["a.bin"];
  damage(changed, 150000, 1);
  write_all(root() / "mycopy", changed);
  run.go_on();
  const RunResult result = run.finish();
  EXPECT_EQ(result.exit_code, 20) << result.output;
  EXPECT_NE(result.output.find(" Failed   : \"a.bin\"\n"), std::string::npos) << result.output;
  std::map<std::string, std::string> expected{{"mycopy", changed}};
  originals["a.bin"] = a;
  EXPECT_EQ(snapshot(root()), with(expected));
}

// Two repairs of the same files through two sets at once: the second run
// leaves the first one's work files alone while it waits to install them,
// and each installs only what it rebuilt and checked itself.
TEST_F(BesideUserFiles, TwoRepairsAtOnceKeepToTheirOwnFiles) {
  ASSERT_EQ(run_trelka(root(), {u"c", u"/ss4096", u"/rn20", u"other.pa3", u"a.bin", u"b.bin"}).exit_code, 0);
  damage_files();
  TrelkaProcess first(root(), {u"r", u"set.pa3"}, "installing:STOP");
  ASSERT_TRUE(first.wait_stopped());
  const size_t waiting = leftovers(root()).size();
  EXPECT_EQ(waiting, 2u);
  const RunResult second = run_trelka(root(), {u"r", u"other.pa3"});
  EXPECT_EQ(second.exit_code, 16) << second.output;
  EXPECT_EQ(leftovers(root()).size(), waiting);
  first.go_on();
  const RunResult result = first.finish();
  EXPECT_EQ(result.exit_code, 16) << result.output;
  expect_repaired();
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
}

}  // namespace
