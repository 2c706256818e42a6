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
    // Byte j: the output byte of input bit j; transposed, byte i holds the
    // inputs of output bit i, and the instruction wants that row in byte 7 - i.
    uint64_t x = 0;
    for (int j = 0; j < 8; ++j)
      x |= uint64_t{static_cast<uint8_t>(column[8 * in + j] >> (8 * out))} << (8 * j);
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AA;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCC;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0;
    x ^= t ^ (t << 28);
    f.affine[m] = __builtin_bswap64(x);
  }
}
