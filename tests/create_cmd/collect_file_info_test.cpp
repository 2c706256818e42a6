// The file records create starts from: sizes and head CRCs, checked against
// the plan they must still fit.
#include "create/collect_file_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checksum/crc.h"
#include "create/input_files.h"
#include "create_support.h"

namespace {

class FileInfo : public create_test::InputFolder {
 protected:
  void SetUp() override {
    InputFolder::SetUp();
    head_ = create_test::random_bytes(20000, 3);
    add("a.bin", head_);
    add("b.bin", "tiny");
    std::filesystem::create_directories(dir_.path() / "hollow");
    add_file_path(plan.names, u"hollow" + std::u16string(1, platform::kSeparator));
    ++plan.file_count;
    // The plan for slices of 4096 bytes: 5 + 1 slices, 4 of them full.
    plan.slice_size = 4096;
    plan.slice_count = 6;
    plan.full_slice_count = 4;
  }
  std::string head_;
};

TEST_F(FileInfo, SizesAndHeadCrcs) {
  std::vector<file_entry> files(3);
  ASSERT_EQ(collect_file_info(plan, files.data()), run_status::ok) << console_.text();
  EXPECT_EQ(files[0].size, 20000);
  EXPECT_EQ(files[0].head_crc, ~crc32_update(0xFFFFFFFF, head_.data(), 16384));
  EXPECT_EQ(files[1].size, 4);
  EXPECT_EQ(files[1].head_crc, ~crc32_update(0xFFFFFFFF, "tiny", 4));
  EXPECT_EQ(files[2].size, 0);
  EXPECT_EQ(input_name(plan, files[2]), u"hollow" + std::u16string(1, platform::kSeparator));
}

// A file that changed size since the plan was made would need slices and
// source blocks the plan has no room for.
TEST_F(FileInfo, FileChangedSincePlanning) {
  create_test::write_file(dir_.path() / "b.bin", std::string(4100, 'b'));
  std::vector<file_entry> files(3);
  EXPECT_EQ(collect_file_info(plan, files.data()), run_status::error);
  EXPECT_EQ(console_.text(), "input file size has changed\n");
}

// The same total, spread differently over the files, changes the slices.
TEST_F(FileInfo, SameTotalOtherSlices) {
  create_test::write_file(dir_.path() / "a.bin", std::string(16000, 'a'));
  create_test::write_file(dir_.path() / "b.bin", std::string(4004, 'b'));
  std::vector<file_entry> files(3);
  EXPECT_EQ(collect_file_info(plan, files.data()), run_status::error);
}

TEST_F(FileInfo, MissingFile) {
  std::filesystem::remove(dir_.path() / "b.bin");
  std::vector<file_entry> files(3);
  EXPECT_EQ(collect_file_info(plan, files.data()), run_status::error);
  EXPECT_NE(console_.text().find("GetFileAttributesEx, b.bin\n"), std::string::npos)
      << console_.text();
}

}  // namespace
