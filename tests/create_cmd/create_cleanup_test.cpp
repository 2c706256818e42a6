// What create leaves behind when it fails or is cancelled: nothing of the
// set, and the input files as they were. A full disk is a small tmpfs in a
// private mount namespace; an unreadable file is one that the user running
// the program may not read; a cancel is Ctrl-C sent to the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "create_support.h"
#include "e2e/run_trelka.h"

namespace {

using create_test::read_file;
using create_test::write_file;

std::filesystem::path script(const std::filesystem::path& dir, const std::string& name,
                             const std::string& body) {
  const std::filesystem::path path = dir / name;
  write_file(path, "#!/bin/bash\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::u16string utf8ish(const std::filesystem::path& path) { return path.u16string(); }

// A wrapper that runs the program as a user without privileges, for whom
// permissions count; the tests run as root on the build machines.
std::filesystem::path unprivileged(const std::filesystem::path& dir) {
  const std::filesystem::path wrapper =
      script(dir, "as_nobody",
             geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"\n"
                            : "exec \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::all);
  return wrapper;
}

struct FullDisk {
  const char16_t* size;  // of the tmpfs that receives the set
  const char* message;   // the last line before the cleanup
  const char* named;     // the file of the set in that line, when it names one
};

class Failure : public ::testing::TestWithParam<FullDisk> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "in");
    std::filesystem::create_directories(dir_.path() / "out");
    a_ = create_test::random_bytes(300000, 11);
    b_ = create_test::random_bytes(50000, 12);
    write_file(dir_.path() / "in/a.bin", a_);
    write_file(dir_.path() / "in/b.bin", b_);
  }
  void expect_inputs_unchanged() const {
    EXPECT_EQ(read_file(dir_.path() / "in/a.bin"), a_);
    EXPECT_EQ(read_file(dir_.path() / "in/b.bin"), b_);
  }
  TempDir dir_;
  std::string a_, b_;
};

// 4k: the index file does not fit; 16k: the common packets of the recovery
// file do not; 64k: the encoder's recovery blocks do not. In every case the
// set disappears, a half-written index file too, and the message names the
// file that did not fit.
TEST_P(Failure, FullDiskLeavesNoPartOfTheSet) {
  const std::filesystem::path wrapper = script(
      dir_.path(), "on_small_disk",
      "size=$1; shift\n"
      "exec unshare -m bash -c 'mount -t tmpfs -o size=$0 tmpfs out || exit 97; \"$@\"; rc=$?; "
      "echo \"left:$(ls -A out | tr \"\\n\" \" \")\"; exit $rc' \"$size\" \"$@\"\n");
  const RunResult result = run_trelka(dir_.path(),
                                      {GetParam().size, utf8ish(trelka_exe()), u"c", u"/rn200",
                                       u"/ss512", u"/din", u"out/x.pa3", u"in/a.bin", u"in/b.bin"},
                                      wrapper);
  ASSERT_NE(result.exit_code, 97) << "no tmpfs: " << result.output;
  EXPECT_EQ(result.exit_code, 1) << result.output;
  const std::string named =
      *GetParam().named != 0 ? (dir_.path() / "out" / GetParam().named).string() + "\n" : "";
  EXPECT_NE(result.output.find(GetParam().message + named), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("No space left on device\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\nleft:\n"), std::string::npos) << result.output;
  expect_inputs_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Failure,
    ::testing::Values(FullDisk{u"4k", "create index file\r\nNo space left on device\nfile_write_data, ",
                               "x.pa3"},
                      FullDisk{u"16k", "No space left on device\nfile_write_data, ", ""},
                      FullDisk{u"64k", "file_write_data, recovery slice ", ""}));

// Pieces of split files lie beside the input files: a disk that holds the
// inputs and the set but not all pieces leaves the set and no piece.
TEST_F(Failure, FullDiskWhileSplittingRemovesThePieces) {
  const std::filesystem::path wrapper = script(
      dir_.path(), "split_on_small_disk",
      "exec unshare -m bash -c 'mount -t tmpfs -o size=500k tmpfs out || exit 97; "
      "cp in/*.bin out/ && cd out && \"$@\"; rc=$?; echo; "
      "echo \"left:$(ls -A | tr \"\\n\" \" \")\"; exit $rc' trelka \"$@\"\n");
  const RunResult result = run_trelka(
      dir_.path(),
      {trelka_exe().u16string(), u"c", u"/rn2", u"/ls100000", u"x.pa3", u"a.bin", u"b.bin"},
      wrapper);
  ASSERT_NE(result.exit_code, 97) << "no tmpfs: " << result.output;
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find("No space left on device\nWriteFile, split file 0.00"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\nleft:a.bin b.bin x.pa3 x.vol0+2.pa3 \n"), std::string::npos)
      << result.output;
  expect_inputs_unchanged();
}

// An input file that cannot be read stops the command before anything is
// written.
TEST_F(Failure, UnreadableInputWritesNothing) {
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(dir_.path() / "in", std::filesystem::perms::all);
  std::filesystem::permissions(dir_.path() / "in/b.bin", std::filesystem::perms::none);
  const RunResult result =
      run_trelka(dir_.path() / "in",
                 {utf8ish(trelka_exe()), u"c", u"/rn5", u"x.pa3", u"a.bin", u"b.bin"},
                 unprivileged(dir_.path()));
  std::filesystem::permissions(dir_.path() / "in/b.bin", std::filesystem::perms::owner_all);
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find("\nPermission denied\nfile_hash_16, b.bin\n"), std::string::npos)
      << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "in/x.pa3"));
  expect_inputs_unchanged();
}

struct Closed {
  const char16_t* argument;
  std::filesystem::perms mode;  // of the folder "closed"
};

class UnreadableFolder : public ::testing::TestWithParam<Closed> {};

// A folder whose files cannot be listed or examined is refused like an
// unreadable file, not recorded as an empty folder.
TEST_P(UnreadableFolder, EndsCreateBeforeAnythingIsWritten) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  std::filesystem::create_directories(dir.path() / "closed/inner");
  write_file(dir.path() / "closed/x", "x");
  write_file(dir.path() / "open.bin", "open");
  const std::filesystem::path wrapper = unprivileged(dir.path());
  std::filesystem::permissions(dir.path() / "closed", GetParam().mode);
  const RunResult result = run_trelka(
      dir.path(), {utf8ish(trelka_exe()), u"c", u"/rn1", u"p.pa3", GetParam().argument}, wrapper);
  std::filesystem::permissions(dir.path() / "closed", std::filesystem::perms::owner_all);
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find("\nPermission denied\ncannot search folder, " +
                               (dir.path() / "closed/").string() + "\ncannot search inner folder\n"),
            std::string::npos)
      << result.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "p.pa3"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnreadableFolder,
    ::testing::Values(Closed{u"closed", std::filesystem::perms::none},
                      Closed{u"*", std::filesystem::perms::none},
                      // Readable but not searchable: the names without their kinds.
                      Closed{u"closed", std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read}));

// Starts the program with its output going to a file; returns its process.
pid_t start(const std::filesystem::path& dir, const std::vector<std::string>& args,
            const std::filesystem::path& output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0 || chdir(dir.c_str()) != 0) _exit(120);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> argv;
  std::string exe = trelka_exe().string();
  argv.push_back(exe.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(121);
}

// Waits until the output shows text; false after a minute.
bool wait_for_output(const std::filesystem::path& output, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    if (read_file(output).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct Cancel {
  const char* when;  // output after which Ctrl-C comes
  int64_t size;      // of the (sparse) input file
  std::vector<std::string> options;
};

class Cancelled : public ::testing::TestWithParam<Cancel> {};

TEST_P(Cancelled, CtrlCRemovesTheSet) {
  TempDir dir;
  const std::filesystem::path input = dir.path() / "big.bin";
  write_file(input, "head");
  std::filesystem::resize_file(input, static_cast<uintmax_t>(GetParam().size));
  const std::filesystem::path output = dir.path() / "output.txt";
  std::vector<std::string> args{"c"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {"x.pa3", "big.bin"});
  const pid_t pid = start(dir.path(), args, output);
  ASSERT_GT(pid, 0);
  const bool seen = wait_for_output(output, GetParam().when);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(seen) << read_file(output);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << read_file(output);
  EXPECT_NE(read_file(output).find("cancel\n"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "big.bin" || name == "output.txt") << name << " left behind";
  }
  EXPECT_EQ(std::filesystem::file_size(input), static_cast<uintmax_t>(GetParam().size));
  std::ifstream head(input, std::ios::binary);
  char first[4] = {};
  head.read(first, 4);
  EXPECT_EQ(std::string(first, 4), "head");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Cancelled,
    ::testing::Values(Cancel{"calculate checksum", int64_t{6} << 30, {"/rn10"}},
                      Cancel{"create recovery slice", int64_t{768} << 20, {"/rr200", "/lc1"}}));

}  // namespace
