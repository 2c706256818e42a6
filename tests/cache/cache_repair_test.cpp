// The repair command with the verification cache: the slices and recovery
// blocks that a verify run stored are replayed into repair's work and
// scratch files, and the repair goes as it goes without the cache.
#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"
#include "platform/platform.h"
#include "report_text.h"
#include "repair/repair_recovery_set.h"
#include "verify/found_slice.h"
#include "verify/set_on_disk.h"
#include "verify/verify_recovery_set.h"

namespace {

constexpr uint32_t kSliceSize = 256;
constexpr uint64_t kSecond = 10000000;

class CacheRepair : public SetOnDisk {
 protected:
  // The recovery file: an intact block and one whose packet a burst repair
  // makes whole.
  void SetUp() override {
    SetOnDisk::SetUp();
    write("set.pa3", set.index_file());
    std::string repaired = recovery_block(set, kSliceSize, 1, 'q');
    damage(repaired, repaired.size() - 100, 2);
    write("set.vol0+2.pa3", recovery_block(set, kSliceSize, 0, 'r') + repaired);
    run.cache_dir = cache_dir.u16() + platform::kSeparator;
  }

  // The damage every slice of which the files themselves still hold: d.dat
  // shifted by bytes inserted at a slice boundary, with a short burst
  // further on, and b.bin appended to. Dated an hour back, as files are
  // that the cache may keep.
  void damage_inputs() {
    write_inputs(set);
    std::string shifted = set.files()[1].content;
    shifted.insert(2 * kSliceSize, "inserted");
    damage(shifted, 1000, 2);
    write("d.dat", shifted);
    write("sub/b.bin", set.files()[2].content + "appended");
    for (const char* name : {"a.bin", "d.dat", "sub/b.bin", "set.pa3", "set.vol0+2.pa3"})
      ASSERT_TRUE(platform::set_last_write_time(path(name),
                                                platform::system_time() - 3600 * kSecond));
  }

  struct run_result {
    std::string report;
    int exit_code;
    int searched;
  };
  // The report, the exit code, and how many slices the searches found.
  template <typename Command>
  run_result run_command(Command command, int32_t cache_skip) {
    run.cache_skip = cache_skip;
    ConsoleCapture console;
    std::u16string comment;
    searched() = 0;
    set_found_slice_hook([](int32_t, int, int64_t) { ++searched(); });
    const int exit_code = command(run, comment, 0);
    set_found_slice_hook(nullptr);
    return {report_text(console.text()), exit_code, searched()};
  }
  static int& searched() {
    static int found = 0;
    return found;
  }

  void expect_repaired() const {
    for (const TestInput& file : set.files()) EXPECT_EQ(read(file.name), file.content) << file.name;
  }

  TestSet set{{{"a.bin", garbage(2000, 1)}, {"d.dat", garbage(1500, 3)},
               {"sub/b.bin", garbage(700, 2)}},
              kSliceSize,
              2};
  TempDir cache_dir;
};

TEST_F(CacheRepair, ReplayedSlicesAndBlocksRepairAsTheSearchesDid) {
  damage_inputs();
  const run_result plain = run_command(repair_recovery_set, 0);
  EXPECT_EQ(plain.exit_code, 16) << plain.report;
  expect_repaired();

  damage_inputs();
  const run_result verified = run_command(verify_recovery_set, 7);
  EXPECT_EQ(verified.exit_code, 4) << verified.report;
  EXPECT_GT(verified.searched, 0);
  const run_result cached = run_command(repair_recovery_set, 7);
  EXPECT_EQ(cached.searched, 0);
  EXPECT_EQ(cached.report, plain.report);
  EXPECT_EQ(cached.exit_code, plain.exit_code);
  expect_repaired();
  // What the cache says of the repaired files agrees with them.
  const run_result after = run_command(verify_recovery_set, 7);
  EXPECT_EQ(after.exit_code, 0) << after.report;
}

}  // namespace
