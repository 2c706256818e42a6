// The inner loops of the block coder. Every transform element is a column
// of kLanes words of a block part; each routine works on arrays of such
// elements (element i at x + i * kLanes) and runs its arithmetic on all lanes
// at once. One portable build and builds for AVX2 and AVX-512 give the same
// results; the fastest one the processor runs is picked at run time.
//
// Elements are reduced to 0..65536 on entry and on exit of every routine,
// except the sums `accumulate` leaves (below 2^32) until `reduce`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/gf.h"

inline constexpr size_t kLanes = 32;

struct block_kernels {
  const char* name;
  // Forward transform of 2^m elements in place, natural order in,
  // bit-reversed order out (as ntt_forward). Elements from `nonzero` on are
  // taken as 0 without being read unless nonzero > 2^m / 2.
  void (*ntt_forward)(gf_elem* x, int m, uint32_t nonzero);
  // Inverse transform in place, bit-reversed in, natural out, unscaled.
  void (*ntt_inverse)(gf_elem* x, int m);
  // Element at[i] of dst = the 16-bit words src[input[i]] + word, lanes of
  // them (the rest 0); a word whose bit is set in escapes[input[i]] (when
  // escapes and that entry are given; bit i for word i) stands for 65536.
  void (*load_words)(gf_elem* dst, const uint32_t* at, const uint32_t* input, uint32_t count,
                     const uint16_t* const* src, const uint32_t* const* escapes, size_t word,
                     size_t lanes);
  // acc[j] = (first ? 0 : acc[j]) + y[index[j]] * factors[j], unreduced.
  void (*accumulate)(gf_elem* acc, const gf_elem* y, const gf_elem* factors,
                     const uint32_t* index, uint32_t count, bool first);
  void (*reduce)(gf_elem* x, uint32_t count);
  // x[i] *= factors[i].
  void (*multiply)(gf_elem* x, const gf_elem* factors, uint32_t count);
  // x[count - 1 - i] = old x[i] * factors[i]: reverses and scales in place.
  void (*reverse_multiply)(gf_elem* x, const gf_elem* factors, uint32_t count);
  // The words of output i (at out[i] + word, lanes of them) = x[index[i]] *
  // factors[i] as low 16 bits; bit b of escapes[i][word / 32] is set where the
  // value is 65536 (word is a multiple of 32; that escape word is replaced).
  void (*store_words)(uint16_t* const* out, uint32_t* const* escapes, const gf_elem* x,
                      const uint32_t* index, const gf_elem* factors, uint32_t count,
                      size_t word, size_t lanes);
  // Bit l set when lane l of any of the count elements is not 0.
  uint32_t (*nonzero_lanes)(const gf_elem* x, uint32_t count);
};

enum class simd_level { portable, avx2, avx512 };

bool simd_supported(simd_level level);
simd_level best_simd_level();
const block_kernels& kernels_for(simd_level level);

// The builds, one per translation unit.
const block_kernels& portable_kernels();
const block_kernels& avx2_kernels();
const block_kernels& avx512_kernels();
