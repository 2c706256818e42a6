/*
 * A window_table built for width w lets window_roll move the slice CRC-32 of a w-byte window one
 * byte forward from the leaving and the entering byte; window_roll4 moves it four bytes from two
 * little-endian words. Each roll is checked against recomputing slice_crc32 at the new position.
 * The removal table is checked against its definition for a window over one MiB.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checksum/crc.h"
#include "checksum/window.h"

namespace {

TEST(Window, RollEqualsSliceCrcAtEveryPosition) {
  std::mt19937 rng(5);
  std::vector<uint8_t> data(8192 + 2000);
  for (auto& b : data) b = uint8_t(rng());
  for (uint32_t w : {12u, 16u, 20u, 64u, 1028u, 8192u}) {
    SCOPED_TRACE(w);
    window_table table;
    window_table_init(table, w);
    uint32_t r = slice_crc32(data.data(), w);
    // Stops while data[s + w] is still inside the buffer, after at most 2000 positions; the 8192
    // width is why the buffer is 8192 + 2000 bytes.
    for (size_t s = 0; s + w < data.size() && s < 2000; ++s) {
      ASSERT_EQ(r, slice_crc32(data.data() + s, w)) << s;
      // The leaving byte data[s] comes first, then the entering byte data[s + w].
      r = window_roll(table, r, data[s], data[s + w]);
    }
  }
}

TEST(Window, FourByteRollEqualsFourRolls) {
  std::mt19937 rng(6);
  std::vector<uint8_t> data(4096);
  for (auto& b : data) b = uint8_t(rng());
  // Reads four bytes as a little-endian word, the form window_roll4 takes.
  auto word = [&](size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
  };
  for (uint32_t w : {12u, 64u, 1028u}) {
    SCOPED_TRACE(w);
    window_table table;
    window_table_init(table, w);
    uint32_t r = slice_crc32(data.data(), w);
    for (size_t s = 0; s + w + 4 <= data.size(); ++s) {
      // Unlike window_roll, the entering word comes first and the leaving word second.
      const uint32_t jumped = window_roll4(table, r, word(s + w), word(s));
      uint32_t rolled = r;
      for (size_t i = s; i < s + 4; ++i) rolled = window_roll(table, rolled, data[i], data[i + w]);
      ASSERT_EQ(jumped, rolled) << s;
      // Moves r forward one byte, so a four-byte jump is checked from every start.
      r = window_roll(table, r, data[s], data[s + w]);
    }
  }
}

TEST(Window, LargeWindowRemovalMatchesDefinition) {
  // removal[b] is the slice CRC-32 of b followed by W zero bytes.
  const uint32_t w = (1u << 20) + 4;
  // Byte 0 is b and the W bytes after it stay zero, the input the removal entry is defined on.
  std::vector<uint8_t> data(w + 1, 0);
  window_table table;
  window_table_init(table, w);
  for (int b : {1, 2, 0x80, 0xA5, 0xFF}) {
    data[0] = uint8_t(b);
    EXPECT_EQ(table.removal[b], slice_crc32(data.data(), data.size())) << b;
  }
  EXPECT_EQ(table.removal[0], 0u);
}

}  // namespace
