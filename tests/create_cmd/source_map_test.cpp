// The source block map: full slices first, then the tails packed end to end.
#include "create/source_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "create/create_plan.h"

namespace {

struct Block {
  int32_t file;
  uint32_t offset;
  bool operator==(const Block&) const = default;
};

std::vector<Block> map_of(const std::vector<int64_t>& sizes, uint32_t slice) {
  create_plan plan;
  plan.slice_size = slice;
  plan.file_count = static_cast<int32_t>(sizes.size());
  std::vector<file_entry> files(sizes.size());
  int64_t total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    files[i].size = sizes[i];
    total += sizes[i];
  }
  const size_t count = static_cast<size_t>((total + slice - 1) / slice);
  std::vector<source_block> map(count + 1, source_block{-7, 7});
  map_source_blocks(plan, map.data(), files.data());
  EXPECT_EQ(map.back().file, -7) << "more records than source blocks";
  std::vector<Block> out;
  for (size_t i = 0; i < count; ++i) out.push_back({map[i].file, map[i].offset});
  return out;
}

TEST(SourceMap, FullSlicesThenPackedTails) {
  // Tails of 50, 30 and 90 bytes: one block of 50 + 30 + 20, one of the last 70.
  EXPECT_EQ(map_of({250, 30, 90}, 100), (std::vector<Block>{{0, 0}, {0, 0}, {0, 0}, {2, 20}}));
}

TEST(SourceMap, Cases) {
  // Multiples of the slice size have no tail blocks.
  EXPECT_EQ(map_of({200, 100}, 100), (std::vector<Block>{{0, 0}, {0, 0}, {1, 0}}));
  // A block that ends exactly with a tail: the next starts the next tail.
  EXPECT_EQ(map_of({50, 50, 130}, 100), (std::vector<Block>{{2, 0}, {0, 0}, {2, 0}}));
  // Empty files and folders are skipped; a tail longer than the rest of a block.
  EXPECT_EQ(map_of({0, 60, 0, 180, 0}, 100), (std::vector<Block>{{3, 0}, {1, 0}, {3, 40}}));
  // Tails spread over many blocks.
  EXPECT_EQ(map_of({70, 70, 70, 70}, 100), (std::vector<Block>{{0, 0}, {1, 30}, {2, 60}}));
  EXPECT_EQ(map_of({3}, 4), (std::vector<Block>{{0, 0}}));
}

}  // namespace
