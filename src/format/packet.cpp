/*
 * Builds and reads the packet header described in packet.h: the magic, a varint body length, a
 * 16-byte checksum, the set ID and the type. Every field after the magic is offset by k, the byte
 * count of the length varint. The checksum covers set ID, type and body, so it is started from
 * those five bytes and then continued over the body. check_packet hands that covered span to the
 * burst repair routine.
 */
#include "format/packet.h"

#include <cstring>

#include "checksum/burst.h"
#include "format/bytes.h"
#include "format/varint.h"

uint32_t index_width(uint32_t file_count) {
  if (file_count < 0x100) return 1;
  if (file_count < 0x10000) return 2;
  if (file_count < 0x1000000) return 3;
  return 4;
}

void put_index(uint8_t* out, uint32_t index, uint32_t width) { put_le(out, index, width); }
uint32_t get_index(const uint8_t* in, uint32_t width) { return uint32_t(get_le(in, width)); }

size_t packet_header_size(uint32_t body_length) {
  return kPacketFixedSize + varint32_size(body_length);
}

uint64_t packet_size(uint32_t body_length) {
  return packet_header_size(body_length) + uint64_t(body_length);
}

packet_checksum packet_checksum_start(uint32_t set_id, uint8_t type) {
  uint8_t head[5];
  put_le32(head, set_id);
  head[4] = type;
  packet_checksum sum;
  // These are the same five bytes, in the same order, that the packet stores at 22+k.
  packet_checksum_update(sum, head, sizeof head);
  return sum;
}

void put_packet_checksum(uint8_t* out, const packet_checksum& sum) {
  put_le32(out, sum.crc64b_lo);
  put_le32(out + 4, sum.crc64b_hi);
  put_le32(out + 8, sum.crc64_lo);
  put_le32(out + 12, sum.crc64_hi);
}

packet_checksum get_packet_checksum(const uint8_t* in) {
  return {get_le32(in), get_le32(in + 4), get_le32(in + 8), get_le32(in + 12)};
}

size_t put_packet(uint8_t* out, uint32_t set_id, uint8_t type, uint32_t body_length,
                  const uint8_t* body) {
  std::memcpy(out, kPacketMagic, sizeof kPacketMagic);
  const size_t k = put_varint32(out + 6, body_length);
  packet_checksum sum;
  // Without a body, sum keeps its default-constructed value for the caller to overwrite later.
  if (body) {
    sum = packet_checksum_start(set_id, type);
    packet_checksum_update(sum, body, body_length);
  }
  // Checksum at 6+k, set ID at 22+k and type at 26+k, so the header ends at 27+k =
  // kPacketFixedSize + k.
  put_packet_checksum(out + 6 + k, sum);
  put_le32(out + 22 + k, set_id);
  out[26 + k] = type;
  return kPacketFixedSize + k;
}

bool is_packet_start(const uint8_t* p) {
  return std::memcmp(p, kPacketMagic, sizeof kPacketMagic) == 0;
}

bool parse_packet_header(const uint8_t* data, size_t available, packet_header& header) {
  // The + 1 is the shortest length varint; the full size is checked once k is known.
  if (available < kPacketFixedSize + 1 || !is_packet_start(data)) return false;
  uint64_t length;
  const size_t k = get_varint64(data + 6, available - 6, length);
  if (k == 0 || length >= kPacketBodyLimit || available < kPacketFixedSize + k) return false;
  header.body_length = uint32_t(length);
  header.length_bytes = uint32_t(k);
  header.checksum = get_packet_checksum(data + 6 + k);
  header.set_id = get_le32(data + 22 + k);
  header.type = data[26 + k];
  return true;
}

int check_packet(uint8_t* data, size_t available, const packet_header& header, size_t& position,
                 uint8_t pattern[8]) {
  // size() counts the header and the body, so the whole packet must lie within available before
  // any repair touches it.
  if (header.size() > available) return -1;
  const size_t offset = header.covered_offset();
  size_t at;
  const int result = packet_burst_repair(data + offset, size_t(header.covered_length()), at, pattern,
                                         header.checksum);
  // at is counted within the covered span, so adding offset makes it relative to the packet's
  // first byte.
  if (result == 1) position = offset + at;
  return result;
}
