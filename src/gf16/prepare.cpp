#include "gf16/prepare.h"

#include "gf16/gf16.h"

namespace {

// column[j] = c * 2^j: multiplication by c as a 16x16 bit matrix.
void columns(uint16_t c, uint16_t column[16]) {
  column[0] = c;
  for (int j = 1; j < 16; ++j) column[j] = gf16_mul2(column[j - 1]);
}

}  // namespace

void gf16_prepare_nibbles(gf16_factor& f, uint16_t c) {
  uint16_t column[16];
  columns(c, column);
  for (int q = 0; q < 4; ++q)
    for (uint32_t n = 0; n < 16; ++n) {
      uint16_t p = 0;
      for (int bit = 0; bit < 4; ++bit)
        if (n >> bit & 1) p ^= column[4 * q + bit];
      f.nibbles[2 * q][n] = static_cast<uint8_t>(p & 0xFF);
      f.nibbles[2 * q + 1][n] = static_cast<uint8_t>(p >> 8);
    }
}

void gf16_prepare_affine(gf16_factor& f, uint16_t c) {
  uint16_t column[16];
  columns(c, column);
  // Output byte, input byte of each matrix, in the order of gf16_factor.
  const int blocks[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
  for (int m = 0; m < 4; ++m) {
    const int out = blocks[m][0], in = blocks[m][1];
    uint64_t matrix = 0;
    // Row i (output bit i) sits in byte 7 - i; its bit j takes input bit j.
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        if (column[8 * in + j] >> (8 * out + i) & 1) matrix |= uint64_t{1} << (8 * (7 - i) + j);
    f.affine[m] = matrix;
  }
}
