// The examination that verify and repair share: repair's own steps run where
// its handle array and scratch file belong, and only repair leaves work
// files for the damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "set/par_handles.h"
#include "verify/damage_summary.h"
#include "verify/examine_recovery_set.h"
#include "verify/file_states.h"
#include "verify/set_on_disk.h"

namespace {

std::string steps;   // repair's steps in the order they ran

int open_handles(const recovery_set& set, par_handles& handles) {
  // The slices are laid out; the tables are not allocated yet.
  steps += "open " + std::to_string(set.parameters.slice_count) + "/" +
           std::to_string(set.slices.size()) + ";";
  return handles.files.allocate(uint64_t(set.par.par_count) + 1) ? 0 : 1;
}

void drop_empty_scratch(par_handles& handles) {
  steps += "drop " + std::to_string(handles.files.size()) + ";";
}

class Examination : public SetOnDisk {
 protected:
  void SetUp() override {
    SetOnDisk::SetUp();
    write("set.pa3", set.index_file());
    write_inputs(set);
    // Two bytes 10 apart in a.bin's second slice: lost, no burst mends it.
    std::string damaged = set.files()[0].content;
    damage(damaged, 17, 1);
    damage(damaged, 27, 1);
    write("a.bin", damaged);
    steps.clear();
  }
  bool exists(std::string_view name) const {
    return std::filesystem::exists(std::filesystem::path(path(name)));
  }

  TestSet set{{{"a.bin", garbage(53, 5)}, {"b.bin", "0123456789"}}, 16};
};

TEST_F(Examination, VerifyLeavesNoWorkFile) {
  examination done;
  std::u16string comment;
  {
    ConsoleCapture quiet;
    ASSERT_EQ(examine_recovery_set(comment, 0, nullptr, done), 0);
  }
  EXPECT_EQ(done.set.files[0].state, kFileDamaged);
  EXPECT_EQ(done.counts.source_lost, 1);
  EXPECT_EQ(done.counts.damage, kDamageRebuild);
  EXPECT_EQ(done.flags & kRepairRun, 0);
  EXPECT_FALSE(exists("a.bin_par.tmp"));
}

TEST_F(Examination, RepairStepsRunInPlaceAndWorkFilesAreMade) {
  par_handles handles;
  const repair_steps repair{&handles, open_handles, drop_empty_scratch};
  examination done;
  std::u16string comment;
  {
    ConsoleCapture quiet;
    ASSERT_EQ(examine_recovery_set(comment, 0, &repair, done), 0);
  }
  EXPECT_EQ(steps, "open 5/0;drop 2;");
  EXPECT_NE(done.flags & kRepairRun, 0);
  EXPECT_EQ(done.counts.source_lost, 1);
  EXPECT_EQ(read("a.bin_par.tmp").size(), 53u);
  EXPECT_FALSE(exists("b.bin_par.tmp"));
}

TEST_F(Examination, AFailedRepairStepEndsIt) {
  par_handles handles;
  const repair_steps repair{&handles, [](const recovery_set&, par_handles&) { return 1; },
                            drop_empty_scratch};
  examination done;
  std::u16string comment;
  ConsoleCapture quiet;
  EXPECT_EQ(examine_recovery_set(comment, 0, &repair, done), 1);
  EXPECT_EQ(steps, "");
  EXPECT_FALSE(exists("a.bin_par.tmp"));
}

}  // namespace
