// Arithmetic in GF(65537), the prime field of the recovery code.
//
// An element is a 32-bit value 0..65536; 65536 is -1 and is a legitimate
// result of every operation. The multiplicative group has order 2^16 with
// generator 3, so every power-of-two length up to 65536 has a root of unity.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

using gf_elem = uint32_t;

inline constexpr gf_elem kGfPrime = 65537;
inline constexpr uint32_t kGfOrder = 65536;   // order of the multiplicative group

// Power table: entry i is 3^i for 0 <= i <= 131070 (the cycle stored almost
// twice, so a sum of two logarithms needs no reduction), then a zero region
// up to 196610 so that an exponent built on the logarithm of 0 yields 0.
inline constexpr uint32_t kGfExpSize = 196611;
inline constexpr uint32_t kGfLogSize = 65537;
// Logarithm of 0: any exponent formed as log(0) + 0..65535 lands in the zero region.
inline constexpr gf_elem kGfLogZero = 0x1FFFF;

// Both tables live in one allocation made by gf_tables_init. They are written
// before any coding thread starts and only read while coding runs.
extern gf_elem* gf_exp;
extern gf_elem* gf_log;

// Returns 0, or -1 when the tables cannot be allocated. Calling it again
// while the tables exist keeps them.
int gf_tables_init();
void gf_tables_free();

// Bit reversal of the low 8 bits; entry 256 is 0 so that the exponent 65536
// (which stands for 0) reverses without masking.
inline constexpr std::array<uint8_t, 257> bitrev8 = [] {
  std::array<uint8_t, 257> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = 0;
    for (int bit = 0; bit < 8; ++bit) r |= ((i >> bit) & 1u) << (7 - bit);
    table[i] = static_cast<uint8_t>(r);
  }
  return table;
}();

// 16-bit bit reversal of e, 0 <= e <= 65536 (65536 reverses to 0).
inline uint32_t bitrev16(uint32_t e) {
  return (uint32_t{bitrev8[e & 0xFF]} << 8) | bitrev8[e >> 8];
}

// Position of the highest set bit of x; 0 for x = 0 and x = 1.
inline int ilog2_16(uint32_t x) {
  return std::bit_width(static_cast<uint16_t>(x | 1u)) - 1;
}

// Full reduction of any v <= 2^32: v = hi * 65536 + lo is congruent to
// lo - hi because 65536 is -1; one correction by the prime makes it 0..65536.
inline gf_elem gf_reduce(uint64_t v) {
  int32_t r = static_cast<int32_t>(v & 0xFFFF) - static_cast<int32_t>(v >> 16);
  return static_cast<gf_elem>(r + ((r >> 31) & static_cast<int32_t>(kGfPrime)));
}

inline gf_elem gf_add(gf_elem a, gf_elem b) {
  int32_t r = static_cast<int32_t>(a + b) - static_cast<int32_t>(kGfPrime);
  return static_cast<gf_elem>(r + ((r >> 31) & static_cast<int32_t>(kGfPrime)));
}

inline gf_elem gf_sub(gf_elem a, gf_elem b) {
  int32_t r = static_cast<int32_t>(a) - static_cast<int32_t>(b);
  return static_cast<gf_elem>(r + ((r >> 31) & static_cast<int32_t>(kGfPrime)));
}

// The product of two elements is at most 2^32 (both -1), so it is formed in
// 64 bits and needs no special case for 65536.
inline gf_elem gf_mul(gf_elem a, gf_elem b) {
  return gf_reduce(static_cast<uint64_t>(a) * b);
}

// Multiplication by 256, the inverse of the fourth root of unity -256 that
// every split-radix stage applies; the product fits in 32 bits.
inline gf_elem gf_mul256(gf_elem a) { return gf_reduce(uint64_t{a} << 8); }

// 1 / a for a != 0.
inline gf_elem gf_inv(gf_elem a) { return gf_exp[kGfOrder - gf_log[a]]; }

// 3^e / a for 0 <= e <= 65535 and a != 0; the index stays inside one cycle.
inline gf_elem gf_div_exp(uint32_t e, gf_elem a) {
  int32_t i = static_cast<int32_t>(e) - static_cast<int32_t>(gf_log[a]);
  return gf_exp[i + ((i >> 31) & static_cast<int32_t>(kGfOrder))];
}
