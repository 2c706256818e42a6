// AVX-512 with GFNI: multiplication by c is a 16x16 bit matrix, four 8x8
// blocks that the affine byte instruction applies directly. Each 128-bit lane
// is regrouped so its low 64 bits hold the words' low bytes and its high 64
// bits their high bytes; the instruction takes one matrix per 64 bits, so
// one pass applies low-from-low and high-from-high, and a pass over the
// halves swapped applies the two cross blocks.
#include <immintrin.h>

#include "gf16/prepare.h"

#define KERNEL_TARGET __attribute__((target("avx512f,avx512bw,gfni")))
#define KERNEL_INLINE KERNEL_TARGET inline __attribute__((always_inline))

namespace gf16_gfni {
namespace {

using vec = __m512i;
constexpr size_t kStep = sizeof(vec);

struct matrices {
  vec same, cross;
};

alignas(16) constexpr uint64_t kSplit[2] = {0x0E0C0A0806040200, 0x0F0D0B0907050301};
alignas(16) constexpr uint64_t kJoin[2] = {0x0B030A0209010800, 0x0F070E060D050C04};

// The zero-masked forms: GCC 12 warns on the undefined vector the plain ones start from.
KERNEL_INLINE vec lanes(const uint64_t* pair) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(pair)));
}

KERNEL_INLINE matrices load_state(const gf16_factor& f) {
  return {lanes(f.affine), lanes(f.affine + 2)};
}

using block = vec;

KERNEL_INLINE block load_block(const uint8_t* p) { return _mm512_loadu_si512(p); }
KERNEL_INLINE void store_block(uint8_t* p, block b) { _mm512_storeu_si512(p, b); }
KERNEL_INLINE block zero_block() { return _mm512_setzero_si512(); }
KERNEL_INLINE block add_block(block a, block b) { return _mm512_xor_si512(a, b); }

// The words at src[0, kStep) regrouped.
using parts = vec;
constexpr size_t kSplitRound = sizeof(parts);

KERNEL_INLINE parts take_apart(const uint8_t* src) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(src), lanes(kSplit));
}
KERNEL_INLINE parts load_parts(const uint8_t* p) { return _mm512_loadu_si512(p); }
KERNEL_INLINE void store_parts(uint8_t* p, parts s) { _mm512_storeu_si512(p, s); }

// Products of a round's words, regrouped as its parts are.
KERNEL_INLINE block product(const matrices& m, parts s) {
  const vec swapped = _mm512_maskz_shuffle_epi32(0xFFFF, s, _MM_PERM_BADC);
  return _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(s, m.same, 0),
                          _mm512_gf2p8affine_epi64_epi8(swapped, m.cross, 0));
}

KERNEL_INLINE block finish(block sum) { return _mm512_shuffle_epi8(sum, lanes(kJoin)); }

#define KERNEL_NAME "gfni"
#define KERNEL_PREPARE gf16_prepare_affine
#include "gf16/region_apply.inc"

}  // namespace
}  // namespace gf16_gfni

const gf16_kernels& gf16_gfni_kernels() { return gf16_gfni::table; }
