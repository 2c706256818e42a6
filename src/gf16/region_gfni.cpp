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
  vec same, cross, split, join;
};

// The zero-masked forms: GCC 12 warns on the undefined vector the plain ones start from.
KERNEL_INLINE vec lanes(uint64_t low, uint64_t high) {
  return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
}

KERNEL_INLINE matrices load_state(const gf16_factor& f) {
  return {lanes(f.affine[0], f.affine[1]), lanes(f.affine[2], f.affine[3]),
          lanes(0x0E0C0A0806040200, 0x0F0D0B0907050301), lanes(0x0B030A0209010800, 0x0F070E060D050C04)};
}

template <bool add>
KERNEL_INLINE void round(const matrices& m, uint8_t* dst, const uint8_t* src) {
  const vec s = _mm512_shuffle_epi8(_mm512_loadu_si512(src), m.split);
  const vec swapped = _mm512_maskz_shuffle_epi32(0xFFFF, s, _MM_PERM_BADC);
  vec p = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(s, m.same, 0),
                           _mm512_gf2p8affine_epi64_epi8(swapped, m.cross, 0));
  p = _mm512_shuffle_epi8(p, m.join);
  if (add) p = _mm512_xor_si512(p, _mm512_loadu_si512(dst));
  _mm512_storeu_si512(dst, p);
}

#define KERNEL_NAME "gfni"
#define KERNEL_PREPARE gf16_prepare_affine
#include "gf16/region_apply.inc"

}  // namespace
}  // namespace gf16_gfni

const gf16_kernels& gf16_gfni_kernels() { return gf16_gfni::table; }
