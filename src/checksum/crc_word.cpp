// Word-at-a-time CRCs for processors without carry-less multiplication, and
// the finishing step of the folding routines. The CRC-32 uses eight tables
// (eight bytes per lookup round); the other three have sparse polynomials, so
// a whole 64-bit word is multiplied by x^64 with a handful of shifts, and two
// words are taken at once (x^128 is just as sparse) to halve the dependency
// chain.
#include <bit>
#include <cstring>

#include "checksum/crc_kernels.h"
#include "checksum/crc_steps.h"

static_assert(std::endian::native == std::endian::little,
              "the word routines load little-endian words directly");

namespace {

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

using crc32_slicing_tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr crc32_slicing_tables make_slicing_tables() {
  crc32_slicing_tables t{};
  t[0] = crc32_table;
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr crc32_slicing_tables crc32_slicing = make_slicing_tables();

uint32_t crc32_words(uint32_t r, const uint8_t* p, size_t n) {
  const auto& t = crc32_slicing;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v = load64(p) ^ r;
    r = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^
        t[4][(v >> 24) & 0xFF] ^ t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^
        t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
  }
  for (size_t i = 0; i < n; ++i) r = crc32_byte(r, p[i]);
  return r;
}

// Slice CRC-32, P = x^32 + x^4 + x + 1: x^32 = x^4 + x + 1, x^64 = x^8 + x^2 + 1.
using slice_q = poly_terms<0, 1, 4>;
using slice_q2 = poly_terms<0, 2, 8>;

uint32_t slice_step8(uint32_t r, uint64_t v) {
  return sparse_multiply(uint32_t(v) ^ r, slice_q2{}, slice_q{}) ^
         sparse_multiply(uint32_t(v >> 32), slice_q{}, slice_q{});
}

uint32_t slice_words(uint32_t r, const uint8_t* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) r = slice_step8(r, load64(p));
  for (size_t i = 0; i < n; ++i) r = slice_crc32_byte(r, p[i]);
  return r;
}

// A 64-bit CRC whose x^64 reduces to the sparse Q and x^128 to Q^2.
template <typename Q, typename Q2, void (*byte_step)(uint32_t&, uint32_t&, uint8_t)>
struct crc64_family {
  static uint64_t times_x64(uint64_t v) { return sparse_multiply(v, Q{}, Q{}); }
  static uint64_t step16(uint64_t r, uint64_t v0, uint64_t v1) {
    return sparse_multiply(v0 ^ r, Q2{}, Q{}) ^ times_x64(v1);
  }
  static uint64_t update(uint64_t r, const uint8_t* p, size_t n) {
    for (; n >= 16; p += 16, n -= 16) r = step16(r, load64(p), load64(p + 8));
    if (n >= 8) {
      r = times_x64(load64(p) ^ r);
      p += 8;
      n -= 8;
    }
    uint32_t lo = uint32_t(r), hi = uint32_t(r >> 32);
    for (size_t i = 0; i < n; ++i) byte_step(lo, hi, p[i]);
    return uint64_t(hi) << 32 | lo;
  }
};

// CRC-64: Q = x^4 + x^3 + x + 1, Q^2 = x^8 + x^6 + x^2 + 1.
using crc64_words = crc64_family<poly_terms<0, 1, 3, 4>, poly_terms<0, 2, 6, 8>, crc64_byte>;
// CRC-64/B: Q = x^2 + x + 1, Q^2 = x^4 + x^2 + 1.
using crc64b_words = crc64_family<poly_terms<0, 1, 2>, poly_terms<0, 2, 4>, crc64b_byte>;

// The pairs advance both registers from the same loads; the two dependency
// chains run side by side.
void slice_pair_words(uint32_t& slice, uint64_t& crc64, const uint8_t* p, size_t n) {
  uint32_t s = slice;
  uint64_t c = crc64;
  for (; n >= 16; p += 16, n -= 16) {
    uint64_t v0 = load64(p), v1 = load64(p + 8);
    s = slice_step8(slice_step8(s, v0), v1);
    c = crc64_words::step16(c, v0, v1);
  }
  slice = slice_words(s, p, n);
  crc64 = crc64_words::update(c, p, n);
}

void packet_pair_words(uint64_t& crc64b, uint64_t& crc64, const uint8_t* p, size_t n) {
  uint64_t b = crc64b, c = crc64;
  for (; n >= 16; p += 16, n -= 16) {
    uint64_t v0 = load64(p), v1 = load64(p + 8);
    b = crc64b_words::step16(b, v0, v1);
    c = crc64_words::step16(c, v0, v1);
  }
  crc64b = crc64b_words::update(b, p, n);
  crc64 = crc64_words::update(c, p, n);
}

}  // namespace

const crc_kernel crc_kernel_word = {"word", crc32_words, slice_words, crc64_words::update,
                                    slice_pair_words, packet_pair_words};
