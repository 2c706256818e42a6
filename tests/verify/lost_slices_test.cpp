// Lost slices matched without reading, and the damage summary.
#include <gtest/gtest.h>

#include <vector>

#include "set/file_entry.h"
#include "set/recovery_set.h"
#include "verify/damage_summary.h"
#include "verify/file_states.h"
#include "verify/match_lost_slices.h"

namespace {

slice_entry slice(uint32_t length, slice_checksum sum, int32_t state) {
  slice_entry s;
  s.length = length;
  s.checksum = sum;
  s.state = state;
  return s;
}

TEST(MatchLostSlices, ZeroShortAndIdenticalSlices) {
  const slice_checksum a{7, 1, 2}, a_other64{7, 1, 3}, b{9, 4, 4}, zero{};
  std::vector<slice_entry> slices = {
      slice(100, a, kSliceFound),               // 0: available
      slice(100, a, kSliceLost),                // 1: identical to 0
      slice(100, zero, kSliceLost),             // 2: all zero bytes
      slice(6, b, kSliceLost),                  // 3: restorable from its checksum
      slice(100, a_other64, kSliceLost),        // 4: same CRC-32 only
      slice(50, a, kSliceLost),                 // 5: same checksum, other length
      slice(100, b, kSliceInCompleteFile),      // 6: available
      slice(100, b, 0x30),                      // 7: partial counts as lost: identical to 6
      slice(100, a, kSliceIdentical),           // 8: available itself
  };
  EXPECT_EQ(match_lost_slices(5, slices), 4);
  const int32_t states[] = {kSliceFound, kSliceIdentical, kSliceZero, kSliceRestorable,
                            kSliceLost, kSliceLost, kSliceInCompleteFile, kSliceIdentical,
                            kSliceIdentical};
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i].state, states[i]) << i;
  EXPECT_TRUE(slices[1].file == 0 || slices[1].file == 8) << slices[1].file;
  EXPECT_EQ(slices[7].file, 6);
}

TEST(MatchLostSlices, StopsOnceEnoughWereMatched) {
  std::vector<slice_entry> slices = {slice(100, {}, kSliceLost), slice(100, {}, kSliceLost),
                                     slice(4, {1, 2, 3}, kSliceLost)};
  EXPECT_EQ(match_lost_slices(2, slices), 2);
  EXPECT_EQ(slices[2].state, kSliceLost);
}

// Files of 10, 5 and 0 bytes with slice size 4: slices 0-2, 3-4, none.
class DamageSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    set.parameters.slice_size = 4;
    ASSERT_TRUE(set.files.allocate(3));
    ASSERT_TRUE(set.slices.allocate(5));
    set.files[0].size = 10;
    set.files[1].size = 5;
    set.files[1].first_slice = 3;
  }
  recovery_set set;
};

TEST_F(DamageSummary, SelfRestorableFileNeedsEverySlice) {
  set.files[0].state = kFileDamaged;
  set.files[1].state = kFileMissing;
  for (size_t s : {0, 1, 3}) set.slices[s].state = kSliceFound;
  EXPECT_FALSE(has_self_restorable_file(set));
  set.slices[2].state = kSliceRestorable;
  EXPECT_TRUE(has_self_restorable_file(set));
  set.files[0].state = kFileAppended;   // only missing and damaged files count
  EXPECT_FALSE(has_self_restorable_file(set));
  set.slices[4].state = kSliceIdentical;
  EXPECT_TRUE(has_self_restorable_file(set));
  set.slices[3].state = 0x30;           // a partially damaged slice is not available
  EXPECT_FALSE(has_self_restorable_file(set));
}

TEST_F(DamageSummary, CountsWhatARepairWouldDo) {
  const struct {
    int64_t size;
    int32_t state;
    uint32_t added;
  } cases[] = {
      {10, kFileComplete, 0},       {10, kFileAppended, 1},       {10, kFileMoved, 1},
      {10, kFileMissing, kDamageRebuild}, {10, kFileDamaged, kDamageRebuild},
      {0, kFileComplete, 0},        {0, kFolderPresent, 0},       {0, kFileMissing, 1},
      {0, kFileAppended, 1},        {0, kFileMoved, 1},           {0, kFolderMissing, 1},
      {0, kFolderMoved, 1},
  };
  for (const auto& c : cases) {
    file_entry file;
    file.size = c.size;
    file.state = c.state;
    uint32_t summary = 0;
    add_to_damage_summary(summary, file);
    EXPECT_EQ(summary, c.added) << c.size << " " << c.state;
  }
}

}  // namespace
