// MD5 (RFC 1321). The block function is fully unrolled with the usual
// shortcuts: F as d ^ (b & (c ^ d)), and G split into two additions of
// disjoint terms so that they do not wait on each other.
#include "checksum/md5.h"

#include <bit>
#include <cstring>

#include "checksum/md5_compress.h"

namespace {

uint32_t load32le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

void store32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

template <int s>
inline void step_f(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xt) {
  a = std::rotl(a + (d ^ (b & (c ^ d))) + xt, s) + b;
}

template <int s>
inline void step_g(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xt) {
  a = std::rotl(a + xt + (~d & c) + (d & b), s) + b;
}

template <int s>
inline void step_h(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xt) {
  a = std::rotl(a + (b ^ c ^ d) + xt, s) + b;
}

template <int s>
inline void step_i(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xt) {
  a = std::rotl(a + (c ^ (b | ~d)) + xt, s) + b;
}

}  // namespace

void md5_compress(uint32_t state[4], const uint8_t* blocks, size_t count) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; count != 0; --count, blocks += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load32le(blocks + 4 * i);
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    step_f<7>(a, b, c, d, x[0] + md5_sines[0]);
    step_f<12>(d, a, b, c, x[1] + md5_sines[1]);
    step_f<17>(c, d, a, b, x[2] + md5_sines[2]);
    step_f<22>(b, c, d, a, x[3] + md5_sines[3]);
    step_f<7>(a, b, c, d, x[4] + md5_sines[4]);
    step_f<12>(d, a, b, c, x[5] + md5_sines[5]);
    step_f<17>(c, d, a, b, x[6] + md5_sines[6]);
    step_f<22>(b, c, d, a, x[7] + md5_sines[7]);
    step_f<7>(a, b, c, d, x[8] + md5_sines[8]);
    step_f<12>(d, a, b, c, x[9] + md5_sines[9]);
    step_f<17>(c, d, a, b, x[10] + md5_sines[10]);
    step_f<22>(b, c, d, a, x[11] + md5_sines[11]);
    step_f<7>(a, b, c, d, x[12] + md5_sines[12]);
    step_f<12>(d, a, b, c, x[13] + md5_sines[13]);
    step_f<17>(c, d, a, b, x[14] + md5_sines[14]);
    step_f<22>(b, c, d, a, x[15] + md5_sines[15]);

    step_g<5>(a, b, c, d, x[1] + md5_sines[16]);
    step_g<9>(d, a, b, c, x[6] + md5_sines[17]);
    step_g<14>(c, d, a, b, x[11] + md5_sines[18]);
    step_g<20>(b, c, d, a, x[0] + md5_sines[19]);
    step_g<5>(a, b, c, d, x[5] + md5_sines[20]);
    step_g<9>(d, a, b, c, x[10] + md5_sines[21]);
    step_g<14>(c, d, a, b, x[15] + md5_sines[22]);
    step_g<20>(b, c, d, a, x[4] + md5_sines[23]);
    step_g<5>(a, b, c, d, x[9] + md5_sines[24]);
    step_g<9>(d, a, b, c, x[14] + md5_sines[25]);
    step_g<14>(c, d, a, b, x[3] + md5_sines[26]);
    step_g<20>(b, c, d, a, x[8] + md5_sines[27]);
    step_g<5>(a, b, c, d, x[13] + md5_sines[28]);
    step_g<9>(d, a, b, c, x[2] + md5_sines[29]);
    step_g<14>(c, d, a, b, x[7] + md5_sines[30]);
    step_g<20>(b, c, d, a, x[12] + md5_sines[31]);

    step_h<4>(a, b, c, d, x[5] + md5_sines[32]);
    step_h<11>(d, a, b, c, x[8] + md5_sines[33]);
    step_h<16>(c, d, a, b, x[11] + md5_sines[34]);
    step_h<23>(b, c, d, a, x[14] + md5_sines[35]);
    step_h<4>(a, b, c, d, x[1] + md5_sines[36]);
    step_h<11>(d, a, b, c, x[4] + md5_sines[37]);
    step_h<16>(c, d, a, b, x[7] + md5_sines[38]);
    step_h<23>(b, c, d, a, x[10] + md5_sines[39]);
    step_h<4>(a, b, c, d, x[13] + md5_sines[40]);
    step_h<11>(d, a, b, c, x[0] + md5_sines[41]);
    step_h<16>(c, d, a, b, x[3] + md5_sines[42]);
    step_h<23>(b, c, d, a, x[6] + md5_sines[43]);
    step_h<4>(a, b, c, d, x[9] + md5_sines[44]);
    step_h<11>(d, a, b, c, x[12] + md5_sines[45]);
    step_h<16>(c, d, a, b, x[15] + md5_sines[46]);
    step_h<23>(b, c, d, a, x[2] + md5_sines[47]);

    step_i<6>(a, b, c, d, x[0] + md5_sines[48]);
    step_i<10>(d, a, b, c, x[7] + md5_sines[49]);
    step_i<15>(c, d, a, b, x[14] + md5_sines[50]);
    step_i<21>(b, c, d, a, x[5] + md5_sines[51]);
    step_i<6>(a, b, c, d, x[12] + md5_sines[52]);
    step_i<10>(d, a, b, c, x[3] + md5_sines[53]);
    step_i<15>(c, d, a, b, x[10] + md5_sines[54]);
    step_i<21>(b, c, d, a, x[1] + md5_sines[55]);
    step_i<6>(a, b, c, d, x[8] + md5_sines[56]);
    step_i<10>(d, a, b, c, x[15] + md5_sines[57]);
    step_i<15>(c, d, a, b, x[6] + md5_sines[58]);
    step_i<21>(b, c, d, a, x[13] + md5_sines[59]);
    step_i<6>(a, b, c, d, x[4] + md5_sines[60]);
    step_i<10>(d, a, b, c, x[11] + md5_sines[61]);
    step_i<15>(c, d, a, b, x[2] + md5_sines[62]);
    step_i<21>(b, c, d, a, x[9] + md5_sines[63]);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

void md5_init(md5_context& ctx) {
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xEFCDAB89;
  ctx.state[2] = 0x98BADCFE;
  ctx.state[3] = 0x10325476;
  ctx.count_lo = 0;
  ctx.count_hi = 0;
}

void md5_update(md5_context& ctx, const void* data, size_t length) {
  if (length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t used = ctx.count_lo & 63;
  const uint64_t count = (uint64_t(ctx.count_hi) << 32 | ctx.count_lo) + length;
  ctx.count_lo = uint32_t(count);
  ctx.count_hi = uint32_t(count >> 32);
  if (used != 0) {
    size_t take = 64 - used;
    if (length < take) {
      std::memcpy(ctx.block + used, p, length);
      return;
    }
    std::memcpy(ctx.block + used, p, take);
    md5_compress(ctx.state, ctx.block, 1);
    p += take;
    length -= take;
  }
  // Whole blocks straight from the caller's buffer: the loads cope with any
  // alignment.
  md5_compress(ctx.state, p, length / 64);
  p += length & ~size_t(63);
  std::memcpy(ctx.block, p, length & 63);
}

void md5_final(md5_context& ctx, uint8_t digest[16]) {
  const uint64_t bits = (uint64_t(ctx.count_hi) << 32 | ctx.count_lo) << 3;
  size_t used = ctx.count_lo & 63;
  ctx.block[used++] = 0x80;
  if (used > 56) {
    std::memset(ctx.block + used, 0, 64 - used);
    md5_compress(ctx.state, ctx.block, 1);
    used = 0;
  }
  std::memset(ctx.block + used, 0, 56 - used);
  store32le(ctx.block + 56, uint32_t(bits));
  store32le(ctx.block + 60, uint32_t(bits >> 32));
  md5_compress(ctx.state, ctx.block, 1);
  for (int i = 0; i < 4; ++i) store32le(digest + 4 * i, ctx.state[i]);
}

void md5_compute(const void* data, size_t length, uint8_t digest[16]) {
  md5_context ctx;
  md5_init(ctx);
  md5_update(ctx, data, length);
  md5_final(ctx, digest);
}
