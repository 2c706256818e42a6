#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/part_coder.h"
#include "codec/part_size.h"

namespace {

struct PartSizeCase {
  uint32_t budget, count, slice, range, expected;
};

TEST(BlockPartSize, FollowsTheBudget) {
  constexpr uint32_t G = 2 * 1000;   // group bytes for a replace range of 1000 words
  const PartSizeCase cases[] = {
      // A whole slice fits each block's share: one part.
      {1u << 30, 10, 100 * G, 1000, 100 * G},
      // 30 groups per block, 100 groups per slice: 4 parts of 25 groups.
      {30 * G * 7, 7, 100 * G, 1000, 25 * G},
      // A share of 2.5 groups: 2 whole groups per part (the slice needs 50 parts either way).
      {5 * G / 2 * 4, 4, 100 * G, 1000, 2 * G},
      // Less than a group per block: a group in d = ceil(G / share) parts.
      {700 * 3, 3, 100 * G, 1000, 2 * 334},   // d = 3
      {1999, 1, 100 * G, 1000, 2 * 500},        // d = 2
      // One byte per block still codes word by word.
      {5, 10, 8, 4, 2},
      // A slice smaller than the share of one group per block.
      {1u << 20, 2, 8, 4, 8},
  };
  for (const PartSizeCase& c : cases)
    EXPECT_EQ(block_part_size(c.budget, c.count, c.slice, c.range), c.expected)
        << c.budget << " " << c.count;
}

struct PartChoiceCase {
  uint32_t budget, k, r, slice, range;
  uint64_t beside_fixed, beside_per_word;
  uint32_t expected;   // part bytes
};

TEST(ChoosePartSize, BlockMemoryAndCoderFitTheBudget) {
  constexpr uint32_t G = 2 * 53342;   // a 2000-block set of 1 GiB: slice 536872, 5 groups
  const PartChoiceCase cases[] = {
      // Plenty of budget: the part stops at one group per block.
      {0x44000000, 2000, 200, 536872, 53342, 3u << 20, 200 / 8, G},
      // A 10000-block set of 1 GiB (one group per slice): the block memory
      // stops at 256 MiB, a share of a little under a quarter of a group, so
      // each group is coded in 5 parts.
      {0x44000000, 10000, 3000, 107374, 53687, 3u << 20, 3000 / 8, 2 * 10738},
      // Small data: one part, as the budget alone gives.
      {1u << 24, 2, 1, 8, 4, 1000, 1, 8},
      // Two groups per block would fit the blocks alone, not with the coder's
      // tables: one group per part.
      {2 * G * 3 + 300, 3, 1, 2 * G, 53342, 50000, 0, G},
      // A share of exactly one group leaves no room for the coder: the group
      // is split (into two parts of 26671 words).
      {(G / 64 | 1) * 64 * 4 + 1000, 4, 1, 2 * G, 53342, 4096, 0, 2 * 26671},
      // A budget of a few bytes fits nothing: the part the budget alone gives
      // (a group in 8 parts), which needs less than smaller ones.
      {8, 2, 1, 64, 16, 4096, 0, 2 * 2},
  };
  for (const PartChoiceCase& c : cases) {
    part_plan plan;
    plan.slice_size = c.slice;
    plan.group_bytes = 2 * c.range;
    const auto beside = [&](size_t words) { return c.beside_fixed + c.beside_per_word * words; };
    const block_memory_layout layout = choose_part_size(c.budget, c.k, c.r, c.range, plan, beside);
    EXPECT_EQ(plan.part_bytes, c.expected) << c.budget << " " << c.k;
    const uint64_t need = layout.total + beside(plan.part_bytes / 2);
    if (c.budget > 8) {
      EXPECT_LE(need, c.budget) << c.budget << " " << c.k;
    }
    EXPECT_EQ(layout.stride % 128, 64u);
    EXPECT_GE(layout.stride, plan.part_bytes);
  }
}

std::vector<slice_part> all_parts(const part_plan& plan) {
  std::vector<slice_part> parts;
  slice_part part;
  while (next_slice_part(plan, part)) parts.push_back(part);
  return parts;
}

TEST(SliceParts, WholeGroupsPerPart) {
  // 262144-byte slice: 3 groups of 43691, 43691, 43690 words; two groups per part.
  part_plan plan{262144, 2 * 43691, 4 * 43691};
  const auto parts = all_parts(plan);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].offset, 0u);
  EXPECT_EQ(parts[0].bytes, 4u * 43691);
  EXPECT_EQ(parts[0].groups, 2u);
  EXPECT_EQ(parts[1].offset, 4u * 43691);
  EXPECT_EQ(parts[1].bytes, 2u * 43690);
  EXPECT_EQ(parts[1].first_group, 2u);
  EXPECT_EQ(parts[1].groups, 1u);
  EXPECT_EQ(group_size(plan, 2), 2u * 43690);
}

TEST(SliceParts, SplitGroups) {
  // Groups of 10 words (the last of 6), parts of 4 words: 4 + 4 + 2, then 4 + 2.
  part_plan plan{32, 20, 8};
  const auto parts = all_parts(plan);
  ASSERT_EQ(parts.size(), 5u);
  const uint32_t offsets[] = {0, 8, 16, 20, 28};
  const uint32_t sizes[] = {8, 8, 4, 8, 4};
  const uint32_t groups[] = {0, 0, 0, 1, 1};
  const uint32_t index[] = {0, 1, 2, 0, 1};
  const bool ends[] = {false, false, true, false, true};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].offset, offsets[i]);
    EXPECT_EQ(parts[i].bytes, sizes[i]);
    EXPECT_EQ(parts[i].first_group, groups[i]);
    EXPECT_EQ(parts[i].index_in_group, index[i]);
    EXPECT_EQ(parts[i].ends_group, ends[i]);
  }
  EXPECT_EQ(plan.parts_per_group(), 3u);
}

}  // namespace

namespace {

// The part size computed the long way: lower the group count one by one
// while the slice still needs the same number of parts.
uint32_t part_size_by_steps(uint32_t budget, uint32_t count, uint32_t slice, uint32_t range) {
  const uint64_t group = 2ull * range;
  uint64_t share = std::max<uint64_t>(budget / count, 1);
  if (share < group) return static_cast<uint32_t>(2 * ((range + (group + share - 1) / share - 1) /
                                                        ((group + share - 1) / share)));
  uint64_t n = share / group;
  if (n > 1) {
    uint64_t e = group * n;
    const uint64_t f = (slice + e - 1) / e;
    for (;;) {
      e -= group;
      if ((slice + e - 1) / e != f) break;
      if (--n == 1) break;
    }
  }
  return static_cast<uint32_t>(std::min<uint64_t>(slice, group * n));
}

TEST(BlockPartSize, EqualsTheStepwiseSearch) {
  std::mt19937 gen(5);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t slice = 4 * (1 + gen() % 100000);
    const uint32_t words = slice / 2, groups = (words + 65534) / 65535;
    const uint32_t range = (words + groups - 1) / groups;
    const uint32_t count = 1 + gen() % 3000;
    const uint32_t budget = gen() % (1u << (8 + gen() % 20));
    ASSERT_EQ(block_part_size(budget, count, slice, range),
              part_size_by_steps(budget, count, slice, range))
        << budget << " " << count << " " << slice;
  }
}

}  // namespace

namespace {

TEST(CodewordLength, SmallestPowerOfTwoForTheSymbols) {
  EXPECT_EQ(codeword_length(2, 1), 4u);
  EXPECT_EQ(codeword_length(3, 1), 4u);
  EXPECT_EQ(codeword_length(3, 3), 8u);
  EXPECT_EQ(codeword_length(60, 4), 64u);
  EXPECT_EQ(codeword_length(2000, 200), 4096u);
  EXPECT_EQ(codeword_length(16384, 16384), 32768u);
  EXPECT_EQ(codeword_length(16384, 16383), 32768u);
  EXPECT_EQ(codeword_length(2, 32767), 65536u);
  EXPECT_EQ(codeword_length(32769, 32767), 65536u);
}

}  // namespace
