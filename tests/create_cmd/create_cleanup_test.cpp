// What create leaves behind when it fails or is cancelled: nothing of the
// set, and the input files as they were. A full disk is a small tmpfs in a
// private mount namespace; an unreadable file is one that the user running
// the program may not read; a cancel is Ctrl-C or SIGTERM that the program
// sends itself at a chosen step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

// Ctrl-C or SIGTERM at each step of create (while the inputs are hashed,
// as the recovery data is computed, as each recovery file is written): it
// cancels there and leaves the input files as they were and nothing else.
TEST(Cancelled, EachStepRemovesTheSet) {
  TempDir dir;
  const std::string a = create_test::random_bytes(3000000, 13), b = create_test::random_bytes(500000, 14);
  write_file(dir.path() / "a.bin", a);
  write_file(dir.path() / "b.bin", b);
  for (const char* signal : {"INT", "TERM"})
    for (const char* step : {"hashing", "encoding", "writing", "writing#3"}) {
      const std::string hook = std::string(step) + ":" + signal;
      SCOPED_TRACE(hook);
      const RunResult result =
          run_trelka_hooked(dir.path(), {u"c", u"/rr50", u"/rf3", u"x.pa3", u"a.bin", u"b.bin"}, hook);
      EXPECT_EQ(result.exit_code, 2) << result.output;
      EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"})) << "only the input files";
      EXPECT_EQ(read_file(dir.path() / "a.bin"), a);
      EXPECT_EQ(read_file(dir.path() / "b.bin"), b);
    }
}

}  // namespace
