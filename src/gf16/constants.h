// The constants of the input slices: slice i is weighted by the i-th power of
// 2 whose exponent shares no factor with 65535 (= 3 * 5 * 17 * 257), so
// every constant generates the whole multiplicative group.
#pragma once

#include <cstdint>

inline constexpr uint32_t kGf16Constants = 32768;

// The exponent n with constant(i) = 2^n, for i < kGf16Constants.
uint16_t gf16_constant_log(uint32_t i);
// Constant i, for i < kGf16Constants.
uint16_t gf16_constant(uint32_t i);
