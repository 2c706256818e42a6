#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "set/recovery_set.h"
#include "set/slice_tables.h"

namespace {

// A set of files with these sizes, described and laid out: no table built.
void described(recovery_set& set, const std::vector<int64_t>& sizes, uint32_t slice_size) {
  set.parameters.slice_size = slice_size;
  set.parameters.file_count = int32_t(sizes.size());
  ASSERT_EQ(allocate_file_table(set), run_status::ok);
  for (size_t i = 0; i < sizes.size(); ++i) {
    set.files[i].size = sizes[i];
    set.files[i].description = packet_read::intact;
  }
}

// The same, laid out, with the slice and source block tables built.
struct Layout {
  recovery_set set;
  const set_parameters& p = set.parameters;
  std::span<file_entry> files;
  std::span<slice_entry> slices;
  std::span<block_entry> blocks;

  Layout(const std::vector<int64_t>& sizes, uint32_t slice_size) {
    described(set, sizes, slice_size);
    EXPECT_EQ(layout_slices(set), 0);
    EXPECT_EQ(allocate_slice_tables(set), run_status::ok);
    build_slice_tables(set);
    files = set.files.span();
    slices = set.slices.span();
    blocks = set.blocks.span();
  }
};

TEST(SliceLayout, FilesOfTenZeroAndTwentyFiveBytes) {
  const Layout l({10, 0, 25}, 8);
  EXPECT_EQ(l.p.total_size, 35);
  EXPECT_EQ(l.p.full_slice_count, 4);
  EXPECT_EQ(l.p.slice_count, 6);
  EXPECT_EQ(l.p.source_count, 5);
  EXPECT_EQ(l.slices.size(), 6u);
  EXPECT_EQ(l.blocks.size(), 5u);
  EXPECT_EQ(l.files[0].first_slice, 0);
  EXPECT_EQ(l.files[1].first_slice, 0);
  EXPECT_EQ(l.files[2].first_slice, 2);
  EXPECT_EQ(l.files[0].checksums, packet_read::none);
  EXPECT_EQ(l.files[1].checksums, packet_read::intact);
  EXPECT_EQ(l.files[2].checksums, packet_read::none);

  const int32_t owners[] = {0, 0, 2, 2, 2, 2};
  const uint32_t lengths[] = {8, 2, 8, 8, 8, 1};
  for (size_t s = 0; s < 6; ++s) {
    EXPECT_EQ(l.slices[s].file, owners[s]) << s;
    EXPECT_EQ(l.slices[s].length, lengths[s]) << s;
    EXPECT_EQ(l.slices[s].found_at, -1);
    EXPECT_EQ(l.slices[s].state, slice_state{});
  }
  const int32_t first[] = {0, 2, 3, 4, 1};
  for (size_t b = 0; b < 5; ++b) {
    EXPECT_EQ(l.blocks[b].first_slice, first[b]) << b;
    EXPECT_EQ(l.blocks[b].offset, 0) << b;
  }
}

TEST(SliceLayout, TailsPackAcrossBlocks) {
  const Layout l({6, 6}, 8);
  ASSERT_EQ(l.p.source_count, 2);
  EXPECT_EQ(l.p.full_slice_count, 0);
  EXPECT_EQ(l.blocks[0].first_slice, 0);
  EXPECT_EQ(l.blocks[0].offset, 0);
  EXPECT_EQ(l.blocks[1].first_slice, 1);
  EXPECT_EQ(l.blocks[1].offset, 2);
}

TEST(SliceLayout, BlockEndingExactlyAtATailStartsTheNextAtTheNextTail) {
  // Tails 5, 3, 7, 4 at slice size 8: 5+3 fill block 0; 7 starts block 1,
  // 1 byte of the 4 completes it; block 2 starts at offset 1 of that tail.
  const Layout l({5, 8 + 3, 7, 4}, 8);
  ASSERT_EQ(l.p.source_count, 1 + 3);
  EXPECT_EQ(l.blocks[0].first_slice, 1);   // the full slice of file 1
  EXPECT_EQ((std::pair{l.blocks[1].first_slice, l.blocks[1].offset}), (std::pair{0, 0}));
  EXPECT_EQ((std::pair{l.blocks[2].first_slice, l.blocks[2].offset}), (std::pair{3, 0}));
  EXPECT_EQ((std::pair{l.blocks[3].first_slice, l.blocks[3].offset}), (std::pair{4, 1}));
}

TEST(SliceLayout, RecoveryBlocksTheSetCannotUse) {
  struct Case {
    int32_t recovery;
    std::vector<int64_t> sizes;
    int32_t kept;
  };
  const Case cases[] = {
      {40000, {80}, 0},            // more than 32767
      {32767, {8 * 32770}, 0},     // 32770 + 32767 blocks > 65536
      {32767, {8 * 32769}, 32767}, // exactly 65536
      {32767, {8 * 32769 + 1}, 0}, // a tail block more
      {5, {80}, 5},
  };
  for (const Case& c : cases) {
    recovery_set set;
    described(set, c.sizes, 8);
    set.parameters.recovery_count = c.recovery;
    ASSERT_EQ(layout_slices(set), 0);
    EXPECT_EQ(set.parameters.recovery_count, c.kept) << c.recovery << " " << c.sizes[0];
    ASSERT_EQ(allocate_slice_tables(set), run_status::ok);
    EXPECT_EQ(set.recovery.size(), size_t(c.kept));
  }
}

TEST(SliceLayout, LayoutsNoSetCanHaveAreRefused) {
  // Only a crafted set has them; the tables must never be sized from a
  // count that wrapped or that no set can code.
  struct Case {
    std::vector<int64_t> sizes;
    uint32_t slice_size;
    int result;
  };
  const Case cases[] = {
      {{int64_t(1) << 40}, 4, 1},
      {{INT64_MAX, INT64_MAX, INT64_MAX}, 4, 1},
      {{int64_t(65536) * 4}, 4, 0},          // the most source blocks a set has
      {{int64_t(65536) * 4 + 1}, 4, 1},      // a tail block more
      {{int64_t(65535) * 4, 2, 2, 3}, 4, 1}, // the tails make the block too many
      {{0, 0}, 0, 0},                        // only empty files: no slice size
      {{0, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    recovery_set set;
    described(set, c.sizes, c.slice_size);
    EXPECT_EQ(layout_slices(set), c.result) << c.sizes.size() << " " << c.sizes.back();
  }
}

TEST(SliceLayout, SetOfOnlyEmptyFiles) {
  Layout l({0, 0, 0}, 0);
  EXPECT_EQ(l.p.total_size, 0);
  EXPECT_EQ(l.p.slice_count, 0);
  EXPECT_EQ(l.p.source_count, 0);
  EXPECT_TRUE(l.slices.empty());
  EXPECT_TRUE(l.blocks.empty());
  int partial = -1;
  EXPECT_EQ(count_source_blocks(partial, l.set, true), 0);
  EXPECT_EQ(partial, 0);
}

TEST(SourceBlocks, StatesAndCounts) {
  // Files of 16, 6 and 6 bytes at slice size 8: blocks 0 and 1 are the full
  // slices 0 and 1; block 2 packs tail 2 whole and 2 bytes of tail 3; block
  // 3 holds the other 4 bytes of tail 3.
  const slice_state lost, complete{slice_how::in_complete_file}, found{slice_how::found},
      zero{slice_how::zero}, identical{slice_how::identical}, damaged{slice_how::lost, 0x30},
      damaged_found{slice_how::found, 0x30};
  const block_state none, intact = block_state::packed_block(false),
                          with_damage = block_state::packed_block(true);
  const auto full = [](const slice_state& slice) { return block_state::full(slice); };
  struct Case {
    const char* what;
    slice_state states[4];   // slices 0 to 3
    bool use_damaged;
    block_state blocks[4];
    int available;
    int partial;
  };
  const Case cases[] = {
      {"all present", {complete, found, complete, found}, false,
       {full(complete), full(found), intact, intact}, 4, 0},
      {"tail 3 lost", {complete, found, complete, lost}, false,
       {full(complete), full(found), none, none}, 2, 0},
      {"tail 3 lost, /ld", {complete, found, complete, lost}, true,
       {full(complete), full(found), with_damage, none}, 3, 1},
      {"tail 3 damaged", {complete, found, complete, damaged_found}, false,
       {full(complete), full(found), none, none}, 2, 0},
      {"tail 3 damaged, /ld", {complete, found, complete, damaged_found}, true,
       {full(complete), full(found), with_damage, with_damage}, 4, 2},
      {"both tails lost, /ld", {complete, found, lost, lost}, true,
       {full(complete), full(found), none, none}, 2, 0},
      {"full slice damaged", {damaged, lost, zero, identical}, false,
       {full(damaged), none, intact, intact}, 3, 1},
  };
  for (const Case& c : cases) {
    Layout l({16, 6, 6}, 8);
    ASSERT_EQ(l.blocks.size(), 4u);
    for (size_t s = 0; s < 4; ++s) l.slices[s].state = c.states[s];
    int partial = -1;
    EXPECT_EQ(count_source_blocks(partial, l.set, c.use_damaged), c.available)
        << c.what;
    EXPECT_EQ(partial, c.partial) << c.what;
    for (size_t b = 0; b < 4; ++b) EXPECT_EQ(l.blocks[b].state, c.blocks[b]) << c.what << " " << b;
  }
}

TEST(SourceBlocks, PackedBlockSkipsFullSlicesBetweenItsTails) {
  // Tail of file 0 (4 bytes), then file 1 with two full slices and a tail
  // of 4: the packed block is slices 0 and 3.
  Layout l({4, 20}, 8);
  ASSERT_EQ(l.p.source_count, 3);
  ASSERT_EQ(l.blocks[2].first_slice, 0);
  l.slices[0].state = {slice_how::found};
  l.slices[1].state = {};   // full slices, not pieces of the packed block
  l.slices[2].state = {};
  l.slices[3].state = {slice_how::found};
  int partial = 0;
  EXPECT_EQ(count_source_blocks(partial, l.set, false), 1);
  EXPECT_EQ(l.blocks[2].state, block_state::packed_block(false));
  l.slices[3].state = {};
  EXPECT_EQ(count_source_blocks(partial, l.set, false), 0);
}

}  // namespace
