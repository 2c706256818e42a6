// AVX-512 with GFNI: 512-bit affine byte kernels.
#include <immintrin.h>

#include "gf16/prepare.h"

#define KERNEL_TARGET __attribute__((target("avx512f,avx512bw,gfni")))
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_gfni {
namespace {
using vec = __m512i;
KERNEL_INLINE vec load(const uint8_t* p) { return _mm512_loadu_si512(p); }
KERNEL_INLINE void store(uint8_t* p, vec v) { _mm512_storeu_si512(p, v); }
KERNEL_INLINE vec xor_(vec a, vec b) { return _mm512_xor_si512(a, b); }
KERNEL_INLINE vec zero() { return _mm512_setzero_si512(); }
// The zero-masked forms: GCC 12 warns on the undefined vector the plain ones start from.
KERNEL_INLINE vec lanes(const uint64_t* pair) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(pair)));
}
KERNEL_INLINE vec swap_halves(vec v) { return _mm512_maskz_shuffle_epi32(0xFFFF, v, _MM_PERM_BADC); }
KERNEL_INLINE vec lookup(vec v, vec index) { return _mm512_shuffle_epi8(v, index); }
KERNEL_INLINE vec affine(vec v, vec matrix) { return _mm512_gf2p8affine_epi64_epi8(v, matrix, 0); }
}  // namespace
}  // namespace gf16_gfni

#define KERNEL_NAMESPACE gf16_gfni
#define KERNEL_NAME "gfni"
#include "gf16/region_affine.inc"

const gf16_kernels& gf16_gfni_kernels() { return gf16_gfni::table; }
