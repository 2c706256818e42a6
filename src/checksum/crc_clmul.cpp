// CRCs by folding with carry-less multiplication (PCLMULQDQ). This works for
// any polynomial: a 128-bit chunk A followed by D bits of data is replaced by
// A * x^D mod P XORed into the chunk D bits further on, which keeps the whole
// message congruent modulo P. Four chunks are folded side by side over 512
// bits, then combined into one; the last 16 folded bytes plus the 0 to 15
// bytes left over are finished by the word routine from register 0.
//
// Only the functions marked CLMUL_TARGET use the instructions, and they run
// only after the processor was found to have them.
#include "checksum/crc_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

#define CLMUL_TARGET __attribute__((target("sse2,pclmul")))

namespace {

constexpr uint64_t reverse_bits(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i, v >>= 1) r = r << 1 | (v & 1);
  return r;
}

// x^n mod P, P = x^width + poly (normal bit order).
constexpr uint64_t x_power_mod(unsigned n, uint64_t poly, int width) {
  const uint64_t top = uint64_t(1) << (width - 1);
  const uint64_t mask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & top) ? ((r << 1) & mask) ^ poly : (r << 1) & mask;
  return r;
}

// The multiplier pair that folds a chunk over D bits. The reflected product
// of two 64-bit halves comes out one degree low, hence D + 63 and D - 1
// instead of D + 64 and D.
struct fold_pair {
  uint64_t k[2];
};

constexpr fold_pair fold_constants(unsigned distance, uint64_t poly, int width) {
  return {{reverse_bits(x_power_mod(distance + 63, poly, width)),
           reverse_bits(x_power_mod(distance - 1, poly, width))}};
}

struct fold_spec {
  fold_pair k512;
  fold_pair k128;
  uint64_t (*finish)(uint64_t reg, const uint8_t* data, size_t length);
};

template <uint64_t poly, int width>
constexpr fold_spec make_spec(uint64_t (*finish)(uint64_t, const uint8_t*, size_t)) {
  return {fold_constants(512, poly, width), fold_constants(128, poly, width), finish};
}

const fold_spec crc32_spec = make_spec<0x04C11DB7, 32>([](uint64_t r, const uint8_t* p, size_t n) {
  return uint64_t(crc_kernel_word.crc32(uint32_t(r), p, n));
});
const fold_spec slice_spec = make_spec<0x00000013, 32>([](uint64_t r, const uint8_t* p, size_t n) {
  return uint64_t(crc_kernel_word.slice_crc32(uint32_t(r), p, n));
});
const fold_spec crc64_spec = make_spec<0x1B, 64>([](uint64_t r, const uint8_t* p, size_t n) {
  return crc_kernel_word.crc64(r, p, n);
});
// The word kernel has the CRC-64/B only as half of the packet pair.
const fold_spec crc64b_spec = make_spec<0x07, 64>([](uint64_t r, const uint8_t* p, size_t n) {
  uint64_t b = r, unused = 0;
  crc_kernel_word.packet_pair(b, unused, p, n);
  return b;
});

// Below this the word routine is as fast.
constexpr size_t kMinFold = 64;

CLMUL_TARGET inline __m128i load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// Runs N CRCs over the same data (length at least kMinFold).
template <int N>
CLMUL_TARGET void fold_crcs(const fold_spec* const (&specs)[N], uint64_t (&regs)[N],
                            const uint8_t* p, size_t n) {
  __m128i k512[N], k128[N], x[N][4];
  __m128i c[4];
  for (int i = 0; i < 4; ++i) c[i] = load(p + 16 * i);
  for (int j = 0; j < N; ++j) {
    k512[j] = load(reinterpret_cast<const uint8_t*>(specs[j]->k512.k));
    k128[j] = load(reinterpret_cast<const uint8_t*>(specs[j]->k128.k));
    // A register enters the CRC like the first bytes of the data.
    x[j][0] = _mm_xor_si128(c[0], _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&regs[j])));
    for (int i = 1; i < 4; ++i) x[j][i] = c[i];
  }
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    for (int i = 0; i < 4; ++i) c[i] = load(p + 16 * i);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < 4; ++i) x[j][i] = _mm_xor_si128(fold(x[j][i], k512[j]), c[i]);
  }
  __m128i acc[N];
  for (int j = 0; j < N; ++j) {
    acc[j] = x[j][0];
    for (int i = 1; i < 4; ++i) acc[j] = _mm_xor_si128(fold(acc[j], k128[j]), x[j][i]);
  }
  for (; n >= 16; p += 16, n -= 16) {
    __m128i chunk = load(p);
    for (int j = 0; j < N; ++j) acc[j] = _mm_xor_si128(fold(acc[j], k128[j]), chunk);
  }
  uint8_t rest[32];
  std::memcpy(rest + 16, p, n);
  for (int j = 0; j < N; ++j) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), acc[j]);
    regs[j] = specs[j]->finish(0, rest, 16 + n);
  }
}

// One CRC folded alone: the single-register form of fold_crcs.
CLMUL_TARGET uint64_t fold_one(const fold_spec& spec, uint64_t r, const uint8_t* p, size_t n) {
  const fold_spec* const specs[1] = {&spec};
  uint64_t regs[1] = {r};
  fold_crcs<1>(specs, regs, p, n);
  return regs[0];
}

CLMUL_TARGET uint32_t crc32_clmul(uint32_t r, const uint8_t* p, size_t n) {
  if (n < kMinFold) return crc_kernel_word.crc32(r, p, n);
  return uint32_t(fold_one(crc32_spec, r, p, n));
}

CLMUL_TARGET uint32_t slice_crc32_clmul(uint32_t r, const uint8_t* p, size_t n) {
  if (n < kMinFold) return crc_kernel_word.slice_crc32(r, p, n);
  return uint32_t(fold_one(slice_spec, r, p, n));
}

CLMUL_TARGET uint64_t crc64_clmul(uint64_t r, const uint8_t* p, size_t n) {
  if (n < kMinFold) return crc_kernel_word.crc64(r, p, n);
  return fold_one(crc64_spec, r, p, n);
}

CLMUL_TARGET void slice_pair_clmul(uint32_t& slice, uint64_t& crc64, const uint8_t* p, size_t n) {
  if (n < kMinFold) return crc_kernel_word.slice_pair(slice, crc64, p, n);
  const fold_spec* const specs[2] = {&slice_spec, &crc64_spec};
  uint64_t regs[2] = {slice, crc64};
  fold_crcs<2>(specs, regs, p, n);
  slice = uint32_t(regs[0]);
  crc64 = regs[1];
}

CLMUL_TARGET void packet_pair_clmul(uint64_t& crc64b, uint64_t& crc64, const uint8_t* p, size_t n) {
  if (n < kMinFold) return crc_kernel_word.packet_pair(crc64b, crc64, p, n);
  const fold_spec* const specs[2] = {&crc64b_spec, &crc64_spec};
  uint64_t regs[2] = {crc64b, crc64};
  fold_crcs<2>(specs, regs, p, n);
  crc64b = regs[0];
  crc64 = regs[1];
}

const crc_kernel clmul_kernel = {"clmul", crc32_clmul, slice_crc32_clmul, crc64_clmul,
                                 slice_pair_clmul, packet_pair_clmul};

}  // namespace

const crc_kernel* crc_kernel_clmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") ? &clmul_kernel : nullptr;
}

#else

const crc_kernel* crc_kernel_clmul() { return nullptr; }

#endif
