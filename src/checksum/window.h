// Slice CRC-32 of a window sliding over data one byte at a time.
//
// The first window's register comes from slice_crc32; each roll then gives
// the register of the window one byte further on in constant time.
#pragma once

#include <cstdint>

#include "checksum/crc_steps.h"

struct window_table {
  uint32_t window_size = 0;
  // removal[b]: slice CRC-32 of the byte b followed by window_size zero bytes,
  // the share of a leaving byte in the register.
  uint32_t removal[256] = {};
};

void window_table_init(window_table& table, uint32_t window_size);

// reg is the slice CRC-32 of the window starting at s; leaving = data[s],
// entering = data[s + window_size]. Returns the register of the window at s + 1.
inline uint32_t window_roll(const window_table& table, uint32_t reg, uint8_t leaving,
                            uint8_t entering) {
  return (reg >> 8) ^ slice_crc32_table[(reg ^ entering) & 0xFF] ^ table.removal[leaving];
}
