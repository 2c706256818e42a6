// AVX2 build: 256-bit byte shuffles.
#include <immintrin.h>

#include "gf16/prepare.h"

// Only these functions are compiled for AVX2, so they must be reached through gf16_path_supported
// or gf16_best_path on processors that have it.
#define KERNEL_TARGET __attribute__((target("avx2")))
// Forced inlining lets the helpers fold into kernel bodies that are compiled with the same target.
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_avx2 {
namespace {
using vec = __m256i;
KERNEL_INLINE vec load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const vec*>(p)); }
KERNEL_INLINE void store(uint8_t* p, vec v) { _mm256_storeu_si256(reinterpret_cast<vec*>(p), v); }
KERNEL_INLINE vec and_(vec a, vec b) { return _mm256_and_si256(a, b); }
KERNEL_INLINE vec xor_(vec a, vec b) { return _mm256_xor_si256(a, b); }
KERNEL_INLINE vec srl16(vec a, int n) { return _mm256_srli_epi16(a, n); }
// Packs with unsigned saturation within each 128-bit lane, so the words must already fit in a
// byte.
KERNEL_INLINE vec pack16(vec a, vec b) { return _mm256_packus_epi16(a, b); }
KERNEL_INLINE vec unpack_low(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
KERNEL_INLINE vec unpack_high(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
// Each 128-bit lane looks up its own 16-byte table with the low 4 bits of each index byte; an
// index with bit 7 set gives 0.
KERNEL_INLINE vec lookup(vec table, vec index) { return _mm256_shuffle_epi8(table, index); }
// The 16-byte table is copied into both lanes because the lookup never crosses lanes.
KERNEL_INLINE vec broadcast(const uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}
KERNEL_INLINE vec splat(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
}  // namespace
}  // namespace gf16_avx2

#define KERNEL_NAMESPACE gf16_avx2
#define KERNEL_NAME "avx2"
#include "gf16/region_shuffle.inc"

const gf16_kernels& gf16_avx2_kernels() { return gf16_avx2::table; }
