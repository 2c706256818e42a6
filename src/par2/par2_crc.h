// The CRC-32 that identifies PAR2 slices (the zip one: the register starts
// at all ones and the result is complemented) seen two ways the slice
// checksums do not give directly: without the zeros that pad a file's last
// slice, and over a window sliding through a file one byte at a time.
#pragma once

#include <cstdint>

#include "checksum/crc_steps.h"

// The CRC-32 of the first length bytes of a block of block_size bytes whose
// rest is zero, given the CRC-32 of the whole block; length <= block_size.
// O(log(block_size - length)).
uint32_t par2_crc32_unpad(uint32_t block_crc, uint64_t block_size, uint64_t length);

// The register is the CRC-32 of the window started from 0 and not
// complemented, which rolls without regard to the start value; the start
// value's share depends only on the window's length and is added back when
// a window's CRC-32 is wanted.
struct par2_crc_window {
  uint64_t length = 0;
  // removal[b]: the share of a byte b leaving the window.
  uint32_t removal[256] = {};
  // CRC-32 of a window = its register XOR start_share.
  uint32_t start_share = 0;
};

void par2_crc_window_init(par2_crc_window& window, uint64_t length);

// reg is the register of the window starting at s; leaving = data[s],
// entering = data[s + length]. Returns the register of the window at s + 1.
inline uint32_t par2_crc_window_roll(const par2_crc_window& window, uint32_t reg, uint8_t leaving,
                                     uint8_t entering) {
  return (reg >> 8) ^ crc32_table[(reg ^ entering) & 0xFF] ^ window.removal[leaving];
}
