// trelka on Linux as a shell user meets it: names that Windows forbids,
// paths from the current folder, a trailing slash and ".", absolute paths
// and "--", command words, malformed numbers, an existing set and the
// shell's own "*" naming the set's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "set/test_set.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "Parchive 3.0 client version 1.2.1.4 by Orvane\n\n";

// Every file under root with its bytes, by relative path.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = read_all(entry.path());
  return files;
}

// The input names a list of the set shows, in its order.
std::vector<std::string> listed_names(const std::string& output) {
  std::vector<std::string> names;
  const size_t table = output.find("file name\n");
  if (table == std::string::npos) return names;
  for (size_t at = output.find(" : \"", table); at != std::string::npos;
       at = output.find(" : \"", at)) {
    at += 4;
    const size_t end = output.find("\"\n", at);
    names.push_back(output.substr(at, end - at));
  }
  return names;
}

class ShellCli : public testing::Test {
 protected:
  fs::path at(std::string_view relative) const { return dir.path() / relative; }
  std::u16string full(std::string_view relative) const { return at(relative).u16string(); }
  void file(std::string_view relative, std::string_view bytes) const {
    fs::create_directories(at(relative).parent_path());
    write_all(at(relative), bytes);
  }
  // The input names of the set, listed from the test's folder.
  std::vector<std::string> names_in(std::string_view set) const {
    const RunResult listed = run_trelka(dir.path(), {u"l", full(set)});
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    return listed_names(listed.output);
  }
  TempDir dir;
};

// A set made on Linux of names that Windows forbids verifies clean and is
// repaired in place: nothing is renamed, nothing is made beside them.
TEST_F(ShellCli, NamesWindowsForbidsAreKept) {
  const std::vector<std::u16string> names = {
      u"Screenshot 2023-01-01 12:00:00.png", u"aux.c", u"a|b.txt", u"trailing ", u"dots...",
      u"back\\slash", u"con", u"lt<gt>\"q\".txt", u"sub./x ."};
  std::vector<std::u16string> args = {u"c", u"-rr50", u"set.pa3"};
  for (size_t i = 0; i < names.size(); ++i) {
    file(utf8(names[i]), garbage(3000 + 100 * i, static_cast<uint32_t>(i + 1)));
    args.push_back(names[i]);   // as a shell hands them over
  }
  const RunResult created = run_trelka(dir.path(), args);
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const std::map<std::string, std::string> made = files_under(dir.path());

  const RunResult verified = run_trelka(dir.path(), {u"v", u"set.pa3"});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_EQ(verified.output.find("sanitized"), std::string::npos) << verified.output;
  EXPECT_TRUE(verified.output.ends_with("\nAll Files Complete\n")) << verified.output;

  std::string damaged = read_all(at(utf8(names[0])));
  damage(damaged, 100, 50);
  write_all(at(utf8(names[0])), damaged);
  fs::remove(at(utf8(names[2])));
  const RunResult repaired = run_trelka(dir.path(), {u"r", u"set.pa3"});
  EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
  EXPECT_EQ(files_under(dir.path()), made);
}

TEST_F(ShellCli, CommandIsItsLetterOrItsWord) {
  file("f", garbage(5000, 1));
  const std::string usage_start = kBanner + "Usage\n";
  struct Case {
    std::vector<std::u16string> args;
    int exit_code;
    std::string output_start;
  };
  const Case cases[] = {
      {{u"check", u"-rr10", u"set.pa3", u"f"}, 1, usage_start},
      {{u"cx", u"set.pa3", u"f"}, 1, usage_start},
      {{u"Create", u"set.pa3", u"f"}, 1, usage_start},
      {{u"status"}, 1, usage_start},
      {{u"--version"}, 0, "trelka 1.2.1.4\n"},
      {{u"-h"}, 0, usage_start},
      {{u"--help"}, 0, usage_start},
      {{u"trial", u"-rr10", u"set.pa3", u"f"}, 0, kBanner + "Base Directory"},
  };
  for (const Case& c : cases) {
    const RunResult result = run_trelka(dir.path(), c.args);
    const std::string shown = utf8(c.args[0]);
    EXPECT_EQ(result.exit_code, c.exit_code) << shown << "\n" << result.output;
    EXPECT_TRUE(result.output.starts_with(c.output_start)) << shown << "\n" << result.output;
    EXPECT_FALSE(fs::exists(at("set.pa3"))) << shown;
  }
  EXPECT_EQ(run_trelka(dir.path(), {u"--version"}).output, "trelka 1.2.1.4\n");
  const RunResult created = run_trelka(dir.path(), {u"create", u"-rr10", u"set.pa3", u"f"});
  EXPECT_EQ(created.exit_code, 0) << created.output;
  for (const char16_t* word : {u"verify", u"list", u"repair"})
    EXPECT_EQ(run_trelka(dir.path(), {word, u"set.pa3"}).exit_code, 0) << utf8(word);
}

// Where the inputs come from: the current folder, whatever folder the set
// is written to.
TEST_F(ShellCli, InputPathsFromTheCurrentFolder) {
  file("home/backup/Photos/a.jpg", garbage(2000, 1));
  file("home/backup/Photos/sub/b.jpg", garbage(3000, 2));
  file("home/backup/notes.txt", garbage(500, 3));
  const std::vector<std::string> photos = {"Photos/a.jpg", "Photos/sub/b.jpg"};
  struct Case {
    std::string folder;   // the current folder
    std::vector<std::u16string> args;
    std::string set;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // What tab completion types.
      {"home/backup", {u"Photos/"}, "home/backup/slash.pa3", photos},
      {"home/backup/Photos", {u"."}, "home/backup/dot.pa3", photos},
      {"home", {u"backup/Photos"}, "home/backup/below.pa3", photos},
      // "*" of the current folder, not of the set's folder.
      {"home/backup/Photos", {u"*"}, "home/backup/star.pa3", photos},
      {"home/backup/Photos", {u"../notes.txt", u"a.jpg"}, "home/backup/up.pa3",
       {"Photos/a.jpg", "notes.txt"}},
      // Last: its set lies in the folder the others protect.
      {"home/backup/Photos", {u"./"}, "home/backup/Photos/here.pa3", {"a.jpg", "sub/b.jpg"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> args = {u"c", u"-rr10", full(c.set)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult created = run_trelka(at(c.folder), args);
    ASSERT_EQ(created.exit_code, 0) << c.set << "\n" << created.output;
    std::vector<std::string> names = names_in(c.set);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.set;
  }
  // An input outside the base directory (the set's folder) is refused.
  const RunResult outside =
      run_trelka(at("home/backup/Photos"), {u"c", u"-rr10", u"sub/in.pa3", u"a.jpg"});
  EXPECT_EQ(outside.exit_code, 1);
  EXPECT_TRUE(outside.output.ends_with("\nout of base-directory, a.jpg\n")) << outside.output;
  EXPECT_FALSE(fs::exists(at("home/backup/Photos/sub/in.pa3")));
}

// An argument with a second '/' is a path under either prefix, and "--"
// ends the options.
TEST_F(ShellCli, AbsolutePathsAndTheEndOfTheOptions) {
  file("data/notes.txt", garbage(500, 3));
  const std::u16string set = full("data/abs.pa3"), notes = full("data/notes.txt");
  const RunResult slash = run_trelka(dir.path(), {u"c", u"/rr10", set, notes});
  ASSERT_EQ(slash.exit_code, 0) << slash.output;
  const RunResult dash = run_trelka(dir.path(), {u"c", u"-o", u"-rr10", set, notes});
  ASSERT_EQ(dash.exit_code, 0) << dash.output;
  EXPECT_EQ(names_in("data/abs.pa3"), std::vector<std::string>{"notes.txt"});
  const std::vector<std::vector<std::u16string>> commands = {
      {u"v", set}, {u"v", u"/vl1", set}, {u"v", u"-vl1", set}, {u"v", u"--", set},
      {u"r", u"/b", set}, {u"l", set}, {u"l", u"/h", set}};
  for (const auto& args : commands) {
    const RunResult result = run_trelka(dir.path(), args);
    EXPECT_EQ(result.exit_code, 0) << utf8(args[1]) << "\n" << result.output;
  }
  const RunResult ended =
      run_trelka(at("data"), {u"c", u"-rr10", u"--", u"-dash.pa3", u"notes.txt"});
  EXPECT_EQ(ended.exit_code, 0) << ended.output;
  EXPECT_TRUE(fs::exists(at("data/-dash.pa3")));
}

TEST_F(ShellCli, MalformedNumbersWriteNothing) {
  file("f", garbage(5000, 1));
  for (const char16_t* option : {u"-rrabc", u"-rr1O", u"-rr-5", u"-m512", u"-vl9", u"-ldx"}) {
    const RunResult result = run_trelka(dir.path(), {u"c", option, u"x.pa3", u"f"});
    EXPECT_EQ(result.exit_code, 1) << utf8(option);
    EXPECT_EQ(result.output, kBanner + "invalid option, " + utf8(option) + "\n");
    EXPECT_FALSE(fs::exists(at("x.pa3")));
  }
}

// A file the planned set would write is named and nothing is written.
TEST_F(ShellCli, CreateRefusesToReplaceFiles) {
  file("f.bin", garbage(5000, 1));
  struct Case {
    std::string existing;
    std::vector<std::u16string> options;
  };
  const Case cases[] = {
      {"x.pa3", {}},
      {"x.vol0+3.pa3", {}},
      {"x.vol_07.pa3", {}},           // another set's recovery file of the name
      {"f.bin.002", {u"-ls2000"}},    // a piece of the split
  };
  for (const Case& c : cases) {
    file(c.existing, "mine");
    std::vector<std::u16string> args = {u"c", u"-rr10"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {u"x.pa3", u"f.bin"});
    const std::map<std::string, std::string> before = files_under(dir.path());
    const RunResult refused = run_trelka(dir.path(), args);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_TRUE(refused.output.ends_with("\nfile exists, " + at(c.existing).string() +
                                         " (replace it with /o)\n"))
        << refused.output;
    EXPECT_EQ(files_under(dir.path()), before);
    fs::remove(at(c.existing));
  }
  // Without an index file, a file of its name is not the set's.
  file("x.pa3", "mine");
  const RunResult no_index = run_trelka(dir.path(), {u"c", u"-rr10", u"-in", u"x.pa3", u"f.bin"});
  EXPECT_EQ(no_index.exit_code, 0) << no_index.output;
  EXPECT_EQ(read_all(at("x.pa3")), "mine");
}

// Create run again: the shell's "*" names the set's files, which are skipped
// with a note; the set is replaced only with /o, and then the old set's
// other recovery files go, while a user's file of such a name stays.
TEST_F(ShellCli, CreateAgainOverTheShellsStar) {
  file("a.txt", garbage(20000, 1));
  file("b.txt", garbage(30000, 2));
  file("Photos/c.txt", garbage(10000, 3));
  RunResult first = run_trelka_shell(dir.path(), "c -rr20 backup.pa3 *");
  ASSERT_EQ(first.exit_code, 0) << first.output;
  std::vector<std::string> old_volumes;
  for (const auto& [name, bytes] : files_under(dir.path()))
    if (name.starts_with("backup.vol")) old_volumes.push_back(name);
  ASSERT_FALSE(old_volumes.empty());

  const std::map<std::string, std::string> before = files_under(dir.path());
  const RunResult again = run_trelka_shell(dir.path(), "c -rr5 backup.pa3 *");
  EXPECT_EQ(again.exit_code, 1) << again.output;
  EXPECT_NE(again.output.find("file of the recovery set, skipped, backup.pa3\n"), std::string::npos)
      << again.output;
  EXPECT_NE(again.output.find("file of the recovery set, skipped, " + old_volumes[0] + "\n"),
            std::string::npos)
      << again.output;
  EXPECT_TRUE(again.output.ends_with(" (replace it with /o)\n")) << again.output;
  EXPECT_EQ(files_under(dir.path()), before);

  file("backup.vol9+9.pa3", "not a recovery file");
  const RunResult replaced = run_trelka_shell(dir.path(), "c -o -rr5 backup.pa3 *");
  ASSERT_EQ(replaced.exit_code, 0) << replaced.output;
  EXPECT_EQ(read_all(at("backup.vol9+9.pa3")), "not a recovery file");
  fs::remove(at("backup.vol9+9.pa3"));
  for (const std::string& name : old_volumes)
    EXPECT_TRUE(!fs::exists(at(name)) || read_all(at(name)) != before.at(name)) << name;
  std::vector<std::string> names = names_in("backup.pa3");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Photos/c.txt", "a.txt", "b.txt"}));
  const RunResult verified = run_trelka(dir.path(), {u"v", u"backup.pa3"});
  EXPECT_EQ(verified.exit_code, 0) << verified.output;
  EXPECT_EQ(verified.output.find("Useless"), std::string::npos) << verified.output;
}

}  // namespace
