// Lost slices matched without reading, and the damage summary.
#include <gtest/gtest.h>

#include <vector>

#include "set/file_entry.h"
#include "set/recovery_set.h"
#include "verify/damage_summary.h"
#include "verify/match_lost_slices.h"

namespace {

slice_entry slice(uint32_t length, slice_checksum sum, slice_state state) {
  slice_entry s;
  s.length = length;
  s.checksum = sum;
  s.state = state;
  return s;
}

// The first argument caps how many slices are matched. Here 4 can be matched (slices 1, 2, 3 and
// 7), which is under the cap of 5, so all 4 change state.
TEST(MatchLostSlices, ZeroShortAndIdenticalSlices) {
  const slice_checksum a{7, 1, 2}, a_other64{7, 1, 3}, b{9, 4, 4}, zeros{};
  using enum slice_how;
  std::vector<slice_entry> slices = {
      slice(100, a, found),                  // 0: available
      slice(100, a, lost),                   // 1: identical to 0
      slice(100, zeros, lost),               // 2: all zero bytes
      slice(6, b, lost),                     // 3: restorable from its checksum
      slice(100, a_other64, lost),           // 4: same CRC-32 only
      slice(50, a, lost),                    // 5: same checksum, other length
      slice(100, b, in_complete_file),       // 6: available
      slice(100, b, {lost, 0x30}),           // 7: partial counts as lost: identical to 6
      slice(100, a, identical),              // 8: available itself
  };
  // Slices 4 and 5 stay lost because a match needs the same length and the whole checksum.
  EXPECT_EQ(match_lost_slices(5, slices), 4);
  const slice_how states[] = {found, identical, zero, restorable, lost,
                              lost,  in_complete_file, identical, identical};
  for (size_t i = 0; i < slices.size(); ++i) EXPECT_EQ(slices[i].state.how, states[i]) << i;
  // Either earlier copy with the same length and checksum can be the source of slice 1.
  EXPECT_TRUE(slices[1].file == 0 || slices[1].file == 8) << slices[1].file;
  EXPECT_EQ(slices[7].file, 6);
}

// Once two zero slices reach the cap of 2, slice 2 is not examined and keeps its default state.
TEST(MatchLostSlices, StopsOnceEnoughWereMatched) {
  const slice_state lost;
  std::vector<slice_entry> slices = {slice(100, {}, lost), slice(100, {}, lost),
                                     slice(4, {1, 2, 3}, lost)};
  EXPECT_EQ(match_lost_slices(2, slices), 2);
  EXPECT_EQ(slices[2].state, slice_state{});
}

// Files of 10, 5 and 0 bytes with slice size 4: slices 0-2, 3-4, none.
class DamageSummary : public ::testing::Test {
 protected:
  // files[2] keeps size 0 and no slices, and file 0 starts at slice 0 by default.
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

// True when a missing or damaged file has all of its slices available as found, restorable or
// identical. Trace: file 0 needs slices 0–2 and turns true once slice 2 is restorable. After file
// 0 becomes appended, file 1 needs slices 3 and 4, so the result is true only while both are
// available.
TEST_F(DamageSummary, SelfRestorableFileNeedsEverySlice) {
  set.files[0].state = file_state::damaged;
  set.files[1].state = file_state::missing;
  for (size_t s : {0, 1, 3}) set.slices[s].state = {slice_how::found};
  EXPECT_FALSE(has_self_restorable_file(set));
  set.slices[2].state = {slice_how::restorable};
  EXPECT_TRUE(has_self_restorable_file(set));
  set.files[0].state = file_state::appended;   // only missing and damaged files count
  EXPECT_FALSE(has_self_restorable_file(set));
  set.slices[4].state = {slice_how::identical};
  EXPECT_TRUE(has_self_restorable_file(set));
  set.slices[3].state = {slice_how::lost, 0x30};   // a partially damaged slice is not available
  EXPECT_FALSE(has_self_restorable_file(set));
}

// Each case starts from an empty summary. A file with data that is missing or damaged adds
// kDamageRebuild. A file that is appended or moved, an empty file that is missing, and a folder
// that is missing or moved each add 1.
TEST_F(DamageSummary, CountsWhatARepairWouldDo) {
  using enum file_state;
  const struct {
    int64_t size;
    file_state state;
    uint32_t added;
  } cases[] = {
      {10, complete, 0},       {10, appended, 1},       {10, moved, 1},
      {10, missing, kDamageRebuild}, {10, damaged, kDamageRebuild},
      {0, complete, 0},        {0, folder_present, 0},  {0, missing, 1},
      {0, appended, 1},        {0, moved, 1},           {0, folder_missing, 1},
      {0, folder_moved, 1},
  };
  for (const auto& c : cases) {
    file_entry file;
    file.size = c.size;
    file.state = c.state;
    uint32_t summary = 0;
    add_to_damage_summary(summary, file);
    EXPECT_EQ(summary, c.added) << c.size << " " << int(c.state);
  }
}

}  // namespace
