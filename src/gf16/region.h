// Multiplication of whole regions by field elements: dst ^= c * src and
// dst = c * src over blocks of 16-bit little-endian words, for one source or
// the sum of several (which reads and writes dst once for all of them). A
// portable build and SIMD builds give identical bytes; the fastest the
// processor runs is picked at run time. A kernel may write in place (dst
// equal to a source) and takes any even byte count; only whole words are
// touched.
#pragma once

#include <cstddef>
#include <cstdint>

// A multiplier prepared once for many regions. Each kernel fills and reads
// only its own part.
struct gf16_factor {
  // nibbles[2 * q + b][n]: byte b of c * (n << 4q), for the byte-shuffle kernels.
  alignas(64) uint8_t nibbles[8][16];
  // 8x8 bit matrices of the affine (GFNI) kernels, as their instruction takes
  // them: low from low, high from high, low from high, high from low (each
  // pair the two halves of one 128-bit lane).
  alignas(16) uint64_t affine[4];
  // bytes[b][v]: c * (v << 8b), for the portable kernel.
  uint16_t bytes[2][256];
};

struct gf16_kernels {
  const char* name;
  void (*prepare)(gf16_factor& f, uint16_t c);
  // dst (^= when add, else =) the sum over k < count of factors[k] * srcs[k],
  // over `bytes` bytes (even) of each.
  void (*mul_sum)(uint8_t* dst, const uint8_t* const* srcs, const gf16_factor* factors,
                  uint32_t count, size_t bytes, bool add);
  // A source used by many outputs is put once into the kernel's own layout
  // (most of a product's work is taking the words apart): every `round`
  // bytes of it become `split_round` bytes, a last short round included.
  size_t round, split_round;
  void (*split)(uint8_t* out, const uint8_t* src, size_t bytes);
  // mul_sum from sources in that layout, each split from `bytes` bytes.
  void (*mul_sum_split)(uint8_t* dst, const uint8_t* const* split_srcs, const gf16_factor* factors,
                        uint32_t count, size_t bytes, bool add);
};

// Bytes that split writes for a source of `bytes` bytes.
inline size_t gf16_split_size(const gf16_kernels& k, size_t bytes) {
  return (bytes + k.round - 1) / k.round * k.split_round;
}

// dst ^= c * src, with f prepared for c.
inline void gf16_region_mul_add(const gf16_kernels& k, uint8_t* dst, const uint8_t* src,
                                size_t bytes, const gf16_factor& f) {
  k.mul_sum(dst, &src, &f, 1, bytes, true);
}
// dst = c * src, with f prepared for c.
inline void gf16_region_mul(const gf16_kernels& k, uint8_t* dst, const uint8_t* src,
                            size_t bytes, const gf16_factor& f) {
  k.mul_sum(dst, &src, &f, 1, bytes, false);
}

// From the slowest to the fastest.
enum class gf16_path { portable, ssse3, avx2, gfni_avx2, avx512, gfni };
inline constexpr gf16_path kGf16Paths[] = {gf16_path::portable,  gf16_path::ssse3,  gf16_path::avx2,
                                           gf16_path::gfni_avx2, gf16_path::avx512, gf16_path::gfni};

bool gf16_path_supported(gf16_path path);
gf16_path gf16_best_path();
const gf16_kernels& gf16_kernels_for(gf16_path path);

// The builds, one per translation unit.
const gf16_kernels& gf16_portable_kernels();
const gf16_kernels& gf16_ssse3_kernels();
const gf16_kernels& gf16_avx2_kernels();
const gf16_kernels& gf16_gfni_avx2_kernels();
const gf16_kernels& gf16_avx512_kernels();
const gf16_kernels& gf16_gfni_kernels();
