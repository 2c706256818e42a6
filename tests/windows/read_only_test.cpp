// Read-only files: read-only input files are protected like any other and
// stay read-only, also when repair replaces them; a read-only set lists, and
// a read-only index file is not replaced where the system keeps its owner
// from writing it (wine run by root does not).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

namespace {

// False also when the file's information cannot be read, so a missing file fails the read-only
// checks like a writable one.
bool read_only(const std::filesystem::path& path) {
  platform::FileInfo info;
  return platform::file_info(sample_tree::system_path(path), info) && info.read_only;
}

class ReadOnly : public ::testing::Test {
 protected:
  // Each test starts from a fresh sample tree in data_, under the temporary root that TearDown
  // removes whole.
  void SetUp() override { sample_tree::write(data_); }
  void TearDown() override { sample_tree::remove_tree(root_.path()); }
  // Names the inputs relative to data_, where trelka runs, so x.pa3 is made beside them.
  RunResult create() const {
    std::vector<std::u16string> args{u"c", u"/rn2", u"x.pa3"};
    for (const std::u16string& input : sample_tree::inputs()) args.push_back(input);
    return run_trelka(data_, args);
  }

  TempDir root_;
  // Declared after root_ because members are initialized in declaration order; above root_ it
  // would read a TempDir not yet constructed.
  const std::filesystem::path data_ = root_.path() / "data";
};

// All inputs are made read-only before creating; afterwards each must still be read-only and hold
// its bytes.
TEST_F(ReadOnly, InputFilesAndTheSet) {
  for (const auto& [name, bytes] : sample_tree::files())
    ASSERT_TRUE(platform::set_read_only(sample_tree::system_path(data_ / name), true));
  const RunResult created = create();
  EXPECT_EQ(created.exit_code, 0) << created.output;
  const SetFiles set = set_files(data_);
  // Beyond the sample tree: the index file and one further set file.
  EXPECT_EQ(set.size(), 2u);
  for (const auto& [name, bytes] : sample_tree::files()) {
    EXPECT_TRUE(read_only(data_ / name)) << utf8(name);
    EXPECT_TRUE(sample_tree::read_file(data_ / name) == bytes) << utf8(name);
  }
  // The set is made read-only and then read again after listing, so any file the listing rewrote
  // or added shows as a difference.
  for (const auto& [name, bytes] : set)
    ASSERT_TRUE(platform::set_read_only(sample_tree::system_path(data_ / name), true));
  const RunResult list = run_trelka(data_, {u"l", u"/h", u"x.pa3"});
  EXPECT_EQ(list.exit_code, 0) << list.output;
  EXPECT_TRUE(list.output.ends_with("\nListed successfully\n")) << list.output;
  expect_same_set(set_files(data_), set);
}

// A damaged read-only file and one cut short come back with their bytes and
// stay read-only; with /b the old ones are kept, read-only as they were.
TEST_F(ReadOnly, RepairedFilesStayReadOnly) {
  const RunResult created = create();
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const SetFiles set = set_files(data_);
  // The two files damage() changes in place; the third it deletes, so it carries no read-only
  // state into the repair.
  const std::u16string changed = u"\u0101\u65E5.bin", cut = u"\u0416\u0443\u043A/a.txt";
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with /b" : "without /b");
    // Read-only is cleared so damage() can write them; in the second round they are still
    // read-only from the first repair.
    for (const std::u16string& name : {changed, cut})
      platform::set_read_only(sample_tree::system_path(data_ / name), false);
    sample_tree::damage(data_);
    std::map<std::u16string, std::string> damaged;
    for (const std::u16string& name : {changed, cut}) {
      // The damaged bytes are kept before the files are made read-only again; with /b these must
      // be what the ".1" copies hold.
      damaged[name] = sample_tree::read_file(data_ / name);
      ASSERT_TRUE(platform::set_read_only(sample_tree::system_path(data_ / name), true));
    }
    const RunResult repaired =
        run_trelka(data_, backup ? std::vector<std::u16string>{u"r", u"/b", u"x.pa3"}
                                 : std::vector<std::u16string>{u"r", u"x.pa3"});
    EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
    // Without /b only the set may stand beside the tree; with /b each kept copy is added to what
    // expect_tree_repaired accepts.
    SetFiles expected = set;
    for (const auto& [name, bytes] : damaged) {
      EXPECT_TRUE(read_only(data_ / name)) << utf8(name);
      if (backup) {
        const std::u16string kept = name + u".1";
        EXPECT_TRUE(read_only(data_ / kept)) << utf8(kept);
        expected[kept] = bytes;
      }
    }
    expect_tree_repaired(data_, expected);
  }
}

TEST_F(ReadOnly, IndexFileIsNotReplaced) {
  const std::filesystem::path index = data_ / "x.pa3";
  sample_tree::write_file(index, "old");
  ASSERT_TRUE(platform::set_read_only(sample_tree::system_path(index), true));
  {
    platform::File file;
    if (file.open(sample_tree::system_path(index), platform::OpenMode::read_write)) {
      GTEST_SKIP() << "this system lets the owner write a read-only file";
    }
  }
  const RunResult created = create();
  EXPECT_EQ(created.exit_code, 1) << created.output;
  EXPECT_TRUE(created.output.ends_with("cannot create file, " + utf8(index.u16string()) + "\n"))
      << created.output;
  const SetFiles left = set_files(data_);
  // Nothing beyond the sample tree but that old file, so no partial set file stays behind.
  ASSERT_EQ(left.size(), 1u) << "only the old index file";
  EXPECT_EQ(left.begin()->second, "old");
}

}  // namespace
