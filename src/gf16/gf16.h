// Arithmetic in GF(2^16) with the polynomial x^16 + x^12 + x^3 + x + 1, the
// field of PAR2 recovery data. Addition is XOR; multiplication goes through
// logarithms to the base 2, which generates the multiplicative group.
#pragma once

#include <cstdint>

inline constexpr uint32_t kGf16Poly = 0x1100B;
inline constexpr uint32_t kGf16Order = 65535;   // order of the multiplicative group

struct gf16_log_tables {
  uint16_t log[65536];        // log[0] is unused
  uint16_t exp[2 * 65535];    // twice round the cycle: a sum of two logs needs no reduction
};

// Built on first use (thread-safe) and read-only after that.
const gf16_log_tables& gf16_tables();

// x * 2, reduced.
constexpr uint16_t gf16_mul2(uint16_t x) {
  return static_cast<uint16_t>((uint32_t{x} << 1) ^ ((x & 0x8000) ? kGf16Poly : 0));
}

inline uint16_t gf16_mul(uint16_t a, uint16_t b) {
  if (a == 0 || b == 0) return 0;
  const gf16_log_tables& t = gf16_tables();
  return t.exp[t.log[a] + t.log[b]];
}

// 1 / a for a != 0.
inline uint16_t gf16_inv(uint16_t a) {
  const gf16_log_tables& t = gf16_tables();
  return t.exp[(kGf16Order - t.log[a]) % kGf16Order];
}

// a / b for b != 0.
inline uint16_t gf16_div(uint16_t a, uint16_t b) {
  if (a == 0) return 0;
  const gf16_log_tables& t = gf16_tables();
  return t.exp[t.log[a] + kGf16Order - t.log[b]];
}

// 2^e for any e.
inline uint16_t gf16_exp2(uint64_t e) { return gf16_tables().exp[e % kGf16Order]; }

// a^e, with 0^0 = 1.
inline uint16_t gf16_pow(uint16_t a, uint64_t e) {
  if (e == 0) return 1;
  if (a == 0) return 0;
  return gf16_exp2(uint64_t{gf16_tables().log[a]} * (e % kGf16Order));
}
