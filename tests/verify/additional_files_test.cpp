// The search of other files for lost slices stops once a repair is
// possible: a folder full of unrelated files is not read past that point.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "verify/examine_recovery_set.h"
#include "verify/set_on_disk.h"

namespace {

std::atomic<uint64_t> bytes_asked{0};

void count_reads(platform::File&, size_t count) { bytes_asked += count; }

class AdditionalFiles : public SetOnDisk {
 protected:
  void SetUp() override {
    SetOnDisk::SetUp();
    write("set.pa3", set.index_file());
    write_inputs(set);
    std::filesystem::remove(std::filesystem::path(path("a.bin")));
    external = outside / u"a renamed.bin";
    write_all(std::filesystem::path(external), set.files()[0].content);
    platform::set_read_hook(count_reads);
  }
  void TearDown() override {
    platform::set_read_hook(nullptr);
    SetOnDisk::TearDown();
  }
  static void write_all(const std::filesystem::path& file, const std::string& bytes) {
    platform::File out;
    ASSERT_TRUE(out.open(file.u16string(), platform::OpenMode::create_always));
    ASSERT_TRUE(out.write(bytes.data(), bytes.size()));
  }
  // The bytes a verification at level 2 reads, and the slices it leaves lost.
  uint64_t examine(bool name_the_copy, int32_t& lost) {
    run.external_files.clear();
    if (name_the_copy) {
      EXPECT_EQ(add_file_path(run.external_files, external), 0);
    }
    examination done;
    std::u16string comment;
    bytes_asked = 0;
    {
      ConsoleCapture quiet;
      EXPECT_EQ(examine_recovery_set(run, comment, 2, nullptr, done), run_status::ok);
    }
    lost = done.counts.source_lost;
    return bytes_asked;
  }

  TestSet set{{{"a.bin", garbage(20000, 5)}, {"b.bin", garbage(3000, 6)}}, 1024};
  TempDir outside;
  std::u16string external;
};

TEST_F(AdditionalFiles, UnrelatedFilesAreNotReadOnceEnoughIsFound) {
  int32_t lost = -1;
  const uint64_t alone = examine(true, lost);
  EXPECT_EQ(lost, 0);
  constexpr int kUnrelated = 40;
  for (int i = 0; i < kUnrelated; ++i)
    write("unrelated" + std::to_string(i) + ".dat", garbage(8192, uint32_t(100 + i)));
  EXPECT_EQ(examine(true, lost), alone);
  EXPECT_EQ(lost, 0);
  // Without the copy nothing is enough, and every unrelated file is read.
  EXPECT_GE(examine(false, lost), uint64_t(kUnrelated) * 8192);
  EXPECT_EQ(lost, 20);
}

}  // namespace
