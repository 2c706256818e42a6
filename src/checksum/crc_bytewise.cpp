// The CRCs exactly as defined, one byte at a time: the reference that every
// faster form is tested against.
#include "checksum/crc_kernels.h"
#include "checksum/crc_steps.h"

namespace {

// Applies the defining byte step once per byte, so a length of 0 returns the register unchanged.
uint32_t crc32_bytes(uint32_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = crc32_byte(r, p[i]);
  return r;
}

uint32_t slice_crc32_bytes(uint32_t r, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = slice_crc32_byte(r, p[i]);
  return r;
}

uint64_t crc64_bytes(uint64_t r, const uint8_t* p, size_t n) {
  // The 64-bit byte steps work on two 32-bit halves. The register is split low word first and
  // rejoined in the same order.
  uint32_t lo = uint32_t(r), hi = uint32_t(r >> 32);
  for (size_t i = 0; i < n; ++i) crc64_byte(lo, hi, p[i]);
  return uint64_t(hi) << 32 | lo;
}

uint64_t crc64b_bytes(uint64_t r, const uint8_t* p, size_t n) {
  uint32_t lo = uint32_t(r), hi = uint32_t(r >> 32);
  for (size_t i = 0; i < n; ++i) crc64b_byte(lo, hi, p[i]);
  return uint64_t(hi) << 32 | lo;
}

// Runs the two CRCs one after the other over the same bytes, which gives the results the faster
// kernels produce in one pass.
void slice_pair_bytes(uint32_t& slice, uint64_t& crc64, const uint8_t* p, size_t n) {
  slice = slice_crc32_bytes(slice, p, n);
  crc64 = crc64_bytes(crc64, p, n);
}

void packet_pair_bytes(uint64_t& crc64b, uint64_t& crc64, const uint8_t* p, size_t n) {
  crc64b = crc64b_bytes(crc64b, p, n);
  crc64 = crc64_bytes(crc64, p, n);
}

}  // namespace

// Fields follow crc_kernel's order: name, crc32, slice_crc32, crc64, slice_pair, packet_pair.
const crc_kernel crc_kernel_bytewise = {"bytewise", crc32_bytes, slice_crc32_bytes, crc64_bytes,
                                        slice_pair_bytes, packet_pair_bytes};
