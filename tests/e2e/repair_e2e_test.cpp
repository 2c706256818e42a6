// The repair command of the built trelka as a user meets it: a set made by
// its create command, the files damaged in every common way, repaired to
// the same bytes; what a repair that cannot succeed, a backup, a read-only
// file, a link and a hostile set make of it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "set/test_set.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

class RepairE2e : public ::testing::Test {
 public:   // the damage table's functions reach in
  void SetUp() override {
    originals = {{"a.bin", garbage(200000, 1)},
                 {"b.bin", garbage(30000, 2)},
                 {"sub/c.txt", garbage(5000, 3)},
                 {"empty", ""}};
    fs::create_directories(root() / "sub");
    for (const auto& [name, content] : originals) write_all(root() / name, content);
    const RunResult created = run_trelka(
        root(), {u"c", u"/ss4096", u"/rn20", u"set.pa3", u"a.bin", u"b.bin", u"sub/c.txt", u"empty"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    ASSERT_TRUE(fs::exists(root() / "set.vol0+20.pa3"));
    set_files = {read_all(root() / "set.pa3"), read_all(root() / "set.vol0+20.pa3")};
  }
  const fs::path& root() const { return dir.path(); }

  RunResult repair(int expected_exit, std::vector<std::u16string> args = {u"set.pa3"}) {
    args.insert(args.begin(), u"r");
    RunResult result = run_trelka(root(), args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.output;
    return result;
  }
  // Every input file as it was made, the set unchanged, nothing left over.
  void expect_repaired() const {
    for (const auto& [name, content] : originals)
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root() / name)) &&
                  read_all(root() / name) == content)
          << name;
    EXPECT_EQ(read_all(root() / "set.pa3"), set_files[0]);
    EXPECT_EQ(read_all(root() / "set.vol0+20.pa3"), set_files[1]);
    EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
  }
  void change(const std::string& name, size_t at, size_t length) {
    std::string bytes = read_all(root() / name);
    damage(bytes, at, length);
    write_all(root() / name, bytes);
  }

  TempDir dir;
  std::map<std::string, std::string> originals;
  std::vector<std::string> set_files;
};

TEST_F(RepairE2e, EveryDamageIsRepaired) {
  struct Damage {
    const char* what;
    void (*apply)(RepairE2e& t);
  };
  const Damage damages[] = {
      {"deleted", [](RepairE2e& t) { fs::remove(t.root() / "b.bin"); }},
      {"truncated", [](RepairE2e& t) { fs::resize_file(t.root() / "a.bin", 150000); }},
      {"bytes flipped",
       [](RepairE2e& t) {
         t.change("a.bin", 1000, 20);
         t.change("a.bin", 100000, 1);
         t.change("a.bin", 199990, 10);
       }},
      {"bytes inserted",
       [](RepairE2e& t) {
         const std::string a = t.originals["a.bin"];
         write_all(t.root() / "a.bin", a.substr(0, 6000) + garbage(100, 9) + a.substr(6000));
       }},
      {"bytes appended", [](RepairE2e& t) { write_all(t.root() / "b.bin", t.originals["b.bin"] + "more"); }},
      {"renamed", [](RepairE2e& t) { fs::rename(t.root() / "b.bin", t.root() / "b renamed.bin"); }},
      {"moved to another folder",
       [](RepairE2e& t) { fs::rename(t.root() / "sub/c.txt", t.root() / "c.txt"); }},
      {"several at once",
       [](RepairE2e& t) {
         fs::remove(t.root() / "sub/c.txt");
         fs::remove(t.root() / "empty");
         t.change("a.bin", 50000, 4000);
         write_all(t.root() / "b.bin", t.originals["b.bin"] + "more");
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    fs::remove_all(root());
    SetUp();
    d.apply(*this);
    const RunResult result = repair(16);
    EXPECT_TRUE(result.output.ends_with("\nRepaired successfully\n")) << result.output;
    expect_repaired();
    // A renamed or moved copy is moved back.
    for (const char* copy : {"b renamed.bin", "c.txt"}) EXPECT_FALSE(fs::exists(root() / copy)) << copy;
    const RunResult verified = run_trelka(root(), {u"v", u"set.pa3"});
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
  }
}

TEST_F(RepairE2e, NothingToDoChangesNothing) {
  const auto before = snapshot(root());
  const RunResult result = repair(0);
  EXPECT_TRUE(result.output.ends_with("All Files Complete\n")) << result.output;
  EXPECT_TRUE(snapshot(root()) == before);
}

TEST_F(RepairE2e, TooFewBlocksChangesNothing) {
  fs::remove(root() / "a.bin");
  change("b.bin", 10, 100);
  const auto before = snapshot(root());
  const RunResult result = repair(12);
  EXPECT_TRUE(result.output.ends_with("Need 30 more block\n")) << result.output;
  EXPECT_TRUE(snapshot(root()) == before);
}

// Too few blocks for everything: what can be mended without them is, and
// a file whose rebuilt copy fails its check keeps its damaged bytes.
TEST_F(RepairE2e, TooFewBlocksStillMendsWhatItCan) {
  const std::string a = originals["a.bin"];
  write_all(root() / "a.bin", a.substr(0, 8192) + garbage(100, 9) + a.substr(8192));
  change("b.bin", 0, 9000);
  write_all(root() / "sub/c.txt", originals["sub/c.txt"] + "more");
  fs::remove(root() / "set.vol0+20.pa3");
  const std::string damaged = read_all(root() / "b.bin");
  const RunResult result = repair(20);
  EXPECT_NE(result.output.find("Try to repair partially\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(" Failed   : \"b.bin\"\n"), std::string::npos) << result.output;
  EXPECT_TRUE(result.output.ends_with("\nFailed to repair\n")) << result.output;
  EXPECT_EQ(read_all(root() / "a.bin"), a);
  EXPECT_EQ(read_all(root() / "sub/c.txt"), originals["sub/c.txt"]);
  EXPECT_EQ(read_all(root() / "b.bin"), damaged);
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
}

// More slices damaged than there are recovery blocks, each in a few bytes at
// its place: plain repair refuses and changes nothing; /ld takes the damaged
// slices as they lie and corrects them.
TEST_F(RepairE2e, DamagedSlicesInPlaceAreCorrectedWithLd) {
  for (size_t slice = 0; slice < 48; slice += 2) change("a.bin", slice * 4096 + 37 * slice, 16);
  const auto before = snapshot(root());
  const RunResult refused = repair(12);
  EXPECT_TRUE(refused.output.ends_with("Need 4 more block\n")) << refused.output;
  EXPECT_TRUE(snapshot(root()) == before);

  const RunResult verified = run_trelka(root(), {u"v", u"/ld9", u"set.pa3"});
  EXPECT_EQ(verified.exit_code, 4) << verified.output;
  EXPECT_NE(verified.output.find("Input File Slice avail\t: 59 (partial : 24)\n"), std::string::npos)
      << verified.output;
  const RunResult result = repair(16, {u"/ld9", u"set.pa3"});
  EXPECT_TRUE(result.output.ends_with("\nRepaired successfully\n")) << result.output;
  expect_repaired();
}

// Damage /ld cannot correct (the same words of every slice): the attempt
// fails cleanly, with every file as it was and nothing left over.
TEST_F(RepairE2e, DamageBeyondLdChangesNothing) {
  for (size_t slice = 0; slice < 49; ++slice) change("a.bin", slice * 4096 + 100, 16);
  const auto before = snapshot(root());
  const RunResult result = repair(20, {u"/ld1", u"set.pa3"});
  EXPECT_NE(result.output.find("Try to repair with 40% chance\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Failed to correct "), std::string::npos) << result.output;
  EXPECT_TRUE(result.output.ends_with("\nFailed to repair\n")) << result.output;
  EXPECT_TRUE(snapshot(root()) == before);
}

// /b keeps the damaged file under the lowest free number; with all 99 taken
// it is replaced without a backup and the old backups stay as they were.
TEST_F(RepairE2e, BackupsKeepTheDamagedFile) {
  for (const int taken : {3, 99}) {
    SCOPED_TRACE(taken);
    fs::remove_all(root());
    SetUp();
    change("a.bin", 1000, 20);
    const std::string damaged = read_all(root() / "a.bin");
    for (int n = 1; n <= taken; ++n) write_all(root() / ("a.bin." + std::to_string(n)), "earlier");
    repair(16, {u"/b", u"set.pa3"});
    expect_repaired();
    for (int n = 1; n <= taken; ++n) EXPECT_EQ(read_all(root() / ("a.bin." + std::to_string(n))), "earlier");
    if (taken < 99) {
      EXPECT_EQ(read_all(root() / ("a.bin." + std::to_string(taken + 1))), damaged);
    }
    EXPECT_FALSE(fs::exists(root() / "a.bin.100"));
  }
}

// Slices of 8 bytes or less: every file is rebuilt from its slice checksums
// alone, with no recovery file in the set; folders and empty files are made.
TEST_F(RepairE2e, ShortSlicesFoldersAndEmptyFilesNeedNoRecoveryData) {
  fs::remove_all(root());
  fs::create_directories(root() / "d" / "e");
  fs::create_directories(root() / "f");
  originals = {{"d/x.txt", "hello"}, {"y.bin", garbage(37, 7)}, {"z.empty", ""}};
  for (const auto& [name, content] : originals) write_all(root() / name, content);
  const RunResult created = run_trelka(root(), {u"c", u"/ss4", u"/rn0", u"set.pa3", u"d", u"f", u"y.bin", u"z.empty"});
  ASSERT_EQ(created.exit_code, 0) << created.output;
  fs::remove_all(root() / "d");
  fs::remove_all(root() / "f");
  fs::remove(root() / "z.empty");
  change("y.bin", 5, 2);
  const RunResult result = repair(16);
  EXPECT_NE(result.output.find("\nsimple repair\t: 3\n"), std::string::npos) << result.output;
  for (const auto& [name, content] : originals) EXPECT_EQ(read_all(root() / name), content) << name;
  EXPECT_TRUE(fs::is_directory(root() / "d" / "e"));
  EXPECT_TRUE(fs::is_directory(root() / "f"));
  EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
}

#ifndef _WIN32
TEST_F(RepairE2e, RecycledFilesGoToTheTrash) {
  change("a.bin", 1000, 20);
  write_all(root() / "b.bin", originals["b.bin"] + "more");
  const std::string damaged = read_all(root() / "a.bin");
  const fs::path home = root() / "home";
  ASSERT_EQ(setenv("XDG_DATA_HOME", home.c_str(), 1), 0);
  repair(16, {u"/br", u"set.pa3"});
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(home / "Trash" / "info");
  const auto trashed = snapshot(home / "Trash" / "files");
  fs::remove_all(home);
  expect_repaired();
  EXPECT_FALSE(fs::exists(root() / "a.bin.1"));
  EXPECT_FALSE(fs::exists(root() / "b.bin.1"));
  EXPECT_EQ(trashed.size(), 2u);
  EXPECT_EQ(trashed.at("a.bin.1"), "1:" + damaged);
  EXPECT_EQ(trashed.at("b.bin.1"), "1:" + originals["b.bin"] + "more");
}
#endif

TEST_F(RepairE2e, ReadOnlyFilesStayReadOnly) {
  change("a.bin", 1000, 20);
  fs::remove(root() / "b.bin");
  fs::permissions(root() / "a.bin", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  repair(16);
  expect_repaired();
  EXPECT_EQ(fs::status(root() / "a.bin").permissions() & fs::perms::owner_write, fs::perms::none);
}

#ifndef _WIN32
TEST_F(RepairE2e, ALinkIsReplacedAndItsTargetLeftAlone) {
  TempDir outside;
  std::string elsewhere = originals["a.bin"];
  damage(elsewhere, 3000, 10);
  write_all(outside.path() / "a.bin", elsewhere);
  fs::remove(root() / "a.bin");
  fs::create_symlink(outside.path() / "a.bin", root() / "a.bin");
  repair(16);
  expect_repaired();
  EXPECT_EQ(read_all(outside.path() / "a.bin"), elsewhere);
}

// A folder of the set that is now a link to a folder elsewhere: what lies
// there is neither read nor written, whether damaged, appended or intact;
// repair refuses before it changes anything.
TEST_F(RepairE2e, NothingIsWrittenWhereALinkedFolderLeads) {
  for (const std::string& content :
       {garbage(5000, 8), originals["sub/c.txt"] + "more", originals["sub/c.txt"]}) {
    SCOPED_TRACE(content.size());
    TempDir outside;
    write_all(outside.path() / "c.txt", content);
    fs::remove_all(root() / "sub");
    fs::create_symlink(outside.path(), root() / "sub");
    fs::remove(root() / "b.bin");
    const RunResult result = repair(1);
    EXPECT_NE(result.output.find("\na folder on the path is a symbolic link\ncannot create file, "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(snapshot(outside.path()),
              (std::map<fs::path, std::string>{{"c.txt", "1:" + content}}));
    EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
  }
}
#endif

// The damaged files of a run, and a check that each one is either as it was
// before the run or repaired, with nothing of the repair left behind.
class Outcome {
 public:
  Outcome(const fs::path& root, const std::map<std::string, std::string>& originals)
      : root_(root), originals_(originals) {
    for (const auto& [name, content] : originals)
      if (fs::exists(root / name)) damaged_[name] = read_all(root / name);
  }
  void restore() const {
    for (const auto& [name, content] : originals_) {
      fs::remove(root_ / name);
      if (damaged_.count(name)) write_all(root_ / name, damaged_.at(name));
    }
  }
  // Each file untouched or repaired; how many were repaired.
  int expect_untouched_or_repaired(const fs::path& where) const {
    int repaired = 0;
    for (const auto& [name, content] : originals_) {
      const bool present = fs::exists(where / name);
      const std::string now = present ? read_all(where / name) : "";
      const bool untouched = damaged_.count(name) ? present && now == damaged_.at(name) : !present;
      EXPECT_TRUE(untouched || (present && now == content)) << name;
      repaired += !untouched;
    }
    EXPECT_EQ(leftovers(where), std::vector<fs::path>{});
    return repaired;
  }

 private:
  fs::path root_;
  std::map<std::string, std::string> originals_, damaged_;
};

// A repair's files: a.bin damaged in three places, b.bin lost, c.bin with
// bytes appended; large enough that each step takes a while.
class CancelledRepair : public RepairE2e {
 protected:
  void SetUp() override {
    originals = {{"a.bin", garbage(3000000, 4)}, {"b.bin", garbage(1000000, 5)}, {"c.bin", garbage(300000, 6)}};
    for (const auto& [name, content] : originals) write_all(root() / name, content);
    const RunResult created =
        run_trelka(root(), {u"c", u"/ss16384", u"/rn90", u"set.pa3", u"a.bin", u"b.bin", u"c.bin"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    fs::remove(root() / "b.bin");
    for (size_t at : {1000u, 700000u, 2900000u}) change("a.bin", at, 50);
    write_all(root() / "c.bin", originals["c.bin"] + "more");
  }
};

// Ctrl-C or SIGTERM at each step of the repair: it cancels there, and every
// input file is as it was or completely repaired, no work file left.
TEST_F(CancelledRepair, EachStepCancels) {
  const Outcome outcome(root(), originals);
  for (const char* signal : {"INT", "TERM"})
    for (const char* step : {"checking#2", "mending", "restoring", "decoding", "installing", "installed"}) {
      const std::string hook = std::string(step) + ":" + signal;
      SCOPED_TRACE(hook);
      const RunResult result = run_trelka_hooked(root(), {u"r", u"set.pa3"}, hook);
      EXPECT_EQ(result.exit_code, 2) << result.output;
      EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
      outcome.expect_untouched_or_repaired(root());
      outcome.restore();
    }
}

// A run killed at each step, backups asked for: every input file is as it
// was, repaired, or (killed while it was being replaced) under its backup
// name; the next run clears what the killed one left and repairs, and the
// backups hold the damaged files. Windows replaces a file with its backup
// at once, so there the steps between never come and the run ends.
TEST_F(CancelledRepair, AKilledRunIsFinishedByTheNext) {
  const Outcome outcome(root(), originals);
  std::map<std::string, std::string> damaged;
  for (const auto& [name, content] : originals)
    if (fs::exists(root() / name)) damaged[name] = read_all(root() / name);
  for (const char* step : {"checking#2", "mending", "decoding", "replacing#1", "installing",
                           "replacing#2", "installed"}) {
    SCOPED_TRACE(step);
    const RunResult killed =
        run_trelka_hooked(root(), {u"r", u"/b", u"set.pa3"}, std::string(step) + ":KILL");
    for (const auto& [name, content] : originals) {
      const std::string now = fs::exists(root() / name) ? read_all(root() / name) : "";
      const bool as_before = damaged.count(name) ? now == damaged.at(name) : now.empty();
      const bool backed_up = damaged.count(name) && !fs::exists(root() / name) &&
                             read_all(root() / (name + ".1")) == damaged.at(name);
      EXPECT_TRUE(as_before || now == content || backed_up) << name;
    }
    const RunResult next = run_trelka(root(), {u"r", u"/b", u"set.pa3"});
    EXPECT_TRUE(next.exit_code == 16 || (next.exit_code == 0 && killed.exit_code == 16)) << next.output;
    for (const auto& [name, content] : originals) {
      EXPECT_EQ(read_all(root() / name), content) << name;
      if (fs::exists(root() / (name + ".1"))) {
        EXPECT_EQ(read_all(root() / (name + ".1")), damaged.at(name));
      }
      fs::remove(root() / (name + ".1"));
      EXPECT_FALSE(fs::exists(root() / (name + ".2"))) << name;
    }
    EXPECT_EQ(leftovers(root()), std::vector<fs::path>{});
    outcome.restore();
  }
}

#ifndef _WIN32
// Signals at moments the test does not choose, tenths of a whole repair's
// time: whatever they hit, every file is as it was or repaired.
TEST_F(CancelledRepair, ASignalAtAnyMomentLeavesEachFileAsItWasOrRepaired) {
  const Outcome outcome(root(), originals);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_trelka(root(), {u"r", u"set.pa3"}).exit_code, 16);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  outcome.restore();
  for (int tenth = 0; tenth <= 10; ++tenth) {
    const int ms = static_cast<int>(whole.count() * tenth / 10);
    const char* signal = tenth % 2 == 0 ? "TERM" : "INT";
    SCOPED_TRACE(std::string(signal) + " after " + std::to_string(ms) + " ms");
    const RunResult result = run_trelka_signalled_after(root(), {u"r", u"set.pa3"}, ms, signal);
    // A signal that comes before the program takes the signals over ends it
    // at once, before it has touched anything.
    const bool killed = result.exit_code == 128 + SIGTERM && result.output.find("Input File") == std::string::npos;
    EXPECT_TRUE(result.exit_code == 2 || result.exit_code == 16 || killed) << result.output;
    outcome.expect_untouched_or_repaired(root());
    outcome.restore();
  }
}

// A disk that fills during the repair: a clear message, every file as it
// was or repaired, no work file left. The disk is a small tmpfs in a private
// mount namespace that holds the set and the files with a little room.
TEST_F(RepairE2e, AFullDiskEndsCleanly) {
  fs::remove(root() / "b.bin");
  change("a.bin", 1000, 20);
  change("a.bin", 150000, 20);
  const Outcome outcome(root(), originals);
  const fs::path box = dir.path().parent_path() / (dir.path().filename().string() + "-box");
  fs::create_directories(box / "disk");
  fs::create_directories(box / "after");
  const fs::path wrapper = box / "on_small_disk";
  write_all(wrapper,
            "#!/bin/bash\n"
            "in=$1; box=$2; room=$3; shift 3\n"
            "size=$(( $(du -sk \"$in\" | cut -f1) + room ))k\n"
            "exec unshare -m bash -c 'mount -t tmpfs -o size=$0 tmpfs \"$1/disk\" || exit 97; "
            "cp -a \"$2/.\" \"$1/disk/\" && cd \"$1/disk\" && \"${@:3}\"; rc=$?; "
            "cp -a \"$1/disk/.\" \"$1/after/\"; exit $rc' \"$size\" \"$box\" \"$in\" \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  int failed = 0;
  for (int room : {8, 64, 160, 400}) {
    SCOPED_TRACE(std::to_string(room) + " KiB free");
    fs::remove_all(box / "after");
    fs::create_directories(box / "after");
    const RunResult result =
        run_trelka(root(),
                   {root().u16string(), box.u16string(), fs::path(std::to_string(room)).u16string(),
                    trelka_exe().u16string(), u"r", u"set.pa3"},
                   wrapper);
    ASSERT_NE(result.exit_code, 97) << "no tmpfs: " << result.output;
    EXPECT_TRUE(result.exit_code == 1 || result.exit_code == 20 || result.exit_code == 16) << result.output;
    if (result.exit_code != 16) {
      ++failed;
      EXPECT_NE(result.output.find("No space left on device\n"), std::string::npos) << result.output;
    }
    outcome.expect_untouched_or_repaired(box / "after");
  }
  fs::remove_all(box);
  EXPECT_GT(failed, 1);
}
#endif

// Names that a hostile set gives its files: none of them makes repair
// create anything outside the base directory. Slices of 4 bytes rebuild
// every file from its checksums alone.
TEST_F(RepairE2e, HostileNamesStayInTheBaseDirectory) {
  fs::remove_all(root());
  const fs::path base = root() / "base";
  fs::create_directories(base);
  const TestSet set({{"../up.txt", "one"},
                     {"a/../../../up2.txt", "two"},
                     {"/absolute.txt", "three"},
                     {"C:/drive.txt", "four"},
                     {"sub/./dot.txt", "five"},
                     {"con", "six"},
                     {"trailing. ", "seven"},
                     {"a<b>c|d\"e?f*g", "eight"}},
                    4);
  std::string index = set.index_file();
  write_all(base / "set.pa3", index);
  const RunResult result = run_trelka(base, {u"r", u"set.pa3"});
  EXPECT_EQ(result.exit_code, 16) << result.output;
  // Only the base directory is in the folder around it.
  std::vector<fs::path> around;
  for (const auto& entry : fs::directory_iterator(root())) around.push_back(entry.path().filename());
  EXPECT_EQ(around, std::vector<fs::path>{"base"});
  // Every file was made, each with its own bytes, under some name in the base.
  std::map<std::string, int> contents;
  for (const auto& entry : fs::recursive_directory_iterator(base))
    if (entry.is_regular_file() && entry.path().filename() != "set.pa3") ++contents[read_all(entry.path())];
  EXPECT_EQ(contents.size(), 8u);
  for (const auto& [content, count] : contents) EXPECT_EQ(count, 1) << content;
}

}  // namespace
