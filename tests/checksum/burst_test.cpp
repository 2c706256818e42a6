/*
 * Tests burst repair for slice and packet checksums. Random data is checksummed, then a run of one
 * to eight bytes is XORed in at chosen places. The repair call must return 1, report where the
 * burst starts and its XOR pattern, and put the data back exactly. Other cases must return 0 for
 * intact data and -1 for damage that no single burst explains, with the buffer left as it was.
 * Also covers crc64_restore, which writes bytes back from a CRC-64's two halves, and burst_apply.
 * Helpers draw from a caller's seeded mt19937, so each run gets the same data and bursts.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checksum/burst.h"
#include "checksum/crc.h"

namespace {

// Keeps the low 8 bits of each draw and advances the caller's generator, so the order of calls
// decides which bytes each test gets.
std::vector<uint8_t> random_bytes(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Checksums the whole vector from a default-constructed state; the repair tests pass this as the
// expected value of the intact data.
slice_checksum slice_sum(const std::vector<uint8_t>& data) {
  slice_checksum s;
  slice_checksum_update(s, data.data(), data.size());
  return s;
}

packet_checksum packet_sum(const std::vector<uint8_t>& data) {
  packet_checksum c;
  packet_checksum_update(c, data.data(), data.size());
  return c;
}

// XORs a burst of up to `width` bytes into data at pos (cut at the end); its
// first and last bytes are non-zero so that its extent is exact.
std::vector<uint8_t> corrupt(std::vector<uint8_t>& data, size_t pos, size_t width,
                             std::mt19937& rng) {
  // Eight bytes, zero past the burst, so it can be compared byte for byte with the 8-byte pattern
  // the repair functions return.
  std::vector<uint8_t> pattern(8, 0);
  // Cuts the burst at the end of the data, e.g. 5 bytes, pos 3, width 8 gives n = 2, so
  // pattern[2..7] stay zero.
  size_t n = std::min(width, data.size() - pos);
  for (size_t j = 0; j < n; ++j) {
    pattern[j] = uint8_t(rng());
    if (j == 0 || j == n - 1) pattern[j] |= 1;
    data[pos + j] ^= pattern[j];
  }
  return pattern;
}

// Burst starts at every alignment near both ends and in the middle.
std::vector<size_t> positions(size_t length) {
  // Short lengths give repeated positions, e.g. length 5 lists 0..4 from each of the three loops,
  // so those cases simply run more than once.
  std::vector<size_t> list;
  for (size_t p = 0; p < length && p < 9; ++p) list.push_back(p);
  // The min keeps the start from wrapping below zero when length / 2 < 4, e.g. length 5 starts at
  // 0, while length 1000 covers 496..503.
  for (size_t p = length / 2 - std::min<size_t>(length / 2, 4); p < length / 2 + 4 && p < length; ++p)
    list.push_back(p);
  for (size_t back = 1; back <= 12 && back <= length; ++back) list.push_back(length - back);
  return list;
}

// Results of one to four bytes fill four output bytes and longer ones fill eight, zero-padded past
// n. The 0xEE fill shows which bytes were written, e.g. n = 3 gives data[0..2], one 0, then four
// 0xEE.
TEST(Crc64Restore, GivesBackOneToEightBytes) {
  std::mt19937 rng(6);
  for (uint32_t n = 1; n <= 8; ++n) {
    for (int round = 0; round < 50; ++round) {
      std::vector<uint8_t> data = random_bytes(n, rng);
      uint32_t lo, hi;
      crc64_compute(lo, hi, data.data(), n);
      uint8_t out[8];
      std::fill(out, out + 8, 0xEE);
      crc64_restore(out, n, lo, hi);
      const uint32_t written = n <= 4 ? 4 : 8;
      for (uint32_t j = 0; j < written; ++j) ASSERT_EQ(out[j], j < n ? data[j] : 0) << n << ":" << j;
      for (uint32_t j = written; j < 8; ++j) ASSERT_EQ(out[j], 0xEE) << n << ":" << j;
    }
  }
}

TEST(Crc64Restore, CountsAboveEightAreEight) {
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t lo, hi;
  crc64_compute(lo, hi, data, 8);
  uint8_t out[8];
  // A count above 8 is read as 8, so all eight bytes come back.
  crc64_restore(out, 100, lo, hi);
  EXPECT_TRUE(std::equal(out, out + 8, data));
}

// max_burst is the widest burst tried at that length.
struct burst_case {
  size_t length;
  size_t max_burst;
};

class SliceBurst : public ::testing::TestWithParam<burst_case> {};

TEST_P(SliceBurst, RepairsEveryBurstWidthAtEveryPositionClass) {
  const auto [length, max_burst] = GetParam();
  std::mt19937 rng{uint32_t(length)};
  const std::vector<uint8_t> original = random_bytes(length, rng);
  const slice_checksum expected = slice_sum(original);
  for (size_t width = 1; width <= max_burst; ++width) {
    for (size_t pos : positions(length)) {
      std::vector<uint8_t> data = original;
      const std::vector<uint8_t> burst = corrupt(data, pos, width, rng);
      // found starts at a value no tested position has, so a repair that never sets it fails the
      // position check.
      size_t found = 12345;
      uint8_t pattern[8];
      ASSERT_EQ(slice_burst_repair(data.data(), length, found, pattern, expected), 1)
          << "width " << width << " at " << pos;
      ASSERT_EQ(found, pos);
      ASSERT_TRUE(std::equal(pattern, pattern + 8, burst.begin()));
      ASSERT_TRUE(data == original) << "width " << width << " at " << pos;
    }
  }
}

// The rolled form takes the slice CRC-32 of the damaged buffer from the caller rather than
// computing it. At pos length - 1 the burst is cut to one byte.
TEST_P(SliceBurst, RolledFormRepairsWithTheWindowCrc) {
  const auto [length, max_burst] = GetParam();
  std::mt19937 rng{uint32_t(length) + 1};
  const std::vector<uint8_t> original = random_bytes(length, rng);
  const slice_checksum expected = slice_sum(original);
  for (size_t pos : {size_t(0), length / 3, length - 1}) {
    std::vector<uint8_t> data = original;
    corrupt(data, pos, max_burst, rng);
    size_t found;
    uint8_t pattern[8];
    const uint32_t window = slice_crc32(data.data(), length);
    ASSERT_EQ(slice_burst_repair_rolled(data.data(), length, window, found, pattern, expected), 1);
    EXPECT_EQ(found, pos);
    EXPECT_TRUE(data == original);
  }
}

// A slice of exactly kLongBurstThreshold bytes must still repair eight-byte bursts; one four bytes
// longer is tested only up to width 4.
INSTANTIATE_TEST_SUITE_P(Lengths, SliceBurst,
                         ::testing::Values(burst_case{1, 8}, burst_case{5, 8}, burst_case{8, 8},
                                           burst_case{13, 8}, burst_case{1000, 8},
                                           burst_case{kLongBurstThreshold, 8},
                                           burst_case{kLongBurstThreshold + 4, 4}));

// Covers every start in a 48-byte slice, so bursts near the end are cut to fewer bytes than width.
TEST(SliceBurst, EveryPositionOfASmallSlice) {
  std::mt19937 rng(7);
  const std::vector<uint8_t> original = random_bytes(48, rng);
  const slice_checksum expected = slice_sum(original);
  for (size_t width = 1; width <= 8; ++width) {
    for (size_t pos = 0; pos < original.size(); ++pos) {
      std::vector<uint8_t> data = original;
      corrupt(data, pos, width, rng);
      size_t found;
      uint8_t pattern[8];
      ASSERT_EQ(slice_burst_repair(data.data(), data.size(), found, pattern, expected), 1);
      ASSERT_EQ(found, pos);
      ASSERT_TRUE(data == original);
    }
  }
}

// Intact data returns 0 and leaves found, pattern and data as they were.
TEST(SliceBurst, IntactDataIsLeftAlone) {
  std::mt19937 rng(8);
  std::vector<uint8_t> data = random_bytes(777, rng);
  const std::vector<uint8_t> copy = data;
  size_t found = 99;
  uint8_t pattern[8] = {};
  EXPECT_EQ(slice_burst_repair(data.data(), data.size(), found, pattern, slice_sum(copy)), 0);
  EXPECT_EQ(found, 99u);
  EXPECT_TRUE(data == copy);
}

TEST(SliceBurst, UnexplainedDamageIsNotTouched) {
  std::mt19937 rng(9);
  const std::vector<uint8_t> original = random_bytes(4096, rng);
  // Flips at bytes 10 and 10 + gap; even gap 9 spans ten bytes, more than one eight-byte burst can
  // cover, so -1 is expected and nothing may change.
  for (size_t gap : {9, 100, 4000}) {
    std::vector<uint8_t> data = original;
    data[10] ^= 0x40;
    data[10 + gap] ^= 0x01;
    const std::vector<uint8_t> damaged = data;
    size_t found;
    uint8_t pattern[8];
    EXPECT_EQ(slice_burst_repair(data.data(), data.size(), found, pattern, slice_sum(original)), -1);
    EXPECT_TRUE(data == damaged);
  }
  // A long slice takes only bursts of 4 bytes: 5 are not guessed.
  std::vector<uint8_t> long_original = random_bytes(kLongBurstThreshold + 8, rng);
  std::vector<uint8_t> data = long_original;
  // Five damaged bytes, 1000..1004, in a slice above the threshold: one more than the four-byte
  // limit for long slices.
  for (size_t j = 0; j < 5; ++j) data[1000 + j] ^= 0x11;
  const std::vector<uint8_t> damaged = data;
  size_t found;
  uint8_t pattern[8];
  EXPECT_EQ(slice_burst_repair(data.data(), data.size(), found, pattern, slice_sum(long_original)),
            -1);
  EXPECT_TRUE(data == damaged);
}

TEST(PacketBurst, RepairsEveryWidthAtEveryPosition) {
  std::mt19937 rng(10);
  // Packet repair is checked at every start and width for each length, including lengths under
  // eight where bursts are cut at the end.
  for (size_t length : {5, 9, 40, 300}) {
    const std::vector<uint8_t> original = random_bytes(length, rng);
    const packet_checksum expected = packet_sum(original);
    for (size_t width = 1; width <= 8; ++width) {
      for (size_t pos = 0; pos < length; ++pos) {
        std::vector<uint8_t> data = original;
        const std::vector<uint8_t> burst = corrupt(data, pos, width, rng);
        size_t found;
        uint8_t pattern[8];
        ASSERT_EQ(packet_burst_repair(data.data(), length, found, pattern, expected), 1)
            << length << ": width " << width << " at " << pos;
        ASSERT_EQ(found, pos);
        ASSERT_TRUE(std::equal(pattern, pattern + 8, burst.begin()));
        ASSERT_TRUE(data == original);
      }
    }
  }
}

TEST(PacketBurst, IntactAndUnexplained) {
  std::mt19937 rng(11);
  const std::vector<uint8_t> original = random_bytes(500, rng);
  std::vector<uint8_t> data = original;
  size_t found;
  uint8_t pattern[8];
  EXPECT_EQ(packet_burst_repair(data.data(), data.size(), found, pattern, packet_sum(original)), 0);
  data[3] ^= 1;
  data[300] ^= 1;
  // Two one-bit flips 297 bytes apart cannot be one burst; -1 and both flips stay in place.
  EXPECT_EQ(packet_burst_repair(data.data(), data.size(), found, pattern, packet_sum(original)), -1);
  EXPECT_EQ(data[3], original[3] ^ 1);
  EXPECT_EQ(data[300], original[300] ^ 1);
}

TEST(BurstApply, UndoesARepairWithinTheData) {
  std::vector<uint8_t> data = {1, 2, 3, 4};
  const uint8_t pattern[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  // XORs the pattern at pos, cut at the data's end: only pattern[0] and [1] land, 3 ^ 0x10 = 0x13
  // and 4 ^ 0x20 = 0x24. Applying it again restores the bytes, and pos equal to the size writes
  // nothing.
  burst_apply(data.data(), data.size(), 2, pattern);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 0x13, 0x24}));
  burst_apply(data.data(), data.size(), 2, pattern);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
  burst_apply(data.data(), data.size(), 4, pattern);  // past the end: nothing
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
