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

void mul_sum(uint8_t* dst, const uint8_t* const* srcs, const gf16_factor* factors, uint32_t count,
             size_t bytes, bool add) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint16_t sum = add ? static_cast<uint16_t>(dst[i] | dst[i + 1] << 8) : 0;
    for (uint32_t k = 0; k < count; ++k)
      sum ^= factors[k].bytes[0][srcs[k][i]] ^ factors[k].bytes[1][srcs[k][i + 1]];
    dst[i] = static_cast<uint8_t>(sum & 0xFF);
    dst[i + 1] = static_cast<uint8_t>(sum >> 8);
  }
}

// Words are looked up as they are: the layout is the source's own.
void split(uint8_t* out, const uint8_t* src, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = src[i];
}

constexpr gf16_kernels table = {"portable", prepare, mul_sum, 1, 1, split, mul_sum};

}  // namespace

const gf16_kernels& gf16_portable_kernels() { return table; }
