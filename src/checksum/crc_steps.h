// Building blocks shared by the CRC routines: the reflected polynomials, the
// byte tables, the byte steps that define each CRC, and multiplication by
// powers of x modulo a polynomial (for zero runs and folding).
#pragma once

#include <array>
#include <cstdint>

// Reflected constants (polynomial without its top term, bit order reversed).
inline constexpr uint32_t kCrc32Poly = 0xEDB88320u;
inline constexpr uint32_t kSliceCrc32Poly = 0xC8000000u;
inline constexpr uint64_t kCrc64Poly = 0xD800000000000000ull;
inline constexpr uint64_t kCrc64BPoly = 0xE000000000000000ull;

template <typename T>
constexpr T crc_bit_step(T reg, T poly) {
  return (reg & 1) ? (reg >> 1) ^ poly : reg >> 1;
}

constexpr std::array<uint32_t, 256> make_crc_table(uint32_t poly) {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = crc_bit_step(r, poly);
    table[i] = r;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> crc32_table = make_crc_table(kCrc32Poly);
inline constexpr std::array<uint32_t, 256> slice_crc32_table = make_crc_table(kSliceCrc32Poly);

// Entry n: n after 32 bit steps of the slice CRC-32, XORed with n, n >> 1 and
// n >> 4, so that a zero-word step is z ^ z>>1 ^ z>>4 ^ table[z & 15].
inline constexpr std::array<uint32_t, 16> slice_crc32_word_table = {
    0x00000000, 0xD1000000, 0x32000000, 0xE3000000, 0x64000000, 0xB5000000,
    0x56000000, 0x87000000, 0xC8000000, 0x19000000, 0xFA000000, 0x2B000000,
    0xAC000000, 0x7D000000, 0x9E000000, 0x4F000000};

constexpr bool slice_word_table_matches_definition() {
  for (uint32_t n = 0; n < 16; ++n) {
    uint32_t r = n;
    for (int bit = 0; bit < 32; ++bit) r = crc_bit_step(r, kSliceCrc32Poly);
    if (slice_crc32_word_table[n] != (r ^ n ^ (n >> 1) ^ (n >> 4))) return false;
  }
  return true;
}
static_assert(slice_word_table_matches_definition());

// ---- the byte steps that define each CRC ----------------------------------

inline uint32_t crc32_byte(uint32_t r, uint8_t b) {
  return (r >> 8) ^ crc32_table[(r ^ b) & 0xFF];
}

inline uint32_t slice_crc32_byte(uint32_t r, uint8_t b) {
  uint32_t d = (r ^ b) << 24;
  return (r >> 8) ^ d ^ (d >> 1) ^ (d >> 4);
}

inline void crc64_byte(uint32_t& lo, uint32_t& hi, uint8_t b) {
  uint32_t u = (lo ^ b) << 24;
  lo = (lo >> 8) | (hi << 24);
  hi = (hi >> 8) ^ u ^ (u >> 1) ^ (u >> 3) ^ (u >> 4);
}

inline void crc64b_byte(uint32_t& lo, uint32_t& hi, uint8_t b) {
  uint32_t u = (lo ^ b) << 24;
  lo = (lo >> 8) | (hi << 24);
  hi = (hi >> 8) ^ u ^ (u >> 1) ^ (u >> 2);
}

// The slice CRC-32 register after one zero word: multiplication by x^32.
inline uint32_t slice_crc32_zero_word(uint32_t z) {
  return z ^ (z >> 1) ^ (z >> 4) ^ slice_crc32_word_table[z & 0xF];
}

// ---- multiplication by sparse polynomials ---------------------------------

template <int... Ks>
struct poly_terms {};

// v * M mod P on a reflected register v of W = bits of T, where M is the sum
// of x^m over the multiplier terms and P = x^W + the sum of x^r over the
// reduction terms. The low terms shift v right; the bits shifted out stand
// for degrees W and up and are folded back once through P's low terms.
template <typename T, int... Ms, int... Rs>
constexpr T sparse_multiply(T v, poly_terms<Ms...>, poly_terms<Rs...>) {
  constexpr int width = sizeof(T) * 8;
  static_assert(((Ms < width / 2) && ...) && ((Rs < width / 2) && ...));
  T low = (T(v >> Ms) ^ ...);
  T over = ((Ms == 0 ? T(0) : T(v << ((width - Ms) % width))) ^ ...);
  return low ^ (T(over >> Rs) ^ ...);
}

// ---- general multiplication modulo a polynomial ---------------------------

// a * b mod P for reflected registers (the top bit is x^0).
template <typename T>
constexpr T crc_multiply(T a, T b, T poly) {
  T product = 0;
  for (T m = T(1) << (sizeof(T) * 8 - 1); m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = crc_bit_step(b, poly);
  }
  return product;
}

// x^(8 * 2^k) mod P for k = 0..63: the register factor of 2^k zero bytes.
template <typename T>
constexpr std::array<T, 64> make_zero_powers(T poly) {
  std::array<T, 64> powers{};
  T x8 = T(1) << (sizeof(T) * 8 - 1);
  for (int bit = 0; bit < 8; ++bit) x8 = crc_bit_step(x8, poly);
  powers[0] = x8;
  for (int k = 1; k < 64; ++k) powers[k] = crc_multiply(powers[k - 1], powers[k - 1], poly);
  return powers;
}

// reg advanced over count zero bytes.
template <typename T>
constexpr T crc_skip_zeros(T reg, uint64_t count, const std::array<T, 64>& powers, T poly) {
  for (int k = 0; count != 0; ++k, count >>= 1)
    if (count & 1) reg = crc_multiply(reg, powers[k], poly);
  return reg;
}
