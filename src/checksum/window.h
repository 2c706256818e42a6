// Slice CRC-32 of a window sliding over data one byte at a time.
//
// The first window's register comes from slice_crc32; each roll then gives
// the register of the window one byte further on in constant time. The
// four-byte roll gives the register four bytes on without the three between,
// so that a search can compute those beside it instead of one after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "checksum/crc_steps.h"

struct window_table {
  uint32_t window_size = 0;
  // removal[b]: slice CRC-32 of the byte b followed by window_size zero bytes,
  // the share of a leaving byte in the register.
  uint32_t removal[256] = {};
  // removal4[j][b]: the share of b leaving as byte j of four that leave at once.
  uint32_t removal4[4][256] = {};
};

// zero_steps4[k][b]: the register b advanced over k + 1 zero bytes.
inline constexpr std::array<std::array<uint32_t, 256>, 4> zero_steps4 = [] {
  std::array<std::array<uint32_t, 256>, 4> steps{};
  steps[0] = slice_crc32_table;
  for (size_t k = 1; k < 4; ++k)
    for (size_t b = 0; b < 256; ++b)
      steps[k][b] = (steps[k - 1][b] >> 8) ^ slice_crc32_table[steps[k - 1][b] & 0xFF];
  return steps;
}();

void window_table_init(window_table& table, uint32_t window_size);

// reg is the slice CRC-32 of the window starting at s; leaving = data[s],
// entering = data[s + window_size]. Returns the register of the window at s + 1.
inline uint32_t window_roll(const window_table& table, uint32_t reg, uint8_t leaving,
                            uint8_t entering) {
  return (reg >> 8) ^ slice_crc32_table[(reg ^ entering) & 0xFF] ^ table.removal[leaving];
}

// reg is the register of the window at s; entering = data[s + W .. s + W + 3]
// and leaving = data[s .. s + 3], each read as a little-endian word. Returns
// the register of the window at s + 4.
inline uint32_t window_roll4(const window_table& table, uint32_t reg, uint32_t entering,
                             uint32_t leaving) {
  const uint32_t v = reg ^ entering;
  return zero_steps4[3][v & 0xFF] ^ zero_steps4[2][(v >> 8) & 0xFF] ^
         zero_steps4[1][(v >> 16) & 0xFF] ^ zero_steps4[0][v >> 24] ^
         table.removal4[0][leaving & 0xFF] ^ table.removal4[1][(leaving >> 8) & 0xFF] ^
         table.removal4[2][(leaving >> 16) & 0xFF] ^ table.removal4[3][leaving >> 24];
}
