// The public CRC operations: each calls the fastest kernel of this processor.
#include "checksum/crc.h"

#include "checksum/crc_kernels.h"
#include "checksum/crc_steps.h"

namespace {

// Compile-time table of x^(8·2^k) mod the CRC-32 polynomial. crc32_skip_zeros multiplies the
// register by the entry for each set bit of count, so a count of 5 uses entries 0 and 2 (1 and 4
// zero bytes).
constexpr std::array<uint32_t, 64> crc32_zero_powers = make_zero_powers<uint32_t>(kCrc32Poly);

// Prefers the carry-less multiply kernel. crc_kernel_clmul returns null when the processor or
// build lacks it, and then the portable word kernel is used.
const crc_kernel& pick_kernel() {
  const crc_kernel* fast = crc_kernel_clmul();
  return fast ? *fast : crc_kernel_word;
}

const uint8_t* bytes(const void* data) { return static_cast<const uint8_t*>(data); }

}  // namespace

const crc_kernel& crc_kernel_active() {
  // The function-local static runs pick_kernel once, on the first call, and every later call
  // returns that same kernel.
  static const crc_kernel& kernel = pick_kernel();
  return kernel;
}

// Forces that first call of crc_kernel_active to happen now, so the choice is settled here.
void crc_tables_init() { crc_kernel_active(); }

uint32_t crc32_update(uint32_t reg, const void* data, size_t length) {
  return crc_kernel_active().crc32(reg, bytes(data), length);
}

uint32_t crc32_skip_zeros(uint32_t reg, uint64_t count) {
  return crc_skip_zeros(reg, count, crc32_zero_powers, kCrc32Poly);
}

uint32_t slice_crc32(const void* data, size_t length) {
  return crc_kernel_active().slice_crc32(0, bytes(data), length);
}

void slice_checksum_update(slice_checksum& sum, const void* data, size_t length) {
  uint32_t slice = sum.crc32;
  // The record stores the 64-bit register as two words. They are joined low first for the kernel
  // and split back the same way afterwards.
  uint64_t crc64 = uint64_t(sum.crc64_hi) << 32 | sum.crc64_lo;
  crc_kernel_active().slice_pair(slice, crc64, bytes(data), length);
  sum.crc32 = slice;
  sum.crc64_lo = uint32_t(crc64);
  sum.crc64_hi = uint32_t(crc64 >> 32);
}

void packet_checksum_update(packet_checksum& sum, const void* data, size_t length) {
  uint64_t crc64b = uint64_t(sum.crc64b_hi) << 32 | sum.crc64b_lo;
  uint64_t crc64 = uint64_t(sum.crc64_hi) << 32 | sum.crc64_lo;
  crc_kernel_active().packet_pair(crc64b, crc64, bytes(data), length);
  sum.crc64b_lo = uint32_t(crc64b);
  sum.crc64b_hi = uint32_t(crc64b >> 32);
  sum.crc64_lo = uint32_t(crc64);
  sum.crc64_hi = uint32_t(crc64 >> 32);
}

void crc64_compute(uint32_t& lo, uint32_t& hi, const void* data, size_t length) {
  uint64_t crc64 = crc_kernel_active().crc64(0, bytes(data), length);
  lo = uint32_t(crc64);
  hi = uint32_t(crc64 >> 32);
}
