#include "checksum/window.h"

void window_table_init(window_table& table, uint32_t window_size) {
  // A leading byte b followed by W zero bytes leaves table[b] * x^(8W) in the
  // register; the factor takes O(log W) multiplications.
  constexpr std::array<uint32_t, 64> powers = make_zero_powers<uint32_t>(kSliceCrc32Poly);
  const uint32_t shift = crc_skip_zeros<uint32_t>(0x80000000u, window_size, powers, kSliceCrc32Poly);
  table.window_size = window_size;
  for (int b = 0; b < 256; ++b)
    table.removal[b] = crc_multiply<uint32_t>(slice_crc32_table[b], shift, kSliceCrc32Poly);
  // A byte leaving first of four is carried over the three that follow it.
  for (int b = 0; b < 256; ++b) {
    uint32_t r = table.removal[b];
    for (int j = 3; j >= 0; --j) {
      table.removal4[j][b] = r;
      r = (r >> 8) ^ slice_crc32_table[r & 0xFF];
    }
  }
}
