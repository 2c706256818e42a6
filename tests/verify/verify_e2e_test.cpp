// The verify command of the built trelka on a set that its create command
// wrote, intact and after its files were damaged in every common way: the
// whole report, the exit code, and that verify changed no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "format/packet.h"
#include "set/test_set.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// "%13d" of a size.
std::string column(uintmax_t size) {
  const std::string text = std::to_string(size);
  return std::string(text.size() < 13 ? 13 - text.size() : 0, ' ') + text;
}

// Everything in a folder tree: what each entry is, and a file's size, time
// and (unless it is large) bytes.
std::map<fs::path, std::string> snapshot(const fs::path& root) {
  constexpr uintmax_t kLargest = 1 << 20;
  std::map<fs::path, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    std::string& seen = entries[entry.path()];
    seen = std::to_string(int(status.type()));
    if (!fs::is_regular_file(status)) continue;
    for (const auto number : {entry.file_size(), uintmax_t(entry.last_write_time().time_since_epoch().count())})
      seen.append(":").append(std::to_string(number));
    if (entry.file_size() <= kLargest) seen.append(":").append(read_all(entry.path()));
  }
  return entries;
}

const std::string kBlocks = "\nRecovery Slice count\t: 10\nRecovery Slice avail\t: 10\n";
const std::string kInputHead =
    "\nInput File Slice count\t: 16\n"
    "Source Block count\t: 15\n"
    "\nInput File count: 5\n"
    "         size  slice/   max status   :  file name\n";

class VerifyE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    a = garbage(10000, 1);
    // Slices 2 and 3 the same as slice 0; a tail of 904 bytes.
    const std::string twin = garbage(1024, 2);
    c = twin + garbage(1024, 3) + twin + twin + garbage(904, 4);
    fs::create_directories(root() / "sub");
    fs::create_directories(root() / "void");
    write_all(root() / "a.bin", a);
    write_all(root() / "c.dat", c);
    write_all(root() / "empty", "");
    write_all(root() / u"sub/b\u00E9.txt", "hello\n");
    const RunResult created = run_trelka(
        root(), {u"c", u"/ss1024", u"/rn10", u"set.pa3", u"a.bin", u"c.dat", u"empty",
                 u"sub/b\u00E9.txt", u"void"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    ASSERT_TRUE(fs::exists(root() / "set.vol0+10.pa3"));
  }
  const fs::path& root() const { return dir.path(); }

  // The report from the PAR file count on; verify must leave every file as
  // it found it.
  std::string verify(int expected_exit, std::vector<std::u16string> args = {u"set.pa3"}) {
    const std::map<fs::path, std::string> before = snapshot(root());
    args.insert(args.begin(), u"v");
    const RunResult result = run_trelka(root(), args);
    EXPECT_EQ(result.exit_code, expected_exit) << result.output;
    EXPECT_TRUE(snapshot(root()) == before) << "verify changed a file";
    const std::string output = without_progress(result.output);
    const size_t from = output.find("\nPAR File count");
    return from == std::string::npos ? output : output.substr(from);
  }
  // The PAR files' lines as create wrote them.
  std::string par_lines(const std::string& index_status = "     10      0 Good     ",
                        const std::string& volume_status = "     29     10 Good     ") const {
    return "\nPAR File count\t: 2\n"
           "         size  packet  slice status   :  file name\n" +
           column(fs::file_size(root() / "set.pa3")) + " " + index_status + ": \"set.pa3\"\n" +
           column(fs::file_size(root() / "set.vol0+10.pa3")) + " " + volume_status +
           ": \"set.vol0+10.pa3\"\n";
  }
  // The lines of the five input files; the default is each one complete.
  static std::string inputs(std::string a = "        10000     10/    10 Complete",
                            std::string c = "         5000      5/     5 Complete",
                            std::string empty = "            0      0/     0 Complete",
                            std::string b = "            6      1/     1 Complete",
                            std::string folder = "            0      0/     0 Complete") {
    return a + " : \"a.bin\"\n" + c + " : \"c.dat\"\n" + empty + " : \"empty\"\n" + b +
           " : \"sub/b\xC3\xA9.txt\"\n" + folder + " : \"void/\"\n";
  }
  // found: by the checks; matched: lost slices made available by identical ones.
  static std::string counts(int found, int blocks_avail, const std::string& verdict,
                            int matched = 0) {
    const int avail = found + matched;
    return "\nInput File Slice found\t: " + std::to_string(found) + "\n" +
           (matched > 0 ? "\nInput File Slice match\t: " + std::to_string(matched) + "\n" : "") +
           "\nInput File Slice avail\t: " + std::to_string(avail) +
           "\nInput File Slice lost\t: " + std::to_string(16 - avail) +
           "\nSource Block avail\t: " + std::to_string(blocks_avail) +
           "\nSource Block lost\t: " + std::to_string(15 - blocks_avail) + "\n\n" + verdict;
  }

  TempDir dir;
  std::string a, c;
};

TEST_F(VerifyE2e, IntactSet) {
  EXPECT_EQ(verify(0), par_lines() + kBlocks + kInputHead + inputs() +
                           counts(16, 15, "All Files Complete\n"));
}

TEST_F(VerifyE2e, DeletedFiles) {
  fs::remove(root() / "a.bin");
  // Its 9 full slices and the packed block that starts with its tail.
  const std::string missing_a = "        10000      0/    10 Missing ";
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead + inputs(missing_a) +
                           counts(6, 5, "Ready to repair\n"));
  fs::remove(root() / "c.dat");
  const std::string missing_c = "         5000      0/     5 Missing ";
  EXPECT_EQ(verify(12), par_lines() + kBlocks + kInputHead + inputs(missing_a, missing_c) +
                            counts(1, 0, "Need 5 more block\n"));
  // An appended file mends without recovery blocks.
  write_all(root() / u"sub/b\u00E9.txt", "hello\nworld\n");
  EXPECT_EQ(verify(12), par_lines() + kBlocks + kInputHead +
                            inputs(missing_a, missing_c, "            0      0/     0 Complete",
                                   "            6      1/     1 Appended") +
                            counts(1, 0, "Need 5 more block\nTry to repair partially\n"));
}

TEST_F(VerifyE2e, TruncatedAppendedAndDamagedFiles) {
  // Shorter than its tail: nothing in it can be found.
  write_all(root() / "c.dat", c.substr(0, 500));
  write_all(root() / "a.bin", a + "more");
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs("        10000     10/    10 Appended",
                                  "         5000      0/     5 Damaged ") +
                           counts(11, 9, "Ready to repair\n"));
  // 20 bytes of the tail damaged, more than a burst the checksums mend.
  std::string damaged = a;
  damage(damaged, 9500, 20);
  write_all(root() / "a.bin", damaged);
  write_all(root() / "c.dat", c);
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs("        10000      9/    10 Damaged ") +
                           counts(15, 14, "Ready to repair\n"));
}

// a.bin has 9 full slices of 1024 bytes and a tail of 784; c.dat 4 full
// slices, three of them alike, and a tail of 904. The damaged file's
// slices are looked for wherever the damage moved them.
struct DamageCase {
  const char* what;
  std::vector<std::u16string> options;   // before the recovery file's name
  std::string a, c, b;                   // the files as damaged
  std::string a_line, c_line, b_line;    // their lines, as far as they differ from Complete
  int found, matched, blocks_avail;
};

TEST_F(VerifyE2e, DamageKinds) {
  const auto flipped = [](std::string bytes, std::initializer_list<size_t> offsets, size_t n) {
    for (const size_t at : offsets) damage(bytes, at, n);
    return bytes;
  };
  const std::string inserted = a.substr(0, 1024) + garbage(100, 7) + a.substr(1024);
  const std::string removed = a.substr(0, 2100) + a.substr(2150);
  // Two bytes 20 apart: more than a burst the checksums mend.
  const std::string twin_damaged = flipped(c, {2048 + 10, 2048 + 30}, 1);
  const std::string complete_a = "        10000     10/    10 Complete";
  const std::string complete_c = "         5000      5/     5 Complete";
  const std::string complete_b = "            6      1/     1 Complete";
  const std::vector<DamageCase> cases = {
      {"an 8-byte burst, mended by the slice's checksum where it is expected", {},
       flipped(a, {3 * 1024 + 100}, 8), c, "hello\n",
       "        10000     10/    10 Damaged ", complete_c, complete_b, 16, 0, 15},
      {"the simple search tests the grid only and leaves the burst", {u"/vl1"},
       flipped(a, {3 * 1024 + 100}, 8), c, "hello\n",
       "        10000      9/    10 Damaged ", complete_c, complete_b, 15, 0, 14},
      {"scattered flipped bytes: two slices lost, a single flip mended", {},
       flipped(flipped(a, {2 * 1024 + 10, 2 * 1024 + 30, 6 * 1024 + 10, 6 * 1024 + 40}, 1),
               {4 * 1024 + 500}, 1),
       c, "hello\n", "        10000      8/    10 Damaged ", complete_c, complete_b, 14, 0, 13},
      {"100 bytes inserted after the first slice", {}, inserted, c, "hello\n",
       "        10000     10/    10 Damaged ", complete_c, complete_b, 16, 0, 15},
      {"100 bytes inserted, on the grid shifted by the difference in size", {u"/vl1"},
       inserted, c, "hello\n", "        10000     10/    10 Damaged ", complete_c, complete_b,
       16, 0, 15},
      {"50 bytes removed inside the third slice", {}, removed, c, "hello\n",
       "        10000      9/    10 Damaged ", complete_c, complete_b, 15, 0, 14},
      {"50 bytes removed, on the shifted grid", {u"/vl1"}, removed, c, "hello\n",
       "        10000      9/    10 Damaged ", complete_c, complete_b, 15, 0, 14},
      {"identical slices: one found by the search, its twin by matching", {}, a, twin_damaged,
       "hello\n", complete_a, "         5000      4/     5 Damaged ", complete_b, 15, 1, 15},
      {"identical slices: the simple search finds both at one place", {u"/vl1"}, a,
       twin_damaged, "hello\n", complete_a, "         5000      5/     5 Damaged ", complete_b,
       16, 0, 15},
      {"a file cut down to its tail, shorter than a slice", {}, a, c.substr(4096), "hello\n",
       complete_a, "         5000      1/     5 Damaged ", complete_b, 12, 0, 11},
      {"a file of one short slice whose last 3 bytes are gone", {}, a, c, "hel", complete_a,
       complete_c, "            6      1/     1 Damaged ", 16, 0, 15},
  };
  for (const DamageCase& test : cases) {
    SCOPED_TRACE(test.what);
    write_all(root() / "a.bin", test.a);
    write_all(root() / "c.dat", test.c);
    write_all(root() / u"sub/b\u00E9.txt", test.b);
    std::vector<std::u16string> args = test.options;
    args.push_back(u"set.pa3");
    EXPECT_EQ(verify(4, args),
              par_lines() + kBlocks + kInputHead +
                  inputs(test.a_line, test.c_line, "            0      0/     0 Complete",
                         test.b_line) +
                  counts(test.found, test.blocks_avail, "Ready to repair\n", test.matched));
  }
}

TEST_F(VerifyE2e, GarbageAmongTheRecoveryFiles) {
  // A file the set's pattern takes in, without one packet: useless.
  write_all(root() / "set.vol10+1.pa3", garbage(3000, 11));
  // Bytes before the packets of the index file: damaged, its packets used.
  write_all(root() / "set.pa3", garbage(100, 12) + read_all(root() / "set.pa3"));
  const std::string lines = par_lines("     10      0 Damaged  ");
  EXPECT_EQ(verify(0), "\nPAR File count\t: 3\n" + lines.substr(lines.find("         size")) +
                           "         3000       0      0 Useless  : \"set.vol10+1.pa3\"\n" +
                           kBlocks + kInputHead + inputs() +
                           counts(16, 15, "All Files Complete\n"));
}

TEST_F(VerifyE2e, EmptyFilesAndFolders) {
  fs::remove(root() / "empty");
  fs::remove(root() / "void");
  const std::string missing = "            0      0/     0 Missing ";
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs("        10000     10/    10 Complete",
                                  "         5000      5/     5 Complete", missing,
                                  "            6      1/     1 Complete", missing) +
                           counts(16, 15, "Ready to repair\n"));
  write_all(root() / "empty", "data");
  fs::create_directory(root() / "void");
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs("        10000     10/    10 Complete",
                                  "         5000      5/     5 Complete",
                                  "            0      0/     0 Appended") +
                           counts(16, 15, "Ready to repair\n"));
}

// Where an input file was, a folder, a pipe or an unreadable file: the
// file is missing, and verify neither waits nor fails.
TEST_F(VerifyE2e, EntriesThatAreNoFiles) {
  fs::remove(root() / "a.bin");
  fs::create_directory(root() / "a.bin");
  const std::string missing_a = "        10000      0/    10 Missing ";
#ifndef _WIN32
  fs::remove(root() / "empty");
  ASSERT_EQ(mkfifo((root() / "empty").c_str(), 0600), 0);
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs(missing_a, "         5000      5/     5 Complete",
                                  "            0      0/     0 Missing ") +
                           counts(6, 5, "Ready to repair\n"));
  fs::remove(root() / "empty");
  write_all(root() / "empty", "");
  ASSERT_EQ(mkfifo((root() / "c.dat").c_str(), 0600), -1);   // taken: replace it
  fs::remove(root() / "c.dat");
  ASSERT_EQ(mkfifo((root() / "c.dat").c_str(), 0600), 0);
  EXPECT_EQ(verify(12), par_lines() + kBlocks + kInputHead +
                            inputs(missing_a, "         5000      0/     5 Missing ") +
                            counts(1, 0, "Need 5 more block\n"));
  // A link to a device, and a pipe that looks like a recovery file.
  fs::remove(root() / "c.dat");
  fs::create_symlink("/dev/zero", root() / "c.dat");
  ASSERT_EQ(mkfifo((root() / "set.vol10+1.pa3").c_str(), 0600), 0);
  EXPECT_EQ(verify(12), par_lines() + kBlocks + kInputHead +
                            inputs(missing_a, "         5000      0/     5 Missing ") +
                            counts(1, 0, "Need 5 more block\n"));
#else
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead + inputs(missing_a) +
                           counts(6, 5, "Ready to repair\n"));
#endif
}

#ifndef _WIN32
TEST_F(VerifyE2e, UnreadableFileIsMissing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fs::permissions(root() / "a.bin", fs::perms::none);
  EXPECT_EQ(verify(4), par_lines() + kBlocks + kInputHead +
                           inputs("        10000      0/    10 Missing ") +
                           counts(6, 5, "Ready to repair\n"));
}
#endif

// Offset of the data of the first recovery block packet in a PAR file.
size_t first_block_data(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    packet_header header;
    if (parse_packet_header(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                            bytes.size() - at, header) &&
        header.type == packet_recovery_block)
      return at + header.header_size() + 2;
  }
  return std::string::npos;
}

TEST_F(VerifyE2e, DamagedRecoveryFile) {
  std::string volume = read_all(root() / "set.vol0+10.pa3");
  const size_t data = first_block_data(volume);
  ASSERT_NE(data, std::string::npos);
  // Two bytes 9 apart: no burst the checksum mends.
  damage(volume, data + 100, 1);
  damage(volume, data + 109, 1);
  write_all(root() / "set.vol0+10.pa3", volume);
  EXPECT_EQ(verify(0), par_lines("     10      0 Good     ", "     28      9 Damaged  ") +
                           "\nRecovery Slice count\t: 10\nRecovery Slice avail\t: 9\n" +
                           kInputHead + inputs() + counts(16, 15, "All Files Complete\n"));
  // With /ld the damaged block counts, as partial.
  EXPECT_EQ(verify(0, {u"/ld1", u"set.pa3"}),
            par_lines("     10      0 Good     ", "     29     10 Damaged  ") +
                "\nRecovery Slice count\t: 10\nRecovery Slice avail\t: 10 (partial : 1)\n" +
                kInputHead + inputs() + counts(16, 15, "All Files Complete\n"));
}

TEST_F(VerifyE2e, RecoveryFileOfAnotherSet) {
  const fs::path other = root() / "other";
  fs::create_directories(other);
  write_all(other / "x.txt", garbage(3000, 9));
  const RunResult created = run_trelka(other, {u"c", u"/rn1", u"set.pa3", u"x.txt"});
  ASSERT_EQ(created.exit_code, 0) << created.output;
  fs::copy_file(other / "set.vol0+1.pa3", root() / "set.vol50+1.pa3");
  fs::remove_all(other);
  const std::string report = verify(0);
  const std::string lines = par_lines();
  EXPECT_EQ(report, "\nPAR File count\t: 3\n" + lines.substr(lines.find("         size")) +
                        column(fs::file_size(root() / "set.vol50+1.pa3")) +
                        "       0      0 Useless  : \"set.vol50+1.pa3\"\n" + kBlocks + kInputHead +
                        inputs() + counts(16, 15, "All Files Complete\n"));
}

TEST_F(VerifyE2e, OnlyTheVolumeFileLeft) {
  const std::string volume_line = column(fs::file_size(root() / "set.vol0+10.pa3")) +
                                  "      29     10 Good     : \"set.vol0+10.pa3\"\n";
  fs::remove(root() / "set.pa3");
  EXPECT_EQ(verify(0), "\nPAR File count\t: 1\n"
                       "         size  packet  slice status   :  file name\n" +
                           volume_line + kBlocks + kInputHead + inputs() +
                           counts(16, 15, "All Files Complete\n"));
}

TEST_F(VerifyE2e, RecoveryFileThatIsAFolderOrAPipe) {
  fs::create_directory(root() / "dir.pa3");
  RunResult result = run_trelka(root(), {u"v", u"dir.pa3"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.output.ends_with("\nvalid file is not found\n")) << result.output;
#ifndef _WIN32
  ASSERT_EQ(mkfifo((root() / "pipe.pa3").c_str(), 0600), 0);
  result = run_trelka(root(), {u"v", u"pipe.pa3"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("cannot find recovery file"), std::string::npos) << result.output;
#endif
}

// Ctrl-C or SIGTERM while the input files are checked and while a damaged
// file is searched for its slices (a burst at its start stops the full
// check at once): verify cancels there and changes nothing.
TEST_F(VerifyE2e, EachStepCancels) {
  std::string head = a;
  damage(head, 10, 1);
  damage(head, 30, 1);
  write_all(root() / "a.bin", head);
  const std::map<fs::path, std::string> before = snapshot(root());
  for (const char* signal : {"INT", "TERM"})
    for (const char* step : {"checking", "searching"}) {
      const std::string hook = std::string(step) + ":" + signal;
      SCOPED_TRACE(hook);
      const RunResult result = run_trelka_hooked(root(), {u"v", u"set.pa3"}, hook);
      EXPECT_EQ(result.exit_code, 2) << result.output;
      EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
      EXPECT_TRUE(snapshot(root()) == before) << "verify changed a file";
    }
}

}  // namespace
