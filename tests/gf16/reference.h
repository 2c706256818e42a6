// Straightforward forms the tests hold the library to.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace reference {

// Shift-and-add multiplication, reduced bit by bit.
inline uint16_t mul(uint16_t a, uint16_t b) {
  uint32_t r = 0;
  for (int i = 0; i < 16; ++i)
    if (b >> i & 1) r ^= uint32_t{a} << i;
  for (int k = 31; k >= 16; --k)
    if (r >> k & 1) r ^= 0x1100Bu << (k - 16);
  return static_cast<uint16_t>(r);
}

inline std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace reference
