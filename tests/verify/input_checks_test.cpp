// The checks of input files: the full file check, the states and lines of
// the input-file and empty-entry checks, and the work files they have made
// in a repair run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/platform.h"
#include "repair/work_file.h"
#include "set/set_file_reading.h"
#include "verify/check_empty_file.h"
#include "verify/check_flags.h"
#include "verify/check_input_file.h"
#include "verify/check_recovery_files.h"
#include "verify/checks_ahead.h"
#include "verify/search_scope.h"
#include "verify/set_on_disk.h"
#include "verify/verify_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr uint32_t kSliceSize = 16;

// Repair's maker of work files in a repair run, none in verify.
work_file_maker maker(int flags) {
  return (flags & kRepairRun) != 0 ? create_work_file : nullptr;
}

class InputChecks : public SetOnDisk {
 protected:
  void SetUp() override {
    SetOnDisk::SetUp();
    write("set.pa3", set.index_file());
    write_inputs(set);
  }
  // The set as verify has it when it starts on the input files.
  void read_checked() {
    ConsoleCapture quiet;
    ASSERT_TRUE(read_set(checked));
    static uint8_t buffer[kReadBufferBytes];
    ASSERT_EQ(check_recovery_files(checked, buffer, nullptr), run_status::ok);
  }
  int verify(int32_t file, int32_t* count) {
    platform::File opened;
    EXPECT_TRUE(opened.open(path(set.files()[size_t(file)].name), platform::OpenMode::read));
    return verify_file(file, count, u"a.bin", opened, checked);
  }
  // The line of one checked file; with search_buffer the fast search's
  // buffer, else the simple search's null.
  std::string check(int32_t file, int flags = 0, const ahead_check& early = {},
                    ahead_search* ahead = nullptr, uint8_t* search_buffer = nullptr) {
    ConsoleCapture console;
    const std::string& name = set.files()[size_t(file)].name;
    search_scope scope(checked);
    const run_status result = set.files()[size_t(file)].content.empty()
                           ? check_empty_file(name, file, checked, scope, {})
                           : check_input_file(search_buffer, name, file, flags, maker(flags),
                                              early, checked, scope, {}, ahead);
    EXPECT_EQ(result, run_status::ok) << console.text();
    return console.text();
  }
  // Plans the checks of files 0 and 1 and makes them ahead.
  void check_ahead_of_turn(int flags, ahead_check (&early)[2], ahead_search (&searches)[2]) {
    const bool searches_ahead = may_search_ahead(checked, flags);
    for (int32_t f = 0; f < 2; ++f)
      plan_input_check(f, flags, maker(flags), searches_ahead, checked, early[f], searches[f]);
    ASSERT_EQ(check_ahead(checked, std::span(early), [](size_t) { return run_status::ok; }), run_status::ok);
  }
  file_state state(int32_t file) const { return checked.files[size_t(file)].state; }
  // The work file the checks made for the file: its bytes, "none" without one.
  std::string work(int32_t file) const {
    const std::u16string& name = checked.work_names[size_t(file)];
    if (name.empty()) return "none";
    std::ifstream in(std::filesystem::path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the folder that end like a work file's.
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
  }
  std::string found_at(int32_t file) const {
    std::string out;
    const file_entry& entry = checked.files[size_t(file)];
    for (int32_t s = 0; s < 4; ++s)
      out += std::to_string(checked.slices[size_t(entry.first_slice + s)].found_at) + " ";
    return out;
  }
  // How each slice is available: 0 lost, 1 in its complete file, 2 found.
  std::string slice_states(int32_t file) const {
    std::string out;
    const file_entry& entry = checked.files[size_t(file)];
    for (int32_t s = 0; s < 4; ++s)
      out += char('0' + int(checked.slices[size_t(entry.first_slice + s)].state.how));
    return out;
  }

  // a.bin: 3 full slices and a tail of 5 bytes.
  TestSet set{{{"a.bin", garbage(53, 5)}, {"sub/b.txt", "0123456789"}, {"e", ""}, {"d/", ""}},
              kSliceSize};
  recovery_set checked;
};

TEST_F(InputChecks, VerifyFileCountsGoodSlicesFromTheStart) {
  read_checked();
  int32_t count = -1;
  EXPECT_EQ(verify(0, &count), kFileIntact);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(slice_states(0), "2222");

  std::string content = set.files()[0].content;
  damage(content, 40, 1);
  write("a.bin", content);
  EXPECT_EQ(verify(0, &count), kFileCheckFailed);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(slice_states(0), "2222");   // from before; the check only adds
  EXPECT_EQ(verify(0, nullptr), kFileCheckFailed);
}

TEST_F(InputChecks, AWrongHeadCrcStopsOnlyTheCheckOfACopy) {
  read_checked();
  checked.files[0].head_crc ^= 1;
  int32_t count = 0;
  EXPECT_EQ(verify(0, &count), kFileCheckFailed);
  EXPECT_EQ(count, 4);
  for (size_t s = 0; s < 4; ++s) checked.slices[s].state = {};
  EXPECT_EQ(verify(0, nullptr), kFileCheckFailed);
  EXPECT_EQ(slice_states(0), "0000");
}

// A head CRC that disagrees while every slice and the MD5 agree: the file
// is damaged, yet every slice is found in place and none is searched for.
TEST_F(InputChecks, AHeadCrcMismatchAloneLeavesEverySliceFound) {
  read_checked();
  checked.files[0].head_crc ^= 1;
  EXPECT_EQ(check(0), "           53      4/     4 Damaged  : \"a.bin\"\n");
  EXPECT_EQ(state(0), file_state::damaged);
  EXPECT_EQ(slice_states(0), "2222");
}

TEST_F(InputChecks, AFileThatShrinksOrGrowsWhileOpen) {
  read_checked();
  platform::File opened, other;
  ASSERT_TRUE(opened.open(path("a.bin"), platform::OpenMode::read));
  ASSERT_TRUE(other.open(path("a.bin"), platform::OpenMode::read_write));
  ASSERT_TRUE(other.set_size(30));
  int32_t count = -1;
  EXPECT_EQ(verify_file(0, &count, u"a.bin", opened, checked), kFileReadFailed);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(slice_states(0), "0000");

  opened.close();
  other.close();
  write("a.bin", set.files()[0].content);
  ASSERT_TRUE(opened.open(path("a.bin"), platform::OpenMode::read));
  ASSERT_TRUE(other.open(path("a.bin"), platform::OpenMode::read_write));
  ASSERT_TRUE(other.seek(53));
  ASSERT_TRUE(other.write("more", 4));
  EXPECT_EQ(verify_file(0, &count, u"a.bin", opened, checked), kFileIntact);
  EXPECT_EQ(count, 4);
}

TEST_F(InputChecks, StatesAndLines) {
  std::string content = set.files()[0].content;
  damage(content, 40, 1);
  write("a.bin", content);
  write("sub/b.txt", "0123456789+");
  read_checked();
  // The damaged slice is lost; the slices before it count as found at their
  // places, the tail after it is found where it belongs.
  EXPECT_EQ(check(0), "           53      3/     4 Damaged  : \"a.bin\"\n");
  EXPECT_EQ(state(0), file_state::damaged);
  EXPECT_EQ(slice_states(0), "2202");
  EXPECT_EQ(found_at(0), "0 16 -1 48 ");
  EXPECT_EQ(check(1), "           10      1/     1 Appended : \"sub/b.txt\"\n");
  EXPECT_EQ(state(1), file_state::appended);
  EXPECT_EQ(check(2), "            0      0/     0 Complete : \"e\"\n");
  EXPECT_EQ(check(3), "            0      0/     0 Complete : \"d/\"\n");
  EXPECT_EQ(state(3), file_state::folder_present);

  // Shorter than its tail less 8 bytes: nothing to search, nothing hashed.
  write("a.bin", content.substr(0, 4));
  write("e", "x");
  std::filesystem::remove(std::filesystem::path(path("d")));
  std::filesystem::remove(std::filesystem::path(path("sub/b.txt")));
  EXPECT_EQ(check(0), "           53      0/     4 Damaged  : \"a.bin\"\n");
  EXPECT_EQ(check(1), "           10      0/     1 Missing  : \"sub/b.txt\"\n");
  EXPECT_EQ(state(1), file_state::missing);
  EXPECT_EQ(check(2), "            0      0/     0 Appended : \"e\"\n");
  EXPECT_EQ(state(2), file_state::appended);
  EXPECT_EQ(check(3), "            0      0/     0 Missing  : \"d/\"\n");
  EXPECT_EQ(state(3), file_state::folder_missing);
}

// The full check made ahead on a hashing thread stands in for the check in
// turn only while the file is still the one it read.
TEST_F(InputChecks, ACheckMadeAheadCountsOnlyForTheFileItRead) {
  std::string content = set.files()[0].content;
  damage(content, 40, 1);
  write("a.bin", content);
  read_checked();
  ahead_check early[2];
  ahead_search searches[2];
  for (int32_t f = 0; f < 2; ++f)
    plan_input_check(f, kSimpleSearch, nullptr, false, checked, early[f], searches[f]);
  write("sub/b.txt", "012345678");   // shorter since planned: not read ahead
  ASSERT_EQ(check_ahead(checked, std::span(early), [](size_t) { return run_status::ok; }), run_status::ok);
  EXPECT_EQ(early[0].result, kFileCheckFailed);
  EXPECT_EQ(early[0].leading, 2);
  EXPECT_EQ(early[1].result, kNotChecked);
  EXPECT_EQ(check(0, 0, early[0]), "           53      3/     4 Damaged  : \"a.bin\"\n");
  EXPECT_EQ(check(1, 0, early[1]), "           10      0/     1 Damaged  : \"sub/b.txt\"\n");

  // Mended after the check ahead, with a later write time.
  write("a.bin", set.files()[0].content);
  ASSERT_TRUE(platform::set_last_write_time(path("a.bin"), early[0].id.last_write_time + 20000000));
  read_checked();
  EXPECT_EQ(check(0, 0, early[0]), "           53      4/     4 Complete : \"a.bin\"\n");
  EXPECT_EQ(slice_states(0), "1111");

  // Planned only for a file that is there and long enough.
  ahead_check none;
  ahead_search nothing;
  std::filesystem::remove(std::filesystem::path(path("a.bin")));
  plan_input_check(0, 0, nullptr, true, checked, none, nothing);
  plan_input_check(2, 0, nullptr, true, checked, none, nothing);
  EXPECT_EQ(none.file, -1);
}

// A damaged file is searched on the checking thread as soon as its check
// ahead fails: the file's turn then finds what the search in turn would
// (line, slice states and places, repair's work file) while the file is
// the one searched, and otherwise the file's slices as they were and no
// work file.
TEST_F(InputChecks, ASearchMadeAheadIsTheSearchInTurn) {
  // Bytes inserted into the second slice: the slices after it are found
  // shifted, and the tail at the end.
  std::string content = set.files()[0].content;
  content.insert(20, "xyz");
  static uint8_t buffer[3 * kSliceSize];
  for (const int flags : {0, kRepairRun}) {
    SCOPED_TRACE(flags);
    write("a.bin", content);
    read_checked();
    const std::string in_turn = check(0, flags, {}, nullptr, buffer);
    const std::string states = slice_states(0), places = found_at(0);
    EXPECT_EQ(in_turn, "           53      3/     4 Damaged  : \"a.bin\"\n");
    EXPECT_EQ(places, "0 -1 35 51 ");
    const std::string made = work(0);
    EXPECT_EQ(made == "none", flags == 0);

    read_checked();
    ahead_check early[2];
    ahead_search searches[2];
    check_ahead_of_turn(flags, early, searches);
    EXPECT_EQ(searches[0].found, 3);
    EXPECT_EQ(searches[1].found, kNotSearched);   // intact
    EXPECT_EQ(check(0, flags, early[0], &searches[0], buffer), in_turn);
    EXPECT_EQ(slice_states(0), states);
    EXPECT_EQ(found_at(0), places);
    EXPECT_EQ(work(0), made);

    // Searched ahead, then damaged elsewhere or mended before its turn (with
    // a later write time): the turn checks and searches the file anew.
    // The other damage is too long for the burst repair.
    std::string other = set.files()[0].content;
    damage(other, 34, 12);
    for (const std::string& changed : {other, set.files()[0].content}) {
      write("a.bin", content);
      read_checked();
      check_ahead_of_turn(flags, early, searches);
      EXPECT_EQ(searches[0].found, 3);
      write("a.bin", changed);
      ASSERT_TRUE(
          platform::set_last_write_time(path("a.bin"), early[0].id.last_write_time + 20000000));
      const bool mended = changed == set.files()[0].content;
      EXPECT_EQ(check(0, flags, early[0], &searches[0], buffer),
                mended ? "           53      4/     4 Complete : \"a.bin\"\n"
                       : "           53      3/     4 Damaged  : \"a.bin\"\n");
      EXPECT_EQ(slice_states(0), mended ? "1111" : "2202");
      EXPECT_EQ(work(0) != "none", flags != 0 && !mended);
    }
  }
}

// A search made ahead keeps how it ended: one called off leaves the file's
// turn called off too, with nothing said and no search of its own.
TEST_F(InputChecks, ASearchAheadCalledOffIsNotMadeAgainInTurn) {
  std::string content = set.files()[0].content;
  content.insert(20, "xyz");
  write("a.bin", content);
  read_checked();
  ahead_check early[2];
  ahead_search searches[2];
  for (int32_t f = 0; f < 2; ++f)
    plan_input_check(f, kRepairRun, create_work_file, true, checked, early[f], searches[f]);
  // The check ahead without its search, which is then made here with the
  // work already called off.
  const auto search = std::move(early[0].after_failure);
  early[0].after_failure = nullptr;
  ASSERT_EQ(check_ahead(checked, std::span(early), [](size_t) { return run_status::ok; }), run_status::ok);
  ASSERT_EQ(early[0].result, kFileCheckFailed);
  platform::File opened;
  ASSERT_TRUE(opened.open(path("a.bin"), platform::OpenMode::read));
  search(early[0], opened, [] { return run_status::cancelled; });
  opened.close();
  EXPECT_EQ(searches[0].status, run_status::cancelled);
  ConsoleCapture console;
  search_scope scope(checked);
  static uint8_t buffer[3 * kSliceSize];
  EXPECT_EQ(check_input_file(buffer, "a.bin", 0, kRepairRun, create_work_file, early[0], checked,
                             scope, {}, &searches[0]),
            run_status::cancelled);
  EXPECT_EQ(console.text(), "");
}

#ifndef _WIN32
// A search ahead that cannot start leaves nothing behind: the file's turn
// takes it up and says why. Here the file's folder becomes a link between the
// plan and the check ahead, so no work file may be made there.
TEST_F(InputChecks, ASearchAheadThatCannotStartIsLeftToTheTurn) {
  TempDir outside;
  write_bytes((outside.path() / "b.txt").u16string(), "01234x6789");
  read_checked();
  ahead_check early[2];
  ahead_search searches[2];
  for (int32_t f = 0; f < 2; ++f)
    plan_input_check(f, kRepairRun, create_work_file, true, checked, early[f], searches[f]);
  std::filesystem::remove_all(std::filesystem::path(path("sub")));
  std::filesystem::create_directory_symlink(outside.path(), std::filesystem::path(path("sub")));
  ASSERT_EQ(check_ahead(checked, std::span(early), [](size_t) { return run_status::ok; }), run_status::ok);
  EXPECT_EQ(early[1].result, kFileCheckFailed);
  EXPECT_EQ(searches[1].found, kNotSearched);
  EXPECT_EQ(work_files(), std::vector<std::string>{});
  ConsoleCapture console;
  search_scope scope(checked);
  EXPECT_EQ(check_input_file(nullptr, "sub/b.txt", 1, kRepairRun, create_work_file, early[1],
                             checked, scope, {}, &searches[1]),
            run_status::error);
  std::string shown;
  platform::utf16_to_utf8(path("sub/b.txt"), shown);
  EXPECT_EQ(console.text(), "a folder on the path is a symbolic link, " + shown +
                                "\n           10      0/     1 Missing  : \"sub/b.txt\"\n"
                                "\na folder on the path is a symbolic link\ncannot create file, " +
                                shown + "_par\n");
  EXPECT_EQ(work(1), "none");
  EXPECT_EQ(work_files(), std::vector<std::string>{});
}
#endif

// What stands at an input file's place is only used when it is a file.
TEST_F(InputChecks, FoldersAndOtherEntriesAreNotTheFile) {
  read_checked();
  std::filesystem::remove(std::filesystem::path(path("a.bin")));
  std::filesystem::create_directory(std::filesystem::path(path("a.bin")));
  std::filesystem::remove(std::filesystem::path(path("e")));
  std::filesystem::create_directory(std::filesystem::path(path("e")));
  std::filesystem::remove(std::filesystem::path(path("d")));
  write("d", "");
  EXPECT_EQ(check(0), "           53      0/     4 Missing  : \"a.bin\"\n");
  EXPECT_EQ(check(2), "            0      0/     0 Missing  : \"e\"\n");
  EXPECT_EQ(check(3), "            0      0/     0 Missing  : \"d/\"\n");
#ifndef _WIN32
  // A named pipe is never opened: the check would wait for a writer.
  std::filesystem::remove(std::filesystem::path(path("sub/b.txt")));
  ASSERT_EQ(mkfifo(std::filesystem::path(path("sub/b.txt")).c_str(), 0600), 0);
  EXPECT_EQ(check(1), "           10      0/     1 Missing  : \"sub/b.txt\"\n");
  std::filesystem::remove(std::filesystem::path(path("e")));
  ASSERT_EQ(mkfifo(std::filesystem::path(path("e")).c_str(), 0600), 0);
  EXPECT_EQ(check(2), "            0      0/     0 Missing  : \"e\"\n");
#endif
}

TEST_F(InputChecks, RepairRebuildsDamagedAndMissingFilesInWorkFiles) {
  std::string content = set.files()[0].content;
  damage(content, 40, 1);
  write("a.bin", content);
  std::filesystem::remove(std::filesystem::path(path("sub/b.txt")));
  // A user's file under the name work files once had is only a bystander.
  write("a.bin_par.tmp", "the user's");
  read_checked();
  check(0, kRepairRun);
  check(1, kRepairRun);
  // The slices verified in place and the tail found after the damage are
  // copied; the damaged slice waits for the rebuild.
  EXPECT_EQ(work(0), set.files()[0].content.substr(0, 32) + std::string(16, '\0') +
                         set.files()[0].content.substr(48));
  EXPECT_EQ(work(1), std::string(10, '\0'));
  EXPECT_EQ(read("a.bin"), content);
  EXPECT_EQ(read("a.bin_par.tmp"), "the user's");

  write("a.bin", set.files()[0].content);
  checked.work_names[0].clear();
  check(0, kRepairRun);
  EXPECT_EQ(work(0), "none");
}

TEST_F(InputChecks, AWorkFileThatCannotBeCreatedEndsTheCheck) {
  read_checked();
  std::filesystem::remove_all(std::filesystem::path(path("sub")));
  write("sub", "a file where the folder was");
  ConsoleCapture console;
  search_scope scope(checked);
  EXPECT_EQ(check_input_file(nullptr, "sub/b.txt", 1, kRepairRun, create_work_file,
                             ahead_check{}, checked, scope, {}),
            run_status::error);
  std::string shown;
  platform::utf16_to_utf8(path("sub/b.txt_par."), shown);
  EXPECT_NE(console.text().find("cannot create file, " + shown), std::string::npos) << console.text();
  EXPECT_EQ(work(1), "none");
}

}  // namespace
