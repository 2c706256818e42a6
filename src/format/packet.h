// The packet: the unit of every file of a recovery set.
//
//   offset   size   field
//   0        6      magic 'P' 'A' 'R' '3' 0x00 0x40
//   6        k      body length L (32-bit varint, k = 1 to 5)
//   6+k      16     packet checksum over the 5 + L bytes from 22+k on
//   22+k     4      Recovery Set ID, little-endian
//   26+k     1      packet type
//   27+k     L      body
#pragma once

#include <cstddef>
#include <cstdint>

#include "checksum/crc.h"

inline constexpr uint8_t kPacketMagic[6] = {0x50, 0x41, 0x52, 0x33, 0x00, 0x40};
// Magic, checksum, set ID and type: the header without its length varint.
inline constexpr size_t kPacketFixedSize = 27;
// Readers take no body of 2^31 bytes or more.
inline constexpr uint64_t kPacketBodyLimit = uint64_t(1) << 31;

enum packet_type : uint8_t {
  packet_main = 0,
  packet_file_description = 1,
  packet_slice_checksums = 2,
  packet_recovery_block = 3,
  packet_creator = 4,
  packet_comment = 5,
  packet_par2 = 6,
};

// Bytes of a file index in packets of a set of file_count input files:
// 1 below 256 files, 2 below 65536, 3 below 2^24, else 4.
uint32_t index_width(uint32_t file_count);
void put_index(uint8_t* out, uint32_t index, uint32_t width);
uint32_t get_index(const uint8_t* in, uint32_t width);

// 27 + k, and the whole packet 27 + k + L.
size_t packet_header_size(uint32_t body_length);
uint64_t packet_size(uint32_t body_length);

// Writes the header of a packet and returns its size; the body is not
// copied: it is expected right behind the header, where the caller puts it
// (before or after this call). With a body, the checksum is computed over
// set ID, type and body; without one (nullptr) the checksum field is left
// zero for whoever writes the body (see packet_checksum_start).
size_t put_packet(uint8_t* out, uint32_t set_id, uint8_t type, uint32_t body_length,
                  const uint8_t* body);

// The checksum after the 5 bytes of set ID and type: continue it over the
// body with packet_checksum_update.
packet_checksum packet_checksum_start(uint32_t set_id, uint8_t type);
void put_packet_checksum(uint8_t* out, const packet_checksum& sum);
packet_checksum get_packet_checksum(const uint8_t* in);

// The 6 bytes at p are the magic.
bool is_packet_start(const uint8_t* p);

struct packet_header {
  uint32_t body_length = 0;
  uint32_t length_bytes = 0;  // k
  packet_checksum checksum;
  uint32_t set_id = 0;
  uint8_t type = 0;

  size_t header_size() const { return kPacketFixedSize + length_bytes; }
  uint64_t size() const { return header_size() + uint64_t(body_length); }
  // The bytes the checksum covers: set ID, type and body.
  size_t covered_offset() const { return 22 + length_bytes; }
  uint64_t covered_length() const { return 5 + uint64_t(body_length); }
};

// Reads a header from at most `available` bytes, the body length with the
// 64-bit varint reader. False when the magic differs, the length is
// malformed or not below kPacketBodyLimit, or the header is cut off.
bool parse_packet_header(const uint8_t* data, size_t available, packet_header& header);

// Checks the packet whose header was parsed at data, repairing a short burst
// in place: 0 intact, 1 repaired (position counted from the packet's first
// byte; burst_apply with the same arguments undoes it), -1 damaged beyond
// repair or not wholly within `available`.
int check_packet(uint8_t* data, size_t available, const packet_header& header, size_t& position,
                 uint8_t pattern[8]);
