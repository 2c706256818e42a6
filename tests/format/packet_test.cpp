/*
 * Tests the packet header: a 6-byte magic, the body length as a varint, a 16-byte checksum, the
 * little-endian set id and a type byte, 27 bytes plus the varint, followed by the body. put_packet
 * writes the header and checksums the body it is given. parse_packet_header reads a header at a
 * candidate position without needing the body. check_packet then verifies the checksum over set
 * id, type and body and can undo a short burst of damage, reporting where it was so the caller can
 * put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "checksum/burst.h"
#include "checksum/crc.h"
#include "format/bodies.h"
#include "format/packet.h"
#include "format/set_id.h"
#include "format/varint.h"

namespace {

using bytes = std::vector<uint8_t>;

// A whole packet: header, then the body behind it.
bytes make_packet(uint32_t set_id, uint8_t type, const bytes& body) {
  bytes packet(packet_size(uint32_t(body.size())));
  // put_packet returns the header length and reads the body only to fill the checksum, so the body
  // is copied in after it.
  const size_t header = put_packet(packet.data(), set_id, type, uint32_t(body.size()), body.data());
  std::copy(body.begin(), body.end(), packet.begin() + header);
  return packet;
}

TEST(Packet, WorkedMainPacket) {
  const uint32_t head_crc = ~crc32_update(0xFFFFFFFF, "abc", 3);
  const set_file files[] = {{3, head_crc, "a.txt"}};
  bytes body(main_body_size(4, 1));
  ASSERT_EQ(put_main_body(body.data(), {4, 1, 0}), body.size());
  const uint32_t set_id = compute_set_id(files, body);
  ASSERT_EQ(set_id, 0x19783625u);
  // Magic, length 04, the 16-byte checksum, set id 25 36 78 19 (0x19783625 little-endian), type
  // byte 00, then the 4-byte main body 04 01 00 00: 32 bytes in all.
  const bytes expected = {0x50, 0x41, 0x52, 0x33, 0x00, 0x40, 0x04, 0x20, 0x9A, 0x13, 0x00,
                          0xC7, 0x01, 0x10, 0xCE, 0xA8, 0x7C, 0x17, 0xC0, 0xB6, 0x01, 0xF1,
                          0xC2, 0x25, 0x36, 0x78, 0x19, 0x00, 0x04, 0x01, 0x00, 0x00};
  EXPECT_EQ(make_packet(set_id, packet_main, body), expected);
  EXPECT_EQ(packet_size(main_body_size(4, 1)), 32u);
}

TEST(Packet, SizesFollowTheLengthVarint) {
  // The header is 27 bytes plus the length varint: 1 byte up to 127, 2 from 128, 3 from 16384, and
  // 5 at 2^28, giving 32 bytes over the body.
  const std::pair<uint32_t, uint64_t> cases[] = {
      {0, 28}, {127, 155}, {128, 157}, {16384, 16384 + 30}, {1u << 28, (1u << 28) + 32}};
  for (const auto& [body, size] : cases) {
    EXPECT_EQ(packet_size(body), size) << body;
    EXPECT_EQ(packet_header_size(body), size - body) << body;
  }
}

TEST(Packet, IndexWidthFollowsTheFileCount) {
  // The width is the number of bytes needed for the count itself, not for the largest index: 256
  // files take 2 bytes, though their indexes 0 to 255 would fit in 1.
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 1},          {255, 1},      {256, 2},
                                                 {65535, 2},      {65536, 3},    {0xFFFFFF, 3},
                                                 {0x1000000, 4}, {0xFFFFFFFF, 4}};
  for (const auto& [count, width] : cases) EXPECT_EQ(index_width(count), width) << count;
  uint8_t buf[4] = {};
  // put_index writes width bytes little-endian and leaves the rest of the buffer as it was;
  // reading with width 1 yields the low byte alone.
  put_index(buf, 0x030201, 3);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(get_index(buf, 3), 0x030201u);
  EXPECT_EQ(get_index(buf, 1), 1u);
}

TEST(Packet, TemplateChecksumIsFilledByTheBodyWriter) {
  const bytes body = {3, 0, 0xFF, 0xFF, 1, 2, 3, 4};
  const bytes whole = make_packet(0xABCDEF01, packet_recovery_block, body);
  bytes templ(packet_header_size(uint32_t(body.size())));
  // With a null body the checksum field, bytes 7 to 22 for a one-byte length, comes out zero for
  // the caller to fill.
  put_packet(templ.data(), 0xABCDEF01, packet_recovery_block, uint32_t(body.size()), nullptr);
  EXPECT_TRUE(std::all_of(templ.begin() + 7, templ.begin() + 23, [](uint8_t b) { return b == 0; }));
  // The checksum starts from set id and type and takes the body in pieces; split at byte 2, it
  // must equal put_packet's single pass.
  packet_checksum sum = packet_checksum_start(0xABCDEF01, packet_recovery_block);
  packet_checksum_update(sum, body.data(), 2);
  packet_checksum_update(sum, body.data() + 2, body.size() - 2);
  put_packet_checksum(templ.data() + 7, sum);
  EXPECT_TRUE(std::equal(templ.begin(), templ.end(), whole.begin()));
  EXPECT_EQ(get_packet_checksum(templ.data() + 7), sum);
}

TEST(Packet, ParseHeader) {
  const bytes body(200, 0x5A);
  const bytes packet = make_packet(0x11223344, packet_comment, body);
  packet_header h;
  ASSERT_TRUE(parse_packet_header(packet.data(), packet.size(), h));
  EXPECT_EQ(h.body_length, 200u);
  // A length of 200 needs two varint bytes, so the header is 27 + 2 = 29 and h.size() is 229.
  EXPECT_EQ(h.length_bytes, 2u);
  EXPECT_EQ(h.header_size(), 29u);
  EXPECT_EQ(h.size(), packet.size());
  EXPECT_EQ(h.set_id, 0x11223344u);
  EXPECT_EQ(h.type, packet_comment);
  packet_checksum sum;
  // A fresh packet_checksum fed the covered bytes (set id, type, body) must give the value stored
  // in the header.
  packet_checksum_update(sum, packet.data() + h.covered_offset(), size_t(h.covered_length()));
  EXPECT_EQ(h.checksum, sum);
  // The header alone is enough; one byte less is not.
  EXPECT_TRUE(parse_packet_header(packet.data(), 29, h));
  EXPECT_FALSE(parse_packet_header(packet.data(), 28, h));
}

TEST(Packet, ParseHeaderRejectsBadCandidates) {
  bytes packet = make_packet(1, packet_creator, bytes(10, 'x'));
  packet_header h;
  bytes bad_magic = packet;
  // Byte 5 is the last byte of the magic.
  bad_magic[5] = 0x41;
  EXPECT_FALSE(parse_packet_header(bad_magic.data(), bad_magic.size(), h));
  // A length of 2^31 or more, written with a 5-byte varint.
  bytes huge(40, 0);
  std::memcpy(huge.data(), kPacketMagic, 6);
  put_varint64(huge.data() + 6, uint64_t(1) << 31);
  EXPECT_FALSE(parse_packet_header(huge.data(), huge.size(), h));
  put_varint64(huge.data() + 6, (uint64_t(1) << 31) - 1);
  // The body length must stay below 2^31. At 2^31 - 1 the header is still accepted, though the
  // 40-byte buffer holds none of that body.
  EXPECT_TRUE(parse_packet_header(huge.data(), huge.size(), h));
  // A length varint that never ends within the reader's 9 bytes.
  std::memset(huge.data() + 6, 0x80, 12);
  EXPECT_FALSE(parse_packet_header(huge.data(), huge.size(), h));
}

TEST(Packet, CheckRepairsABurstAndReportsItsPlace) {
  // A fixed seed keeps the random body, and so the test, repeatable.
  std::mt19937 rng(14);
  bytes body(300);
  for (auto& b : body) b = uint8_t(rng());
  const bytes original = make_packet(0x55AA55AA, packet_slice_checksums, body);
  packet_header h;
  ASSERT_TRUE(parse_packet_header(original.data(), original.size(), h));
  size_t position = 0;
  uint8_t pattern[8];
  bytes packet = original;
  // 0 means an intact packet with nothing to repair.
  EXPECT_EQ(check_packet(packet.data(), packet.size(), h, position, pattern), 0);
  // Damage goes at the first checksum-covered byte, inside the body, and over the last 3 bytes;
  // XOR with 0x81 flips two bits in each of 3 neighbouring bytes.
  for (size_t at : {h.covered_offset(), size_t(100), packet.size() - 3}) {
    packet = original;
    for (size_t j = 0; j < 3 && at + j < packet.size(); ++j) packet[at + j] ^= 0x81;
    // 1 means the burst was found and undone in place: position is its first byte, and pattern
    // lets burst_apply reproduce the damage.
    ASSERT_EQ(check_packet(packet.data(), packet.size(), h, position, pattern), 1) << at;
    EXPECT_EQ(position, at);
    EXPECT_EQ(packet, original);
    // Putting the damaged bytes back, as a reader does before moving on.
    burst_apply(packet.data(), packet.size(), position, pattern);
    EXPECT_EQ(packet[at], original[at] ^ 0x81);
  }
  // Not wholly in the buffer.
  EXPECT_EQ(check_packet(packet.data(), packet.size() - 1, h, position, pattern), -1);
}

}  // namespace
