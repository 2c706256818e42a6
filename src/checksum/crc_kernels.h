// The CRC routines exist in several forms with identical results: the byte
// by byte definitions, a portable word-at-a-time form and, on x86, folding
// with carry-less multiplication. The public functions of crc.h call the
// fastest one the processor runs; tests and benchmarks reach each directly.
#pragma once

#include <cstddef>
#include <cstdint>

struct crc_kernel {
  const char* name;
  uint32_t (*crc32)(uint32_t reg, const uint8_t* data, size_t length);
  uint32_t (*slice_crc32)(uint32_t reg, const uint8_t* data, size_t length);
  uint64_t (*crc64)(uint64_t reg, const uint8_t* data, size_t length);
  // Slice CRC-32 and CRC-64 in one pass.
  void (*slice_pair)(uint32_t& slice, uint64_t& crc64, const uint8_t* data, size_t length);
  // CRC-64/B and CRC-64 in one pass.
  void (*packet_pair)(uint64_t& crc64b, uint64_t& crc64, const uint8_t* data, size_t length);
};

extern const crc_kernel crc_kernel_bytewise;
extern const crc_kernel crc_kernel_word;
// nullptr when the processor (or the build target) has no carry-less multiply.
const crc_kernel* crc_kernel_clmul();
// The kernel the public functions use.
const crc_kernel& crc_kernel_active();
