// MD5 (RFC 1321). The block function is fully unrolled with the usual
// shortcuts: F as d ^ (b & (c ^ d)), and G split into two additions of
// disjoint terms so that they do not wait on each other; it runs one
// stream, or two side by side.
#include "checksum/md5.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "checksum/md5_compress.h"

namespace {

// The memcpy load works at any alignment, and the byte swap on big-endian hosts yields the
// little-endian word MD5 reads.
uint32_t load32le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// Writes low byte first, one byte at a time, so the output is little-endian on any host.
void store32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One 32-bit value per stream, for L streams.
template <size_t L>
using lanes = std::array<uint32_t, L>;

// One step in every stream: x[l][i] is stream l's message word i, k the
// step's additive constant.
template <int s, size_t L>
inline void step_f(lanes<L>& a, const lanes<L>& b, const lanes<L>& c, const lanes<L>& d,
                   const uint32_t (&x)[L][16], int i, int k) {
  // d ^ (b & (c ^ d)) takes c's bit where b is set and d's elsewhere. The message word and
  // constant are added apart from a, so that sum does not wait on the previous step.
  for (size_t l = 0; l < L; ++l)
    a[l] = std::rotl(a[l] + (d[l] ^ (b[l] & (c[l] ^ d[l]))) + (x[l][i] + md5_sines[k]), s) + b[l];
}

template <int s, size_t L>
inline void step_g(lanes<L>& a, const lanes<L>& b, const lanes<L>& c, const lanes<L>& d,
                   const uint32_t (&x)[L][16], int i, int k) {
  // The terms ~d & c and d & b never share a set bit, so their OR equals their sum. Adding them
  // separately lets each term start without waiting for the other.
  for (size_t l = 0; l < L; ++l)
    a[l] = std::rotl(a[l] + (x[l][i] + md5_sines[k]) + (~d[l] & c[l]) + (d[l] & b[l]), s) + b[l];
}

template <int s, size_t L>
inline void step_h(lanes<L>& a, const lanes<L>& b, const lanes<L>& c, const lanes<L>& d,
                   const uint32_t (&x)[L][16], int i, int k) {
  // Round 3 mixes with the parity of b, c and d.
  for (size_t l = 0; l < L; ++l)
    a[l] = std::rotl(a[l] + (b[l] ^ c[l] ^ d[l]) + (x[l][i] + md5_sines[k]), s) + b[l];
}

template <int s, size_t L>
inline void step_i(lanes<L>& a, const lanes<L>& b, const lanes<L>& c, const lanes<L>& d,
                   const uint32_t (&x)[L][16], int i, int k) {
  // Round 4 mixes with c ^ (b | ~d).
  for (size_t l = 0; l < L; ++l)
    a[l] = std::rotl(a[l] + (c[l] ^ (b[l] | ~d[l])) + (x[l][i] + md5_sines[k]), s) + b[l];
}

// Compresses count blocks of each of L independent streams. The steps of
// the streams are interleaved: one stream's steps wait on each other, and
// the processor runs the other streams' steps in those gaps.
template <size_t L>
void compress_lanes(uint32_t* const state[L], const uint8_t* const blocks[L], size_t count) {
  // The registers are read from state once, carried across all count blocks, and written back only
  // at the end.
  lanes<L> a, b, c, d;
  for (size_t l = 0; l < L; ++l) {
    a[l] = state[l][0];
    b[l] = state[l][1];
    c[l] = state[l][2];
    d[l] = state[l][3];
  }
  for (size_t k = 0; k < count; ++k) {
    uint32_t x[L][16];
    // Each stream's blocks are contiguous: block k of stream l starts at byte 64·k of blocks[l].
    for (size_t l = 0; l < L; ++l)
      for (int i = 0; i < 16; ++i) x[l][i] = load32le(blocks[l] + 64 * k + 4 * i);
    // The state before this block is kept for the addition after step 63.
    const lanes<L> a0 = a, b0 = b, c0 = c, d0 = d;

    // The register roles rotate a, d, c, b from step to step. Round 1 reads the message words in
    // order 0 to 15.
    step_f<7>(a, b, c, d, x, 0, 0);
    step_f<12>(d, a, b, c, x, 1, 1);
    step_f<17>(c, d, a, b, x, 2, 2);
    step_f<22>(b, c, d, a, x, 3, 3);
    step_f<7>(a, b, c, d, x, 4, 4);
    step_f<12>(d, a, b, c, x, 5, 5);
    step_f<17>(c, d, a, b, x, 6, 6);
    step_f<22>(b, c, d, a, x, 7, 7);
    step_f<7>(a, b, c, d, x, 8, 8);
    step_f<12>(d, a, b, c, x, 9, 9);
    step_f<17>(c, d, a, b, x, 10, 10);
    step_f<22>(b, c, d, a, x, 11, 11);
    step_f<7>(a, b, c, d, x, 12, 12);
    step_f<12>(d, a, b, c, x, 13, 13);
    step_f<17>(c, d, a, b, x, 14, 14);
    step_f<22>(b, c, d, a, x, 15, 15);

    // Round 2 reads word (1 + 5i) mod 16 at its step i: 1, 6, 11, 0, and so on.
    step_g<5>(a, b, c, d, x, 1, 16);
    step_g<9>(d, a, b, c, x, 6, 17);
    step_g<14>(c, d, a, b, x, 11, 18);
    step_g<20>(b, c, d, a, x, 0, 19);
    step_g<5>(a, b, c, d, x, 5, 20);
    step_g<9>(d, a, b, c, x, 10, 21);
    step_g<14>(c, d, a, b, x, 15, 22);
    step_g<20>(b, c, d, a, x, 4, 23);
    step_g<5>(a, b, c, d, x, 9, 24);
    step_g<9>(d, a, b, c, x, 14, 25);
    step_g<14>(c, d, a, b, x, 3, 26);
    step_g<20>(b, c, d, a, x, 8, 27);
    step_g<5>(a, b, c, d, x, 13, 28);
    step_g<9>(d, a, b, c, x, 2, 29);
    step_g<14>(c, d, a, b, x, 7, 30);
    step_g<20>(b, c, d, a, x, 12, 31);

    // Round 3 reads word (5 + 3i) mod 16: 5, 8, 11, 14, 1, and so on.
    step_h<4>(a, b, c, d, x, 5, 32);
    step_h<11>(d, a, b, c, x, 8, 33);
    step_h<16>(c, d, a, b, x, 11, 34);
    step_h<23>(b, c, d, a, x, 14, 35);
    step_h<4>(a, b, c, d, x, 1, 36);
    step_h<11>(d, a, b, c, x, 4, 37);
    step_h<16>(c, d, a, b, x, 7, 38);
    step_h<23>(b, c, d, a, x, 10, 39);
    step_h<4>(a, b, c, d, x, 13, 40);
    step_h<11>(d, a, b, c, x, 0, 41);
    step_h<16>(c, d, a, b, x, 3, 42);
    step_h<23>(b, c, d, a, x, 6, 43);
    step_h<4>(a, b, c, d, x, 9, 44);
    step_h<11>(d, a, b, c, x, 12, 45);
    step_h<16>(c, d, a, b, x, 15, 46);
    step_h<23>(b, c, d, a, x, 2, 47);

    // Round 4 reads word 7i mod 16: 0, 7, 14, 5, and so on.
    step_i<6>(a, b, c, d, x, 0, 48);
    step_i<10>(d, a, b, c, x, 7, 49);
    step_i<15>(c, d, a, b, x, 14, 50);
    step_i<21>(b, c, d, a, x, 5, 51);
    step_i<6>(a, b, c, d, x, 12, 52);
    step_i<10>(d, a, b, c, x, 3, 53);
    step_i<15>(c, d, a, b, x, 10, 54);
    step_i<21>(b, c, d, a, x, 1, 55);
    step_i<6>(a, b, c, d, x, 8, 56);
    step_i<10>(d, a, b, c, x, 15, 57);
    step_i<15>(c, d, a, b, x, 6, 58);
    step_i<21>(b, c, d, a, x, 13, 59);
    step_i<6>(a, b, c, d, x, 4, 60);
    step_i<10>(d, a, b, c, x, 11, 61);
    step_i<15>(c, d, a, b, x, 2, 62);
    step_i<21>(b, c, d, a, x, 9, 63);

    // Adds the pre-block state back in, modulo 2^32.
    for (size_t l = 0; l < L; ++l) {
      a[l] += a0[l];
      b[l] += b0[l];
      c[l] += c0[l];
      d[l] += d0[l];
    }
  }
  for (size_t l = 0; l < L; ++l) {
    state[l][0] = a[l];
    state[l][1] = b[l];
    state[l][2] = c[l];
    state[l][3] = d[l];
  }
}

// Adds count to the context's byte count.
void count_bytes(md5_context& ctx, uint64_t count) {
  // Joins the two words of the byte count, adds count, and splits the sum again, so a carry out of
  // the low word reaches the high word.
  count += uint64_t(ctx.count_hi) << 32 | ctx.count_lo;
  ctx.count_lo = uint32_t(count);
  ctx.count_hi = uint32_t(count >> 32);
}

}  // namespace

// Wraps the one-stream form. A count of 0 runs no block and leaves state unchanged.
void md5_compress(uint32_t state[4], const uint8_t* blocks, size_t count) {
  uint32_t* const states[1] = {state};
  const uint8_t* const data[1] = {blocks};
  compress_lanes<1>(states, data, count);
}

void md5_update_pair(md5_context& a, const void* data_a, size_t length_a, md5_context& b,
                     const void* data_b, size_t length_b) {
  const uint8_t* pa = static_cast<const uint8_t*>(data_a);
  const uint8_t* pb = static_cast<const uint8_t*>(data_b);
  // Side by side: the whole blocks both have, while neither holds a partial one.
  if ((a.count_lo & 63) == 0 && (b.count_lo & 63) == 0) {
    // Only whole blocks present in both inputs are hashed together. For lengths 200 and 130 this
    // gives 2 blocks each, leaving 72 and 2 bytes.
    const size_t blocks = std::min(length_a, length_b) / 64;
    uint32_t* const states[2] = {a.state, b.state};
    const uint8_t* const data[2] = {pa, pb};
    compress_lanes<2>(states, data, blocks);
    // The counts must grow by the bytes hashed so that md5_update below sees the correct block
    // offset and final length.
    count_bytes(a, blocks * 64);
    count_bytes(b, blocks * 64);
    pa += blocks * 64;
    pb += blocks * 64;
    length_a -= blocks * 64;
    length_b -= blocks * 64;
  }
  // Handles the leftovers, or all of both inputs when either context held a partial block.
  md5_update(a, pa, length_a);
  md5_update(b, pb, length_b);
}

void md5_init(md5_context& ctx) {
  // The standard MD5 starting registers, with the byte count set to zero.
  ctx.state[0] = 0x67452301;
  ctx.state[1] = 0xEFCDAB89;
  ctx.state[2] = 0x98BADCFE;
  ctx.state[3] = 0x10325476;
  ctx.count_lo = 0;
  ctx.count_hi = 0;
}

void md5_update(md5_context& ctx, const void* data, size_t length) {
  // Returning here leaves the count and the buffered block untouched.
  if (length == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already waiting in ctx.block. The count is updated before any early return below.
  size_t used = ctx.count_lo & 63;
  const uint64_t count = (uint64_t(ctx.count_hi) << 32 | ctx.count_lo) + length;
  ctx.count_lo = uint32_t(count);
  ctx.count_hi = uint32_t(count >> 32);
  // Tops up the partial block first. With 50 bytes buffered, take is 14; a 10-byte input is only
  // appended.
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
  // Saves the 0 to 63 trailing bytes. For a length of 150, 2 blocks are compressed and 22 bytes
  // are kept.
  p += length & ~size_t(63);
  std::memcpy(ctx.block, p, length & 63);
}

void md5_final(md5_context& ctx, uint8_t digest[16]) {
  // The message length in bits, modulo 2^64.
  const uint64_t bits = (uint64_t(ctx.count_hi) << 32 | ctx.count_lo) << 3;
  size_t used = ctx.count_lo & 63;
  // used is at most 63 here, so the 0x80 marker always fits in the block.
  ctx.block[used++] = 0x80;
  // The length needs bytes 56 to 63. If the marker ends past byte 56, the rest is zeroed and
  // compressed, and the length goes in a fresh all-zero block.
  if (used > 56) {
    std::memset(ctx.block + used, 0, 64 - used);
    md5_compress(ctx.state, ctx.block, 1);
    used = 0;
  }
  // Zeros up to byte 56, then the bit length low word first.
  std::memset(ctx.block + used, 0, 56 - used);
  store32le(ctx.block + 56, uint32_t(bits));
  store32le(ctx.block + 60, uint32_t(bits >> 32));
  md5_compress(ctx.state, ctx.block, 1);
  // The digest is the four state words, each written little-endian.
  for (int i = 0; i < 4; ++i) store32le(digest + 4 * i, ctx.state[i]);
}

void md5_compute(const void* data, size_t length, uint8_t digest[16]) {
  md5_context ctx;
  md5_init(ctx);
  md5_update(ctx, data, length);
  md5_final(ctx, digest);
}
