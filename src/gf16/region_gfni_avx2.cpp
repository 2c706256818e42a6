// AVX2 with GFNI: 256-bit affine byte kernels, for processors without AVX-512.
#include <immintrin.h>

#include "gf16/prepare.h"

// These helpers are compiled for AVX2 and GFNI whatever the build's own flags, so they can run
// only on a processor that has both.
#define KERNEL_TARGET __attribute__((target("avx2,gfni")))
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_gfni_avx2 {
namespace {
using vec = __m256i;
KERNEL_INLINE vec load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const vec*>(p)); }
KERNEL_INLINE void store(uint8_t* p, vec v) { _mm256_storeu_si256(reinterpret_cast<vec*>(p), v); }
KERNEL_INLINE vec xor_(vec a, vec b) { return _mm256_xor_si256(a, b); }
KERNEL_INLINE vec zero() { return _mm256_setzero_si256(); }
KERNEL_INLINE vec lanes(const uint64_t* pair) {
  // The aligned load requires pair to sit on a 16-byte boundary; its two 64-bit words are copied
  // into both 128-bit lanes.
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pair)));
}
// 0x4E picks dwords 2, 3, 0, 1 in each lane, which swaps the two 64-bit halves of every 128-bit
// lane.
KERNEL_INLINE vec swap_halves(vec v) { return _mm256_shuffle_epi32(v, 0x4E); }
KERNEL_INLINE vec lookup(vec v, vec index) { return _mm256_shuffle_epi8(v, index); }
// Each byte is multiplied by the 8x8 bit matrix held in its own 64-bit element of matrix; the
// constant 0 adds nothing after.
KERNEL_INLINE vec affine(vec v, vec matrix) { return _mm256_gf2p8affine_epi64_epi8(v, matrix, 0); }
}  // namespace
}  // namespace gf16_gfni_avx2

#define KERNEL_NAMESPACE gf16_gfni_avx2
#define KERNEL_NAME "gfni_avx2"
#include "gf16/region_affine.inc"

const gf16_kernels& gf16_gfni_avx2_kernels() { return gf16_gfni_avx2::table; }
