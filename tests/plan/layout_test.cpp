// The recovery-file layout that create writes and trial lists: blocks per
// file, names, repetition of the common packets and packet offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "create/recovery_layout.h"

namespace {

constexpr slice_distribution kUniform = slice_distribution::uniform;
constexpr slice_distribution kVariable = slice_distribution::variable;
constexpr slice_distribution kPowerOfTwo = slice_distribution::power_of_two;
constexpr slice_distribution kDecimal = slice_distribution::decimal;

// One recovery file as listed: index of its first block, its block count and its generated name.
struct Listed {
  int32_t first, blocks;
  std::u16string name;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> list_files(const RecoverySpread& spread, bool index_names,
                               std::u16string_view path) {
  // Widths are computed once for the whole spread so every name uses the same number of digits.
  const NameWidths widths = name_widths(spread, index_names);
  std::vector<Listed> out;
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    std::u16string name;
    recovery_file_name(path, index_names, widths, file, name);
    out.push_back({file.first, file.blocks, name});
  });
  return out;
}

std::vector<int32_t> counts(const RecoverySpread& spread) {
  std::vector<int32_t> out;
  walk_recovery_files(spread, [&](const RecoveryFile& file) { out.push_back(file.blocks); });
  return out;
}

TEST(Layout, TenBlocksUniformOverThreeFiles) {
  const RecoverySpread spread{10, 3, 10, kUniform};
  // Uniform gives the extra block to the first file: 4, 3, 3; each name carries the file's first
  // block and count.
  EXPECT_EQ(list_files(spread, false, u"/d/x.pa3"),
            (std::vector<Listed>{{0, 4, u"/d/x.vol0+4.pa3"},
                                 {4, 3, u"/d/x.vol4+3.pa3"},
                                 {7, 3, u"/d/x.vol7+3.pa3"}}));
}

TEST(Layout, BlocksPerFileOfEveryDistribution) {
  struct Case {
    RecoverySpread spread;
    std::vector<int32_t> blocks;
  };
  const Case cases[] = {
      // The last file of a weighted distribution gets only what remains.
      {{10, 4, 8, kPowerOfTwo}, {1, 2, 4, 3}},
      {{100, 7, 64, kPowerOfTwo}, {1, 2, 4, 8, 16, 32, 37}},
      {{10, 5, 3, kPowerOfTwo}, {1, 2, 3, 3, 1}},
      {{30, 7, 20, kDecimal}, {1, 1, 2, 5, 10, 10, 1}},
      {{300, 13, 100, kDecimal}, {1, 1, 2, 5, 10, 10, 20, 50, 100, 100, 1, 0, 0}},
      {{20, 5, 31, kVariable}, {1, 2, 3, 5, 9}},
      {{5, 2, 3, kVariable}, {2, 3}},
      {{9, 3, 7, kVariable}, {1, 3, 5}},
      {{7, 3, 7, kUniform}, {3, 2, 2}},
      {{6, 3, 7, kUniform}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(counts(c.spread), c.blocks) << c.spread.blocks << " blocks, distribution "
                                          << static_cast<int>(c.spread.distribution);
  }
}

TEST(Layout, WidthsFollowTheLastFirstBlockAndTheLargestCount) {
  const RecoverySpread spread{100, 7, 64, kPowerOfTwo};
  const std::vector<Listed> files = list_files(spread, false, u"data.pa3");
  ASSERT_EQ(files.size(), 7u);
  // The last file starts at block 63 and the largest count is 37, so both fields take two digits
  // with leading zeros.
  EXPECT_EQ(files[0].name, u"data.vol00+01.pa3");
  EXPECT_EQ(files[1].name, u"data.vol01+02.pa3");
  EXPECT_EQ(files[2].name, u"data.vol03+04.pa3");
  EXPECT_EQ(files[6].name, u"data.vol63+37.pa3");
}

TEST(Layout, IndexNamesTakeTheDigitsOfTheFileCount) {
  const std::vector<Listed> nine = list_files({9, 9, 1, kUniform}, true, u"x.pa3");
  // Nine files need one digit and ten need two; name_widths reports that width in first.
  EXPECT_EQ(nine.front().name, u"x.vol_1.pa3");
  EXPECT_EQ(nine.back().name, u"x.vol_9.pa3");
  const std::vector<Listed> ten = list_files({10, 10, 1, kUniform}, true, u"x.pa3");
  EXPECT_EQ(ten.front().name, u"x.vol_01.pa3");
  EXPECT_EQ(ten.back().name, u"x.vol_10.pa3");
  EXPECT_EQ(name_widths({10, 10, 1, kUniform}, true).first, 2);
}

TEST(Layout, ExtensionsOfUpToFiveCharactersStayAtTheEnd) {
  const RecoverySpread spread{2, 1, 2, kUniform};
  // ".par2" and ".pa3" stay at the end, while "abcde", a name without a dot, a dot in a folder
  // name, and the earlier dot of a.b.par3 do not, so the vol part goes after them.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/d/set.par2", u"/d/set.vol0+2.par2"},
      {u"/d/set.pa3", u"/d/set.vol0+2.pa3"},
      {u"/d/set.abcde", u"/d/set.abcde.vol0+2"},
      {u"/d/set", u"/d/set.vol0+2"},
      {u"/d.x/set", u"/d.x/set.vol0+2"},
      {u"/d/a.b.par3", u"/d/a.b.vol0+2.par3"},
  };
  for (const auto& [index, name] : cases) EXPECT_EQ(list_files(spread, false, index)[0].name, name);
}

// The names create's refusal and /o look for beside the index file.
TEST(Layout, RecoveryFileNamesOfAnIndexFile) {
  struct Case {
    std::u16string_view index, path;
    bool recovery;
  };
  // Accepted forms are the stem followed by vol with first+count (any case, '-' also allowed) or
  // vol_ with digits, and the same extension; a bare number, extra fields, trailing characters,
  // another extension or stem, or letters after vol are rejected.
  const Case cases[] = {
      {u"/d/set.pa3", u"/d/set.vol0+2.pa3", true},
      {u"/d/set.pa3", u"/d/set.vol_07.pa3", true},
      {u"/d/set.pa3", u"/d/set.VOL12-34.pa3", true},
      {u"/d/set", u"/d/set.vol0+2", true},
      {u"/d/set.abcde", u"/d/set.abcde.vol0+2", true},
      {u"/d/set.vol1+1.pa3", u"/d/set.vol1+1.vol0+2.pa3", true},
      {u"/d/set.pa3", u"/d/set.pa3", false},
      {u"/d/set.pa3", u"/d/set.vol1.pa3", false},
      {u"/d/set.pa3", u"/d/set.vol1+2+3.pa3", false},
      {u"/d/set.pa3", u"/d/set.vol1+2x.pa3", false},
      {u"/d/set.pa3", u"/d/set.vol1+2.par2", false},
      {u"/d/set.pa3", u"/d/sets.vol1+2.pa3", false},
      {u"/d/set.pa3", u"/d/set.volume.pa3", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_recovery_file_name(c.index, c.path), c.recovery)
        << std::string(c.path.begin(), c.path.end());
}

TEST(Layout, RepetitionOfTheCommonPackets) {
  // With a second argument of 0 the count rises by one at 4, 16, 64 and 256 blocks, reaching 8 at
  // 32767.
  const std::pair<int32_t, int32_t> counts[] = {{0, 1},  {3, 1},  {4, 2},   {15, 2},  {16, 3},
                                                {63, 3}, {64, 4}, {255, 4}, {256, 5}, {32767, 8}};
  for (const auto& [blocks, copies] : counts) EXPECT_EQ(repetition_count(blocks, 0), copies) << blocks;
  // A nonzero second argument gives 1 and 3 here, yet (3, 7) still gives 1.
  EXPECT_EQ(repetition_count(4, 1), 1);
  EXPECT_EQ(repetition_count(300, 3), 3);
  EXPECT_EQ(repetition_count(3, 7), 1);
}

TEST(Layout, PacketsAndCommonCopiesInFileOrder) {
  // Five blocks and two copies: packets 1 and 2, copy, packets 3 to 5, copy, closing.
  const PacketSizes sizes{100, 1000, 7};
  const FileShape shape{5, 2};
  EXPECT_EQ(block_packet_offset(shape, sizes, 0), 0u);
  EXPECT_EQ(block_packet_offset(shape, sizes, 1), 100u);
  // The first copy follows two block packets: 2 * 100 = 200; block 2 then starts at 200 + 1000 =
  // 1200.
  EXPECT_EQ(common_copy_offset(shape, sizes, 1), 200u);
  EXPECT_EQ(block_packet_offset(shape, sizes, 2), 1200u);
  EXPECT_EQ(block_packet_offset(shape, sizes, 4), 1400u);
  EXPECT_EQ(common_copy_offset(shape, sizes, 2), 1500u);
  // Block 4 ends at 1500, the second copy fills 1500 to 2500, and the closing part adds 7 bytes
  // for 2507.
  EXPECT_EQ(closing_offset(shape, sizes), 2500u);
  EXPECT_EQ(recovery_file_size(shape, sizes), 2507u);
}

// Walking the file in order, every packet starts where the one before it
// ended, whatever the counts.
TEST(Layout, OffsetsTileTheWholeFile) {
  const PacketSizes sizes{37, 11, 5};
  for (int32_t n = 0; n <= 300; ++n) {
    FileShape shape{n, repetition_count(n, 0)};
    uint64_t at = 0;
    int32_t copy = 1;
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(block_packet_offset(shape, sizes, j), at) << n << " " << j;
      at += sizes.block;
      // Copy k follows block j when k * n / repetition equals j + 1; for n = 5 and 2 copies that
      // is after blocks 1 and 4, as in the test above.
      for (; copy <= shape.repetition && int64_t{copy} * n / shape.repetition == j + 1; ++copy) {
        ASSERT_EQ(common_copy_offset(shape, sizes, copy), at) << n << " copy " << copy;
        at += sizes.common;
      }
    }
    // With no blocks, every copy comes straight after the previous one and before the closing
    // part.
    for (; copy <= shape.repetition; ++copy) {  // a file without blocks
      ASSERT_EQ(common_copy_offset(shape, sizes, copy), at);
      at += sizes.common;
    }
    ASSERT_EQ(closing_offset(shape, sizes), at) << n;
    // The file size is exactly where the closing part ends, so nothing is left between or after
    // packets.
    ASSERT_EQ(recovery_file_size(shape, sizes), at + sizes.closing);
  }
}

}  // namespace
