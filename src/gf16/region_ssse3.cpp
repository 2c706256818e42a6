// SSSE3 build: 128-bit byte shuffles.
#include <immintrin.h>

#include "gf16/prepare.h"

// These helpers are compiled for SSSE3 whatever the build's own flags, so they can run only on a
// processor that has it.
#define KERNEL_TARGET __attribute__((target("ssse3")))
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_ssse3 {
namespace {
using vec = __m128i;
KERNEL_INLINE vec load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const vec*>(p)); }
KERNEL_INLINE void store(uint8_t* p, vec v) { _mm_storeu_si128(reinterpret_cast<vec*>(p), v); }
KERNEL_INLINE vec and_(vec a, vec b) { return _mm_and_si128(a, b); }
KERNEL_INLINE vec xor_(vec a, vec b) { return _mm_xor_si128(a, b); }
// Shifts each 16-bit word right by n bits: with n of 8, each word's high byte moves into its low
// byte.
KERNEL_INLINE vec srl16(vec a, int n) { return _mm_srli_epi16(a, n); }
// Narrows the 16-bit words of both vectors to bytes with unsigned saturation, so words above 255
// become 255 and negative ones 0.
KERNEL_INLINE vec pack16(vec a, vec b) { return _mm_packus_epi16(a, b); }
KERNEL_INLINE vec unpack_low(vec a, vec b) { return _mm_unpacklo_epi8(a, b); }
KERNEL_INLINE vec unpack_high(vec a, vec b) { return _mm_unpackhi_epi8(a, b); }
KERNEL_INLINE vec lookup(vec table, vec index) { return _mm_shuffle_epi8(table, index); }
// At 128 bits one vector holds the whole 16-byte table, so the broadcast is a plain unaligned
// load.
KERNEL_INLINE vec broadcast(const uint8_t* table) { return load(table); }
KERNEL_INLINE vec splat(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
}  // namespace
}  // namespace gf16_ssse3

#define KERNEL_NAMESPACE gf16_ssse3
#define KERNEL_NAME "ssse3"
#include "gf16/region_shuffle.inc"

const gf16_kernels& gf16_ssse3_kernels() { return gf16_ssse3::table; }
