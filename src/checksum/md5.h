// MD5 message digest (RFC 1321), streaming and one-shot.
#pragma once

#include <cstddef>
#include <cstdint>

struct md5_context {
  uint32_t state[4];  // A, B, C, D; the digest after md5_final
  uint32_t count_lo;  // bytes hashed so far, low word
  uint32_t count_hi;  // and high word
  uint8_t block[64];  // partial block not yet compressed
};

void md5_init(md5_context& ctx);
// Chained calls over consecutive pieces give the digest of the whole.
void md5_update(md5_context& ctx, const void* data, size_t length);
// md5_update(a, data_a, length_a) and md5_update(b, data_b, length_b) at
// once: the blocks both have are hashed side by side, nearly twice as fast
// on one core as one after the other.
void md5_update_pair(md5_context& a, const void* data_a, size_t length_a, md5_context& b,
                     const void* data_b, size_t length_b);
// Pads, finishes and writes the 16-byte digest (A, B, C, D little-endian);
// the digest words stay in ctx.state.
void md5_final(md5_context& ctx, uint8_t digest[16]);
// init, update and final over one buffer.
void md5_compute(const void* data, size_t length, uint8_t digest[16]);
