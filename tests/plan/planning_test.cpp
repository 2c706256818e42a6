// Block planning: the slice size search, recovery blocks and files, split
// size, limits, replace range and the printed plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "create/block_planning.h"
#include "create/recovery_layout.h"
#include "create/slice_planning.h"
#include "format/replace_range.h"
#include "plan_support.h"

namespace {

// Options as the command line leaves them in the run plan.
struct Options {
  // inputs() copies each field into the plan unchanged, except rate, which is cast to int32_t; the
  // empty options {} of the first case are exactly these zero defaults.
  uint32_t slice_size = 0;   // /ss
  int32_t source_count = 0;  // /sn
  uint32_t rate = 0;         // /sr
  uint32_t multiple = 0;     // /sm
  // The cases show how the percentage form rounds: -10 on 168 source blocks plans 16 recovery
  // blocks, -1 on 50 plans 1, and -1000 on 168 plans 1680.
  int32_t recovery = 0;      // /rn, or minus the /rr percentage
  int32_t file_limit = 0;    // /lr (-1 for a value below 1)
  int32_t files = 0;         // /rf
  uint32_t split = 0;        // /ls
  slice_distribution distribution = slice_distribution::uniform;  // /rd
  int repetition = 0;        // /lp
};

// Expected plan after plan_recovery_set, in the order the braced lists of kCases fill it: slice
// size, source count, slice count, full slice count, recovery count, recovery file count, file
// block limit, split size, replace range.
struct Plan {
  uint32_t slice_size;
  int32_t source_count;
  int32_t slice_count;
  int32_t full_slice_count;
  int32_t recovery_count;
  int32_t recovery_file_count;
  int32_t file_block_limit;
  uint32_t split_size;
  int32_t replace_range;
};

// The label is put on each failure through SCOPED_TRACE, so a failing row can be found in the
// table.
struct Case {
  const char* label;
  std::vector<uint64_t> sizes;
  Options options;
  Plan plan;
};

class Planning : public plan_test::Tree {
 protected:
  // Input files of the given sizes, gathered, and the options applied.
  void inputs(const std::vector<uint64_t>& sizes, const Options& o) {
    // Each size becomes a sparse file f0, f1, and so on, entered in the name list, counted and
    // summed, as gathering would leave them. A failed ASSERT here returns only from inputs, not
    // from the test.
    for (size_t i = 0; i < sizes.size(); ++i) {
      std::string name(1, 'f');
      name += std::to_string(i);
      file(name, sizes[i]);
      ASSERT_EQ(add_file_path(plan.names, std::u16string(name.begin(), name.end())), 0);
      ++plan.file_count;
      plan.total_size += static_cast<int64_t>(sizes[i]);
    }
    plan.slice_size = o.slice_size;
    plan.source_count = o.source_count;
    plan.slice_multiple = o.multiple;
    plan.source_rate = static_cast<int32_t>(o.rate);
    plan.recovery_count = o.recovery;
    plan.file_block_limit = o.file_limit;
    plan.recovery_file_count = o.files;
    plan.split_size = o.split;
    plan.options.distribution = o.distribution;
    plan.options.repetition_limit = o.repetition;
  }
};

// Three files of M bytes give the 3000000-byte total most cases plan.
constexpr uint64_t M = 1000000;
constexpr slice_distribution kVariable = slice_distribution::variable;
constexpr slice_distribution kPowerOfTwo = slice_distribution::power_of_two;
constexpr slice_distribution kDecimal = slice_distribution::decimal;

// Worked default row: 3000000 bytes take slices of 17964, 168 source blocks. Each 1000000-byte
// file has 55 full slices and one partial, so 56 per file, 168 slices with 165 full. The replace
// range 8982 is half the slice. With /ss65536 the two counts part: 3000000 needs 46 source blocks,
// but each file needs 16 slices, 48 in all with 45 full. A split size becomes the largest whole
// number of slices under it: /ls100000 gives 5 × 17964 = 89820. A split below one slice is raised
// to one slice, 17964.
const Case kCases[] = {
    {"three files at the default rate", {M, M, M}, {}, {17964, 168, 168, 165, 0, 0, 0, 0, 8982}},
    {"/sn100", {M, M, M}, {.source_count = 100}, {30000, 100, 102, 99, 0, 0, 0, 0, 15000}},
    {"/ss65536", {M, M, M}, {.slice_size = 65536}, {65536, 46, 48, 45, 0, 0, 0, 0, 32768}},
    {"/ss above half the total", {1000}, {.slice_size = 4096}, {500, 2, 2, 2, 0, 0, 0, 0, 250}},
    {"300 bytes", {300}, {}, {148, 3, 3, 2, 0, 0, 0, 0, 74}},
    {"10 bytes", {10}, {}, {4, 3, 3, 2, 0, 0, 0, 0, 2}},
    {"6 bytes", {6}, {}, {4, 2, 2, 1, 0, 0, 0, 0, 2}},
    {"/rr10 of 168", {M, M, M}, {.recovery = -10}, {17964, 168, 168, 165, 16, 1, 16, 0, 8982}},
    {"/rr1 of 50 is 1, not 0",
     {M, M, M},
     {.source_count = 50, .recovery = -1},
     {60000, 50, 51, 48, 1, 1, 1, 0, 30000}},
    {"/rr1000 of 168",
     {M, M, M},
     {.recovery = -1000},
     {17964, 168, 168, 165, 1680, 1, 1680, 0, 8982}},
    {"/rd2 /rn10: 1, 2, 4, 8",
     {M, M, M},
     {.recovery = 10, .distribution = kPowerOfTwo},
     {17964, 168, 168, 165, 10, 4, 8, 0, 8982}},
    {"/rd2 /rn10 /lr3: 1, 2, 3, 3, 3",
     {M, M, M},
     {.recovery = 10, .file_limit = 3, .distribution = kPowerOfTwo},
     {17964, 168, 168, 165, 10, 5, 3, 0, 8982}},
    {"/rd3 /rn30: 1, 1, 2, 5, 10, 10, 20",
     {M, M, M},
     {.recovery = 30, .distribution = kDecimal},
     {17964, 168, 168, 165, 30, 7, 20, 0, 8982}},
    {"/rd1 /rn5", {M, M, M}, {.recovery = 5, .distribution = kVariable}, {17964, 168, 168, 165, 5, 2, 3, 0, 8982}},
    {"/rd1 /rn9", {M, M, M}, {.recovery = 9, .distribution = kVariable}, {17964, 168, 168, 165, 9, 3, 7, 0, 8982}},
    {"/rd1 /rn20", {M, M, M}, {.recovery = 20, .distribution = kVariable}, {17964, 168, 168, 165, 20, 5, 31, 0, 8982}},
    {"/rd1 /rn20 /rf3",
     {M, M, M},
     {.recovery = 20, .files = 3, .distribution = kVariable},
     {17964, 168, 168, 165, 20, 3, 7, 0, 8982}},
    {"/rn10 /lr4", {M, M, M}, {.recovery = 10, .file_limit = 4}, {17964, 168, 168, 165, 10, 3, 4, 0, 8982}},
    {"/rn10 /rf3", {M, M, M}, {.recovery = 10, .files = 3}, {17964, 168, 168, 165, 10, 3, 10, 0, 8982}},
    {"/rn10 /rf20", {M, M, M}, {.recovery = 10, .files = 20}, {17964, 168, 168, 165, 10, 10, 10, 0, 8982}},
    {"/rn100 /lr0: most slices of one file",
     {M, M, M},
     {.recovery = 100, .file_limit = -1},
     {17964, 168, 168, 165, 100, 2, 56, 0, 8982}},
    {"/rn100 /lr0 /ls100000",
     {M, M, M},
     {.recovery = 100, .file_limit = -1, .split = 100000},
     {17964, 168, 168, 165, 100, 20, 5, 89820, 8982}},
    {"/ls below a slice", {M, M, M}, {.split = 1000}, {17964, 168, 168, 165, 0, 0, 0, 17964, 8982}},
    {"/rn5 /rf3 without input data",
     {0, 0},
     {.recovery = 5, .files = 3},
     {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"/rr10 without input data", {0}, {.recovery = -10}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// TearDown then SetUp rebuild the run and the plan for each row and step back into the tree. The
// folder itself is kept, so files of earlier rows remain, but only the names that inputs() adds
// are in the plan.
TEST_F(Planning, Examples) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    inputs(c.sizes, c.options);
    // Captured so that a failing status shows everything the planner printed.
    ConsoleCapture capture;
    ASSERT_EQ(plan_recovery_set(plan), run_status::ok) << capture.text();
    const Plan& p = c.plan;
    EXPECT_EQ(plan.slice_size, p.slice_size);
    EXPECT_EQ(plan.source_count, p.source_count);
    EXPECT_EQ(plan.slice_count, p.slice_count);
    EXPECT_EQ(plan.full_slice_count, p.full_slice_count);
    EXPECT_EQ(plan.recovery_count, p.recovery_count);
    EXPECT_EQ(plan.recovery_file_count, p.recovery_file_count);
    EXPECT_EQ(plan.file_block_limit, p.file_block_limit);
    EXPECT_EQ(plan.split_size, p.split_size);
    EXPECT_EQ(plan.replace_range, p.replace_range);
  }
}

// Redundancy 10 of 168 is 5.95%, printed rounded up as 6.0%. The split size 50000 holds two
// slices, 35928. Power of two with 10 blocks needs 4 files, the largest of 8.
TEST_F(Planning, PrintedPlan) {
  inputs({M, M, M},
         {.recovery = 10, .split = 50000, .distribution = kPowerOfTwo, .repetition = 3});
  ConsoleCapture capture;
  ASSERT_EQ(plan_recovery_set(plan), run_status::ok);
  EXPECT_EQ(capture.text(),
            "Input File count\t: 3\n"
            "Input File total size\t: 3000000\n"
            "Input File Slice size\t: 17964\n"
            "Input File Slice count\t: 168\n"
            "Source Block count\t: 168\n"
            "Recovery Block count\t: 10\n"
            "Redundancy rate\t\t: 6.0%\n"
            "Recovery File count\t: 4\n"
            "Slice distribution\t: 2, power of two (until 8)\n"
            "Packet Repetition limit\t: 3\n"
            "Split size\t\t: 35928\n"
            "Replace range\t\t: 8982\n");
}

// Each distribution other than power of two is run on the same 30-block plan; power of two is
// covered by PrintedPlan.
TEST_F(Planning, PrintedDistributionLines) {
  const std::pair<slice_distribution, std::string> lines[] = {
      {slice_distribution::uniform, "Slice distribution\t: 0, uniform\n"},
      {kVariable, "Slice distribution\t: 1, variable\n"},
      {kDecimal, "Slice distribution\t: 3, decimal weights (until 20)\n"},
  };
  for (const auto& [distribution, line] : lines) {
    TearDown();
    SetUp();
    inputs({M, M, M}, {.recovery = 30, .distribution = distribution});
    ConsoleCapture capture;
    ASSERT_EQ(plan_recovery_set(plan), run_status::ok);
    EXPECT_NE(capture.text().find(line), std::string::npos) << capture.text();
    // 30 of 168 is 17.857...%, rounded up to a tenth.
    EXPECT_NE(capture.text().find("Redundancy rate\t\t: 17.9%\n"), std::string::npos);
  }
}

// With a total of zero no slices are planned. The recovery count requested by /rn5 is then
// dropped, and the rate prints as 0.0%, not as a division by zero.
TEST_F(Planning, OnlyEmptyFilesPlanNothingAndPassTheChecks) {
  inputs({0, 0}, {.recovery = 5});
  ConsoleCapture capture;
  ASSERT_EQ(plan_recovery_set(plan), run_status::ok);
  EXPECT_NE(capture.text().find("Redundancy rate\t\t: 0.0%\n"), std::string::npos);
  EXPECT_TRUE(capture.text().ends_with("Replace range\t\t: 0\n"));
}

// 4 bytes make a single source block. The plan is still printed up to the repetition line before
// the refusal, as the expected tail shows.
TEST_F(Planning, OneSourceBlockCannotBeProtected) {
  inputs({4}, {.recovery = 1});
  ConsoleCapture capture;
  EXPECT_EQ(plan_recovery_set(plan), run_status::error);
  EXPECT_TRUE(capture.text().ends_with("Packet Repetition limit\t: 0\nthere is only one block\n"))
      << capture.text();
}

// 65536 source blocks plus 100 recovery blocks make 65636, over the limit. The source count is
// kept as asked, not lowered to make room.
TEST_F(Planning, TooManyBlocksInAll) {
  inputs({uint64_t{1} << 26}, {.source_count = 65536, .recovery = 100});
  ConsoleCapture capture;
  EXPECT_EQ(plan_recovery_set(plan), run_status::error);
  EXPECT_EQ(plan.source_count, 65536);
  EXPECT_TRUE(capture.text().ends_with("too many total blocks 65636\n")) << capture.text();
}

// A split size that would cut a file into more than 999 pieces is refused
// while planning, before anything is read or written. The message gives the
// file's index in the set, where names are sorted, not in gathering order.
TEST_F(Planning, SplitIntoTooManyPiecesIsRefused) {
  const struct {
    std::u16string name;
    uint64_t size;
  } gathered[] = {{u"z", 2u << 20}, {u"y", 2u << 20}, {u"a", 999 * 1024}};
  // Only the options are applied here; the files are added by hand below so that their names are
  // not the f0, f1 pattern. With 1024-byte pieces, z and y take 2048 pieces each and a takes 999.
  // Sorted as a, y, z, y is the first file over 999, at index 1.
  inputs({}, {.slice_size = 1024, .recovery = 1, .split = 1024});
  for (const auto& input : gathered) {
    file(std::string(input.name.begin(), input.name.end()), input.size);
    ASSERT_EQ(add_file_path(plan.names, input.name), 0);
    ++plan.file_count;
    plan.total_size += static_cast<int64_t>(input.size);
  }
  ConsoleCapture capture;
  EXPECT_EQ(plan_recovery_set(plan), run_status::error);
  EXPECT_TRUE(capture.text().ends_with("Split size\t\t: 1024\ntoo many split file, 1\n"))
      << capture.text();
}

// 999 × 1024 bytes split at 1024 is exactly 999 pieces, the most allowed; the 1000-byte file is
// one piece.
TEST_F(Planning, SplitIntoNineHundredNinetyNinePiecesIsPlanned) {
  inputs({999 * 1024, 1000}, {.slice_size = 1024, .recovery = 1, .split = 1024});
  ConsoleCapture capture;
  EXPECT_EQ(plan_recovery_set(plan), run_status::ok) << capture.text();
}

// f1 was gathered and counted, then removed; planning reads each file's attributes again and stops
// at the first one missing.
TEST_F(Planning, FileThatVanishedBeforeCountingSlices) {
  inputs({1000, 1000}, {});
  std::filesystem::remove(at("f1"));
  ConsoleCapture capture;
  EXPECT_EQ(plan_recovery_set(plan), run_status::error);
  EXPECT_TRUE(capture.text().ends_with("GetFileAttributesEx, f1\n")) << capture.text();
}

// Up to 131068 the range is half the slice; at 131072 half would be 65536, one over the 65535
// symbol limit, so it drops to a quarter, 32768, and 131076 gives 32769.
TEST(ReplaceRange, GroupsOfAtMost65535Symbols) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0}, {4, 2}, {131068, 65534}, {131072, 32768}, {131076, 32769}, {0x40000000, 65529},
  };
  for (const auto& [slice, range] : cases) EXPECT_EQ(compute_replace_range(slice), range) << slice;
}

// Whatever the mode, the chosen size is a multiple of the slice multiple,
// within the code's limits, and its count is the number of blocks it gives.
TEST(SliceSearch, EveryChoiceIsConsistent) {
  // The fields are passed in order as the multiple, given, wish and rate arguments of
  // choose_slice_size.
  struct Mode {
    uint32_t multiple, given;
    int32_t wish, rate;
  };
  const Mode modes[] = {{0, 0, 0, 10}, {0, 0, 0, 1}, {0, 0, 0, 200}, {0, 0, 7, 0},
                        {0, 0, 65536, 0}, {12, 0, 0, 10}, {4096, 0, 100, 0},
                        {0, 4, 0, 0}, {8, 1000, 0, 0}, {0, 0, 1, 0}};
  std::vector<int64_t> totals;
  // Every total from 1 to 300 covers sizes smaller than the minimum slice as well as sizes far
  // beyond 2^32.
  for (int64_t t = 1; t <= 300; ++t) totals.push_back(t);
  for (int64_t t : {4099LL, 65537LL, 999999LL, 3000000LL, 1LL << 33, (1LL << 40) + 7}) totals.push_back(t);
  for (const Mode& m : modes) {
    for (int64_t total : totals) {
      const SliceChoice c = choose_slice_size(total, m.multiple, m.given, m.wish, m.rate);
      // Without a slice multiple the size must still be a multiple of 4.
      const uint32_t d = m.multiple != 0 ? m.multiple : 4;
      SCOPED_TRACE(testing::Message() << "total " << total << " multiple " << m.multiple
                                      << " given " << m.given << " wish " << m.wish << " rate "
                                      << m.rate);
      ASSERT_EQ(c.size % d, 0u);
      ASSERT_GE(c.size, d);
      ASSERT_LE(c.size, 0x40000000u);
      // The count must be the ceiling of total over size, so the last block may be partial but
      // never empty.
      ASSERT_EQ(c.count, (total + c.size - 1) / c.size);
      ASSERT_LE(c.count, 65536);
    }
  }
}

TEST(SliceSearch, SliceMultipleIsKept) {
  const SliceChoice c = choose_slice_size(3000000, 4096, 0, 0, 10);
  EXPECT_EQ(c.size % 4096, 0u);
  EXPECT_EQ(c.count, (3000000 + c.size - 1) / c.size);
}

TEST(SliceSearch, GivenSizeWithMultipleLooksForASmallerRemainder) {
  // 65536 leaves 50224 bytes in the last block; within 1.5 times the size
  // and in steps of 4 a size that divides 3000000 exactly exists.
  const SliceChoice alone = choose_slice_size(3000000, 0, 65536, 0, 0);
  EXPECT_EQ(alone.size, 65536u);
  // A multiple of 4 alongside the given size lets the search move off 65536. The bounds check that
  // it stays within half to one and a half times the given size.
  const SliceChoice searched = choose_slice_size(3000000, 4, 65536, 0, 0);
  EXPECT_EQ(3000000 % searched.size, 0u);
  EXPECT_GE(searched.size, 65536u / 2);
  EXPECT_LE(searched.size, 65536u * 3 / 2);
}

// The plan is built bare, without a run. The block limit starts at the block count so that the
// distribution alone decides it; the result is always 2^files - 1.
TEST(Distribution, VariableFileCounts) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 1}, {3, 2}, {5, 2}, {9, 3},
                                               {10, 4}, {15, 4}, {16, 5}, {32767, 15}};
  for (const auto& [blocks, files] : cases) {
    create_plan plan;
    plan.recovery_count = blocks;
    plan.file_block_limit = blocks;
    plan.options.distribution = kVariable;
    distribute_recovery_files(plan);
    EXPECT_EQ(plan.recovery_file_count, files) << blocks;
    EXPECT_EQ(plan.file_block_limit, (1 << files) - 1) << blocks;
  }
}

}  // namespace
