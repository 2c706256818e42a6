// Number-theoretic transforms over GF(65537) for lengths N = 2^t, 1 <= t <= 16.
//
// Forward: X(k) = sum over p of x(p) * w^(p*k) with w = 3^(65536/N), input in
// natural order, output in bit-reversed order (position j holds X(k) with k
// the t-bit reversal of j). Inverse: the same sum with w^-1, bit-reversed
// input, natural output, not scaled: multiply by N^-1 for the true inverse.
//
// Both are split-radix: a stage on a length 4m splits it into a half of
// length 2m and two quarters of length m. Every output is reduced to 0..65536.
#pragma once

#include <cstdint>

#include "field/gf.h"

// Twiddle factors are powers of the length's root read from the power table:
// w^j = 3^(j * 65536/N). A forward stage on length 4m multiplies the first
// quarter by w^(m+i) and the second by w^(m+3i) (the fourth root -256 folded
// in), an inverse stage by w^-i and w^-3i.
inline gf_elem ntt_root_power(int t, uint32_t j) { return gf_exp[j << (16 - t)]; }
inline gf_elem ntt_root_inverse_power(int t, uint32_t j) {
  return gf_exp[kGfOrder - (j << (16 - t))];
}

// In place, and from src into dst (dst may equal src).
void ntt_forward(gf_elem* x, int t);
void ntt_forward(gf_elem* dst, const gf_elem* src, int t);

// Forward transform of length 2^t of the `count` coefficients at src
// (count <= 2^t), the rest taken as zero. dst (2^t elements) may be src;
// the result equals ntt_forward of the zero-padded input.
void ntt_forward_short(gf_elem* dst, const gf_elem* src, int t, uint32_t count);

// In place, bit-reversed input, natural output, unscaled.
void ntt_inverse(gf_elem* x, int t);

// Moves the values of positions 0..n-1 of a bit-reversed array of 2^t
// elements into natural order (n <= 2^t). Positions from n on receive scrap
// unless n = 2^t, which gives the full permutation.
void bitrev_permute(gf_elem* x, uint32_t n, int t);
