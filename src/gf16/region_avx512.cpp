// AVX-512 build: 512-bit byte shuffles.
#include <immintrin.h>

#include "gf16/prepare.h"

// These helpers are compiled for AVX-512F and AVX-512BW whatever the build's own flags, so they
// can run only on a processor that has both extensions.
#define KERNEL_TARGET __attribute__((target("avx512f,avx512bw")))
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_avx512 {
namespace {
using vec = __m512i;
KERNEL_INLINE vec load(const uint8_t* p) { return _mm512_loadu_si512(p); }
KERNEL_INLINE void store(uint8_t* p, vec v) { _mm512_storeu_si512(p, v); }
KERNEL_INLINE vec and_(vec a, vec b) { return _mm512_and_si512(a, b); }
KERNEL_INLINE vec xor_(vec a, vec b) { return _mm512_xor_si512(a, b); }
KERNEL_INLINE vec srl16(vec a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
KERNEL_INLINE vec pack16(vec a, vec b) { return _mm512_packus_epi16(a, b); }
KERNEL_INLINE vec unpack_low(vec a, vec b) { return _mm512_unpacklo_epi8(a, b); }
KERNEL_INLINE vec unpack_high(vec a, vec b) { return _mm512_unpackhi_epi8(a, b); }
// The byte shuffle indexes within each 128-bit lane separately, using the low four bits of each
// index byte, and gives zero wherever the index byte's top bit is set.
KERNEL_INLINE vec lookup(vec table, vec index) { return _mm512_shuffle_epi8(table, index); }
// Copies one 16-byte table into all four 128-bit lanes, so the per-lane shuffle in lookup sees the
// same table in every lane.
KERNEL_INLINE vec broadcast(const uint8_t* table) {
  // The zero-masked forms: GCC 12 warns on the undefined vector the plain ones start from.
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}
KERNEL_INLINE vec splat(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
}  // namespace
}  // namespace gf16_avx512

#define KERNEL_NAMESPACE gf16_avx512
#define KERNEL_NAME "avx512"
#include "gf16/region_shuffle.inc"

const gf16_kernels& gf16_avx512_kernels() { return gf16_avx512::table; }
