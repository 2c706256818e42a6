// MD5 block function as RFC 1321 writes it: one loop, one step per round.
#include <bit>

#include "checksum/md5_compress.h"

void md5_compress_reference(uint32_t state[4], const uint8_t* blocks, size_t count) {
  for (; count != 0; --count, blocks += 64) {
    uint32_t x[16];
    // Words are read little-endian whatever the host order: bytes 01 02 03 04 give x[i] =
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
      x[i] = uint32_t(blocks[4 * i]) | uint32_t(blocks[4 * i + 1]) << 8 |
             uint32_t(blocks[4 * i + 2]) << 16 | uint32_t(blocks[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (b & d) | (c & ~d);
        // Round two starts at word 1 and steps by 5 mod 16: i = 16 gives 81 % 16 = 1, and i = 17
        // gives 6.
        g = (1 + 5 * i) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (5 + 3 * i) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const uint32_t next = b + std::rotl(a + f + md5_sines[i] + x[g], md5_shifts[i]);
      // The registers rotate so that the new value lands in b and the old d becomes a.
      a = d;
      d = c;
      c = b;
      b = next;
    }
    // Adding the result into the input state mod 2^32 chains each block to the next.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}
