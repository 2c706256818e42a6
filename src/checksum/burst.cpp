#include "checksum/burst.h"

#include <cstring>

#include "checksum/crc_steps.h"

namespace {

// Backward byte steps: each multiplies the register by x^-8, the inverse of a
// forward step over a zero byte.

void crc64_back(uint32_t& lo, uint32_t& hi) {
  uint32_t t = hi >> 24;
  t ^= (t >> 1) ^ (t >> 2);
  t ^= t >> 6;
  hi = ((lo >> 24) | (hi << 8)) ^ ((t ^ (t << 1) ^ (t << 3)) << 28);
  lo = (lo << 8) ^ t;
}

uint32_t slice_crc32_back(uint32_t a) {
  uint32_t t = a >> 24;
  t ^= (t >> 1) ^ (t >> 5);
  t ^= t >> 2;
  return (a << 8) ^ ((t ^ (t << 3)) << 28) ^ t;
}

void crc64b_back(uint32_t& lo, uint32_t& hi) {
  uint32_t t = (hi >> 24) ^ (hi >> 27) ^ (hi >> 30);
  t ^= t >> 1;
  hi = ((lo >> 24) | (hi << 8)) ^ ((t ^ (t << 1)) << 30);
  lo = (lo << 8) ^ t;
}

void store_pattern(uint8_t pattern[8], uint32_t lo, uint32_t hi) {
  for (int j = 0; j < 4; ++j) {
    pattern[j] = uint8_t(lo >> (8 * j));
    pattern[4 + j] = uint8_t(hi >> (8 * j));
  }
}

// Steps the syndrome back one byte per position, from the end of the data
// towards its start. At the true start p of a burst, after length - p steps,
// the CRC-64 syndrome is the burst itself; the slice CRC-32 syndrome then
// must agree with it, which is the test.
int slice_burst_search(uint8_t* data, size_t length, size_t& position, uint8_t pattern[8],
                       uint32_t a, uint32_t lo, uint32_t hi) {
  const bool long_window = length > kLongBurstThreshold;
  for (size_t i = 0; i < length; ++i) {
    crc64_back(lo, hi);
    a = slice_crc32_back(a);
    const bool hit = long_window ? hi == 0 && lo == a : hi == slice_crc32_zero_word(lo ^ a);
    if (hit) {
      position = length - 1 - i;
      store_pattern(pattern, lo, hi);
      burst_apply(data, length, position, pattern);
      return 1;
    }
  }
  return -1;
}

}  // namespace

void crc64_restore(uint8_t out[8], uint32_t count, uint32_t lo, uint32_t hi) {
  if (count > 8) count = 8;
  for (uint32_t i = 0; i < count; ++i) crc64_back(lo, hi);
  uint8_t bytes[8];
  store_pattern(bytes, lo, hi);
  std::memcpy(out, bytes, count > 4 ? 8 : 4);
}

void burst_apply(uint8_t* data, size_t length, size_t position, const uint8_t pattern[8]) {
  for (size_t j = 0; j < 8 && position < length && j < length - position; ++j)
    data[position + j] ^= pattern[j];
}

int slice_burst_repair(uint8_t* data, size_t length, size_t& position, uint8_t pattern[8],
                       const slice_checksum& expected) {
  slice_checksum sum;
  slice_checksum_update(sum, data, length);
  if (sum == expected) return 0;
  return slice_burst_search(data, length, position, pattern, sum.crc32 ^ expected.crc32,
                            sum.crc64_lo ^ expected.crc64_lo, sum.crc64_hi ^ expected.crc64_hi);
}

int slice_burst_repair_rolled(uint8_t* data, size_t length, uint32_t window_crc32,
                              size_t& position, uint8_t pattern[8],
                              const slice_checksum& expected) {
  uint32_t lo, hi;
  crc64_compute(lo, hi, data, length);
  return slice_burst_search(data, length, position, pattern, window_crc32 ^ expected.crc32,
                            lo ^ expected.crc64_lo, hi ^ expected.crc64_hi);
}

int packet_burst_repair(uint8_t* data, size_t length, size_t& position, uint8_t pattern[8],
                        const packet_checksum& expected) {
  packet_checksum sum;
  packet_checksum_update(sum, data, length);
  if (sum == expected) return 0;
  uint32_t b_lo = sum.crc64b_lo ^ expected.crc64b_lo, b_hi = sum.crc64b_hi ^ expected.crc64b_hi;
  uint32_t c_lo = sum.crc64_lo ^ expected.crc64_lo, c_hi = sum.crc64_hi ^ expected.crc64_hi;
  // At the burst's start both stepped syndromes equal the burst: 64 bits of test.
  for (size_t i = 0; i < length; ++i) {
    crc64b_back(b_lo, b_hi);
    crc64_back(c_lo, c_hi);
    if (b_lo == c_lo && b_hi == c_hi) {
      position = length - 1 - i;
      store_pattern(pattern, c_lo, c_hi);
      burst_apply(data, length, position, pattern);
      return 1;
    }
  }
  return -1;
}
