/*
 * Tests the body codecs of the packet format. Each test writes a body with a put_ function into a
 * buffer sized by the matching _size function, requires the writer to fill it exactly, then parses
 * it back or feeds the parser hand-made bytes it must refuse. Size functions, writers and parsers
 * must agree, because readers locate fields with the same arithmetic. The expected sizes here are
 * worked out by hand from varint lengths, index widths and fixed fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/bodies.h"
#include "format/bytes.h"
#include "format/packet.h"
#include "format/varint.h"

namespace {

using bytes = std::vector<uint8_t>;

// Builds a main body by hand rather than with put_main_body, so the rejection cases can carry
// values a usable body must not hold. The layout is the slice size as a 64-bit varint, then the
// file count as a 32-bit varint, then the recovery count as two little-endian bytes; the cast cuts
// that count to 16 bits.
bytes main_bytes(uint64_t slice_size, uint32_t file_count, uint32_t recovery_count) {
  // Sized for the longest varints, then trimmed to the n + 2 bytes actually written.
  bytes b(kVarint64MaxBytes + kVarint32MaxBytes + 2);
  size_t n = put_varint64(b.data(), slice_size);
  n += put_varint32(b.data() + n, file_count);
  put_le16(b.data() + n, uint16_t(recovery_count));
  b.resize(n + 2);
  return b;
}

TEST(MainBody, RoundTripAtTheLimits) {
  // Slice size 0: a set of only empty files.
  for (main_body body :
       {main_body{4, 1, 0}, main_body{kMaxSliceSize, kMaxInputFiles, kMaxRecoveryCount},
        main_body{65536, 300, 100}, main_body{0, 3, 0}}) {
    // main_body_size needs only slice size and file count, because the recovery count takes a
    // fixed two bytes; put_main_body must return exactly that many.
    bytes b(main_body_size(body.slice_size, body.file_count));
    ASSERT_EQ(put_main_body(b.data(), body), b.size());
    main_body got;
    ASSERT_TRUE(parse_main_body(b.data(), b.size(), got));
    EXPECT_EQ(got.slice_size, body.slice_size);
    EXPECT_EQ(got.file_count, body.file_count);
    EXPECT_EQ(got.recovery_count, body.recovery_count);
  }
}

TEST(MainBody, RejectsWhatReadersCannotUse) {
  struct bad {
    const char* why;
    bytes body;
  };
  // A body must be exactly as long as its fields, so one extra byte and one missing byte must both
  // be refused.
  bytes trailing = main_bytes(4, 1, 0);
  trailing.push_back(0);
  bytes truncated = main_bytes(4, 1, 0);
  truncated.pop_back();
  // A file count of 1u << 28 needs a five-byte varint, which get_varint32 refuses, so that body
  // fails in the reader itself.
  const bad cases[] = {
      {"slice size 0 with recovery blocks", main_bytes(0, 1, 1)},
      {"slice size not a multiple of 4", main_bytes(6, 1, 0)},
      {"slice size above the limit", main_bytes(kMaxSliceSize + 4, 1, 0)},
      {"slice size that wraps in 32 bits", main_bytes((uint64_t(1) << 32) + 4, 1, 0)},
      {"no input files", main_bytes(4, 0, 0)},
      {"too many recovery blocks", main_bytes(4, 1, kMaxRecoveryCount + 1)},
      {"more input files than create accepts", main_bytes(4, kMaxInputFiles + 1, 0)},
      {"file count beyond the 32-bit reader", main_bytes(4, 1u << 28, 0)},
      {"trailing byte", trailing},
      {"truncated", truncated},
      {"empty", {}},
  };
  for (const bad& c : cases) {
    // Sentinel values: a parser that fails must leave its output untouched, and the check on
    // slice_size catches one that wrote before giving up.
    main_body got{7, 7, 7};
    EXPECT_FALSE(parse_main_body(c.body.data(), c.body.size(), got)) << c.why;
    EXPECT_EQ(got.slice_size, 7u) << c.why;
  }
}

TEST(FileDescription, LayoutOfAFileWithContent) {
  file_description desc;
  desc.index = 0x0102;
  desc.size = 300;
  for (int i = 0; i < 16; ++i) desc.md5[i] = uint8_t(0xA0 + i);
  desc.head_crc = 0x352441C2;
  desc.name = "dir/a.txt";
  bytes b(file_description_body_size(2, desc.size, desc.name.size()));
  ASSERT_EQ(put_file_description_body(b.data(), 2, desc), b.size());
  // Width 2 puts index 0x0102 as 02 01 and size 300 as the varint 82 2C. The 16 MD5 bytes
  // therefore start at offset 4, the head CRC sits little-endian at 4 + 16 = 20, and the name
  // fills the rest from 24 with no length of its own.
  const bytes head = {0x02, 0x01, 0x82, 0x2C};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
  // Gives the MD5's place without parsing: the index width plus the length of the size varint, 2 +
  // 2 = 4.
  EXPECT_EQ(file_description_hash_offset(2, desc.size), 4u);
  EXPECT_EQ(b[4], 0xA0);
  EXPECT_EQ(get_le32(b.data() + 20), 0x352441C2u);
  EXPECT_EQ(std::string(b.begin() + 24, b.end()), "dir/a.txt");

  file_description got;
  ASSERT_TRUE(parse_file_description_body(b.data(), b.size(), 2, got));
  EXPECT_EQ(got.index, desc.index);
  EXPECT_EQ(got.size, desc.size);
  EXPECT_EQ(0, std::memcmp(got.md5, desc.md5, 16));
  EXPECT_EQ(got.head_crc, desc.head_crc);
  EXPECT_EQ(got.name, desc.name);
}

TEST(FileDescription, EmptyFileAndFolderCarryNoHashes) {
  for (std::string_view name : {"empty.bin", "folder/"}) {
    file_description desc;
    desc.index = 7;
    desc.name = name;
    // A zero size is the single varint byte 00 with no MD5 or CRC after it, so each name costs
    // width 1 + 1 + its length.
    bytes b(file_description_body_size(1, 0, name.size()));
    ASSERT_EQ(b.size(), 1 + 1 + name.size());
    put_file_description_body(b.data(), 1, desc);
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 0x00);
    file_description got;
    ASSERT_TRUE(parse_file_description_body(b.data(), b.size(), 1, got));
    EXPECT_EQ(got.size, 0u);
    EXPECT_EQ(got.name, name);
  }
}

TEST(FileDescription, RejectsCutOffBodies) {
  file_description desc;
  desc.size = 5;
  desc.name = "";
  // Size 5, width 3 and an empty name give 3 + 1 + 16 + 4 = 24 bytes. The name runs to the body's
  // end, so every shorter prefix cuts a fixed field and must be refused.
  bytes b(file_description_body_size(3, 5, 0));
  put_file_description_body(b.data(), 3, desc);
  file_description got;
  EXPECT_TRUE(parse_file_description_body(b.data(), b.size(), 3, got));
  EXPECT_TRUE(got.name.empty());
  for (size_t n = 0; n < b.size(); ++n)
    EXPECT_FALSE(parse_file_description_body(b.data(), n, 3, got)) << n;
}

TEST(SliceChecksums, OneEntryPerSliceWithoutPadding) {
  // slice_count rounds up: 5 bytes in slices of 4 make 2, and an empty file has none.
  EXPECT_EQ(slice_count(0, 4), 0u);
  EXPECT_EQ(slice_count(4, 4), 1u);
  EXPECT_EQ(slice_count(5, 4), 2u);
  // Each slice adds one 12-byte entry after the index, with no padding: 1 + 12 = 13 and 1 + 2 * 12
  // = 25.
  EXPECT_EQ(slice_checksum_body_size(1, 4, 4), 13u);
  EXPECT_EQ(slice_checksum_body_size(1, 5, 4), 25u);
  // 2^40 bytes at the largest slice size make 1024 entries, hence 2 + 12 * 1024.
  EXPECT_EQ(slice_checksum_body_size(2, uint64_t(1) << 40, kMaxSliceSize), 2u + 12 * 1024);

  // 10 bytes in slices of 4 give 3 entries, so the body is 2 + 36 = 38 bytes.
  bytes b(slice_checksum_body_size(2, 10, 4));
  put_index(b.data(), 300, 2);
  const slice_checksum sums[] = {{1, 2, 3}, {0x88453413, 0x8A5BEFFE, 0x46A5A938}, {~0u, 0, ~0u}};
  for (size_t i = 0; i < 3; ++i) put_slice_checksum(b.data() + 2 + 12 * i, sums[i]);
  // Each entry holds three 32-bit values; 0x13 at 2 + 12 shows the second entry's first value
  // stored little-endian.
  EXPECT_EQ(b[2 + 12], 0x13);
  slice_checksum_list list;
  ASSERT_TRUE(parse_slice_checksum_body(b.data(), b.size(), 2, list));
  EXPECT_EQ(list.index, 300u);
  ASSERT_EQ(list.count, 3u);
  // list.entries points into the body itself, and each entry is decoded in place with
  // get_slice_checksum.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(get_slice_checksum(list.entries + 12 * i), sums[i]);
  // One byte is shorter than the 2-byte index, so the parse fails.
  EXPECT_FALSE(parse_slice_checksum_body(b.data(), 1, 2, list));
}

TEST(RecoveryBlock, BodySizeAndGroups) {
  struct sizes {
    uint32_t slice_size, replace_range, groups;
    uint64_t body;
  };
  // The body is the 2-byte index, the slice, and 2 more bytes per group. A group spans up to
  // replace_range 16-bit words, so the group count is slice_size / 2 over replace_range, rounded
  // up. At the largest slice size, 2^29 words over 65535 gives 8192 full groups with 8192 words
  // left, hence 8193 groups.
  const sizes cases[] = {
      {4, 2, 1, 8},                       // 2 + (2 + 4)
      {8, 4, 1, 12},                      // one group of 4 words
      {262144, 43691, 3, 262144 + 6 + 2}, // 43691, 43691, 43690 words
      {131072, 32768, 2, 131072 + 4 + 2},
      {kMaxSliceSize, 65535, 8193, uint64_t(kMaxSliceSize) + 2 * 8193 + 2},
  };
  for (const sizes& c : cases) {
    EXPECT_EQ(recovery_group_count(c.slice_size, c.replace_range), c.groups) << c.slice_size;
    EXPECT_EQ(recovery_block_body_size(c.slice_size, c.replace_range), c.body) << c.slice_size;
  }
  // Group g starts after the index and g whole groups of 2 * range + 2 bytes each.
  EXPECT_EQ(recovery_group_offset(0, 43691), 2u);
  EXPECT_EQ(recovery_group_offset(2, 43691), 2u + 2 * (2 * 43691 + 2));
  // The block index is the first two bytes, little-endian; the byte after them is ignored, and a
  // one-byte body fails.
  const uint8_t body[] = {0x34, 0x12, 0xFF};
  uint16_t index = 0;
  EXPECT_TRUE(parse_recovery_block_index(body, 3, index));
  EXPECT_EQ(index, 0x1234);
  EXPECT_FALSE(parse_recovery_block_index(body, 1, index));
}

TEST(PacketSizes, CommonAndClosingPackets) {
  // Main: varint sizes of slice size and file count, plus 2.
  EXPECT_EQ(main_body_size(4, 1), 4u);
  // kMaxSliceSize needs a five-byte varint and 256 a two-byte one.
  EXPECT_EQ(main_body_size(kMaxSliceSize, 256), 5u + 2 + 2);
  // File description: w + 1 + name when empty, w + varint + 20 + name otherwise.
  EXPECT_EQ(file_description_body_size(1, 0, 5), 1u + 1 + 5);
  EXPECT_EQ(file_description_body_size(2, 3, 5), 2u + 1 + 20 + 5);
  // 2^40 needs 41 bits, which is six 7-bit groups.
  EXPECT_EQ(file_description_body_size(2, uint64_t(1) << 40, 5), 2u + 6 + 20 + 5);
  // A packet is 27 bytes plus the body-length varint plus the body, so the 13-byte creator text
  // takes one length byte.
  EXPECT_EQ(packet_size(uint32_t(kCreatorText.size())), 27u + 1 + 13);
}

}  // namespace
