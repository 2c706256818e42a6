// Portable build: two table lookups per word, one for each byte.
#include "gf16/gf16.h"
#include "gf16/region.h"

namespace {

void prepare(gf16_factor& f, uint16_t c) {
  // Products are linear in the operand: each entry is a smaller one plus one
  // power-of-two multiple.
  for (int b = 0; b < 2; ++b) {
    uint16_t* t = f.bytes[b];
    t[0] = 0;
    uint16_t bit = b ? gf16_mul(c, 0x100) : c;
    for (uint32_t v = 1; v < 256; v <<= 1, bit = gf16_mul2(bit))
      for (uint32_t low = 0; low < v; ++low) t[v + low] = static_cast<uint16_t>(t[low] ^ bit);
  }
}

template <bool add>
void apply(uint8_t* dst, const uint8_t* src, size_t bytes, const gf16_factor& f) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint16_t p = f.bytes[0][src[i]] ^ f.bytes[1][src[i + 1]];
    dst[i] = static_cast<uint8_t>((add ? dst[i] : 0) ^ (p & 0xFF));
    dst[i + 1] = static_cast<uint8_t>((add ? dst[i + 1] : 0) ^ (p >> 8));
  }
}

constexpr gf16_kernels table = {"portable", prepare, apply<true>, apply<false>};

}  // namespace

const gf16_kernels& gf16_portable_kernels() { return table; }
