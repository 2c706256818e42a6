// The examination that verify and repair share: repair's own steps run where
// its sink is opened and filled, and only repair leaves work files for the
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "repair/work_file.h"
#include "set/scratch_sink.h"
#include "verify/check_flags.h"
#include "verify/damage_summary.h"
#include "verify/examine_recovery_set.h"
#include "verify/set_on_disk.h"

namespace {

std::string steps;   // repair's steps in the order they ran

run_status open_sink(const recovery_set& set) {
  // The slices are laid out; the tables are not allocated yet.
  steps += "open " + std::to_string(set.parameters.slice_count) + "/" +
           std::to_string(set.slices.size()) + ";";
  return run_status::ok;
}

void sink_filled() { steps += "filled;"; }

void clear_leftovers(const recovery_set& set) {
  // Before the input files are checked.
  steps += set.files[0].state == file_state::unchecked ? "clear;" : "clear after the checks;";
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
  // The names in the folder that end like a work file's.
  size_t work_files() const {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      count += entry.path().extension() == ".tmp";
    return count;
  }

  TestSet set{{{"a.bin", garbage(53, 5)}, {"b.bin", "0123456789"}}, 16};
};

TEST_F(Examination, VerifyLeavesNoWorkFile) {
  examination done;
  std::u16string comment;
  {
    ConsoleCapture quiet;
    ASSERT_EQ(examine_recovery_set(run, comment, 0, nullptr, done), run_status::ok);
  }
  EXPECT_EQ(done.set.files[0].state, file_state::damaged);
  EXPECT_EQ(done.counts.source_lost, 1);
  EXPECT_EQ(done.counts.damage, kDamageRebuild);
  EXPECT_EQ(done.flags & kRepairRun, 0);
  EXPECT_EQ(work_files(), 0u);
}

TEST_F(Examination, RepairStepsRunInPlaceAndWorkFilesAreMade) {
  scratch_sink sink;
  const repair_steps repair{&sink, open_sink, sink_filled, clear_leftovers,
                            create_work_file};
  examination done;
  std::u16string comment;
  {
    ConsoleCapture quiet;
    ASSERT_EQ(examine_recovery_set(run, comment, 0, &repair, done), run_status::ok);
  }
  EXPECT_EQ(steps, "open 5/0;filled;clear;");
  EXPECT_NE(done.flags & kRepairRun, 0);
  EXPECT_EQ(done.counts.source_lost, 1);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(done.set.work_names[0])), 53u);
  EXPECT_EQ(done.set.work_names[1], u"");
  EXPECT_EQ(work_files(), 1u);
}

TEST_F(Examination, AFailedRepairStepEndsIt) {
  scratch_sink sink;
  const repair_steps repair{&sink, [](const recovery_set&) { return run_status::error; },
                            sink_filled, clear_leftovers};
  examination done;
  std::u16string comment;
  ConsoleCapture quiet;
  EXPECT_EQ(examine_recovery_set(run, comment, 0, &repair, done), run_status::error);
  EXPECT_EQ(steps, "");
  EXPECT_EQ(work_files(), 0u);
}

// The input files are checked several at once, each in full ahead of its
// turn; the report and the states stay those of one file after another.
TEST_F(Examination, SameReportOnOneToEightThreads) {
  // Intact, damaged, appended, too short, missing and empty files, larger
  // ones of several pieces among them so that the checks end out of order
  // and files are checked side by side.
  TestSet many{{{"a.bin", garbage(200000, 1)},
                {"b.bin", garbage(50, 2)},
                {"c.bin", garbage(3000, 3)},
                {"d.bin", garbage(70, 4)},
                {"e.bin", ""},
                {"f.bin", garbage(999, 5)},
                {"g.bin", garbage(16, 6)},
                {"h.bin", garbage(140000, 7)}},
               16};
  write("set.pa3", many.index_file());
  write_inputs(many);
  std::string damaged = many.files()[0].content;
  damage(damaged, 150000, 3);
  write("a.bin", damaged);
  write("c.bin", many.files()[2].content + "more");
  write("d.bin", many.files()[3].content.substr(0, 60));
  std::filesystem::remove(std::filesystem::path(path("f.bin")));
  damaged = many.files()[7].content;
  damage(damaged, 139990, 1);
  write("h.bin", damaged);

  std::string one;
  for (int cpus : {1, 2, 3, 8}) {
    run.machine.cpu_count = cpus;
    examination done;
    std::u16string comment;
    ConsoleCapture console;
    ASSERT_EQ(examine_recovery_set(run, comment, 0, nullptr, done), run_status::ok);
    std::string report = console.text();
    for (const file_entry& file : done.set.files.span())
      report += std::to_string(int(file.state)) + " ";
    for (const slice_entry& slice : done.set.slices.span())
      report += std::to_string(int(slice.state.how)) + "/" + std::to_string(slice.state.damage) + " ";
    if (cpus == 1) one = report;
    EXPECT_EQ(report, one) << cpus << " threads";
  }
  for (const char* line : {"Damaged  : \"a.bin\"", "Complete : \"b.bin\"", "Appended : \"c.bin\"",
                           "Damaged  : \"d.bin\"", "Missing  : \"f.bin\"", "Complete : \"g.bin\"",
                           "Damaged  : \"h.bin\""})
    EXPECT_NE(one.find(line), std::string::npos) << line << "\n" << one;
}

}  // namespace
