// The four CRCs and the two checksum records built from them.
//
// Every CRC here is reflected (least significant bit first). The CRC-32 is
// the zip/PNG one and its callers start it with 0xFFFFFFFF and complement the
// result; the slice CRC-32, the CRC-64 and the CRC-64/B start at 0 and are
// used as they are. 64-bit registers are kept as two 32-bit words, low first.
#pragma once

#include <cstddef>
#include <cstdint>

// Checksum of one input file slice: slice CRC-32 and CRC-64.
struct slice_checksum {
  uint32_t crc32 = 0;
  uint32_t crc64_lo = 0;
  uint32_t crc64_hi = 0;
  bool operator==(const slice_checksum&) const = default;
};

// Checksum of one packet: CRC-64/B and CRC-64. Stored in packets in this
// word order, each word little-endian.
struct packet_checksum {
  uint32_t crc64b_lo = 0;
  uint32_t crc64b_hi = 0;
  uint32_t crc64_lo = 0;
  uint32_t crc64_hi = 0;
  bool operator==(const packet_checksum&) const = default;
};

// Picks the fastest routines this processor runs. Call once on the main
// thread before other threads use the checksums; the tables themselves are
// constant, so calling the operations earlier is still correct.
void crc_tables_init();

// Raw CRC-32 register update; chained calls equal one call over the whole.
uint32_t crc32_update(uint32_t reg, const void* data, size_t length);
// crc32_update over count zero bytes, in O(log count).
uint32_t crc32_skip_zeros(uint32_t reg, uint64_t count);
// Slice CRC-32 of one buffer from register 0.
uint32_t slice_crc32(const void* data, size_t length);
// Advance both registers of the record; start from a zeroed record.
void slice_checksum_update(slice_checksum& sum, const void* data, size_t length);
void packet_checksum_update(packet_checksum& sum, const void* data, size_t length);
// CRC-64 of one buffer from register 0.
void crc64_compute(uint32_t& lo, uint32_t& hi, const void* data, size_t length);
