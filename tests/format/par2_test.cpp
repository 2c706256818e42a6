/*
 * Tests the writers of standard PAR2 packets: file descriptions, per-file slice checksums, the
 * main packet and the creator. check_header checks the 64-byte header each of these writers
 * produces. That header carries an MD5 over everything from byte 32, so a body changed after
 * writing needs par2_packet_seal before it checks again. A PAR2 block here holds 16 slices, and
 * every _size function must match what its writer returns, which the container test adds up for a
 * whole set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checksum/md5.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "format/par2.h"

namespace {

using bytes = std::vector<uint8_t>;

// Checks the 64-byte header and returns the body.
bytes check_header(const uint8_t* packet, size_t size, uint32_t set_id, const char* type) {
  // Layout: magic at 0 to 7, total length as LE64 at 8, MD5 at 16, and the set id in the low 4 of
  // 16 bytes from 32 with the rest zero. Then comes the type: PAR 2.0 followed by a name of up to
  // 8 bytes, zero-padded.
  EXPECT_EQ(0, std::memcmp(packet, "PAR2\0PKT", 8));
  EXPECT_EQ(get_le64(packet + 8), size);
  uint8_t md5[16];
  md5_compute(packet + 32, size - 32, md5);
  EXPECT_EQ(0, std::memcmp(packet + 16, md5, 16));
  EXPECT_EQ(get_le32(packet + 32), set_id);
  EXPECT_TRUE(std::all_of(packet + 36, packet + 48, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(0, std::memcmp(packet + 48, "PAR 2.0\0", 8));
  char name[9] = {};
  std::memcpy(name, packet + 56, 8);
  EXPECT_STREQ(name, type);
  EXPECT_TRUE(std::all_of(packet + 56 + std::strlen(type), packet + 64, [](uint8_t b) { return b == 0; }));
  return bytes(packet + 64, packet + size);
}

// A file id is the file's index, little-endian, in the first 4 of its 16 bytes, with the rest
// zero.
bool is_file_id(const uint8_t* p, uint32_t index) {
  return get_le32(p) == index && std::all_of(p + 4, p + 16, [](uint8_t b) { return b == 0; });
}

TEST(Par2, FileDescription) {
  par2_file file;
  file.index = 2;
  file.size = 0x123456789;
  std::memset(file.md5, 0x11, 16);
  std::memset(file.md5_head, 0x22, 16);
  file.name = "dir/a.txt";
  bytes packet(par2_file_description_size(file.name.size()));
  // 120 fixed bytes (64-byte header, file id, two MD5s and an 8-byte size), plus the name
  // zero-padded to a multiple of 4: 9 becomes 12.
  ASSERT_EQ(packet.size(), 120u + 12);
  ASSERT_EQ(put_par2_file_description(packet.data(), 0x19783625, file), packet.size());
  const bytes body = check_header(packet.data(), packet.size(), 0x19783625, "FileDesc");
  // Body: file id at 0, md5 at 16, md5_head at 32, size as LE64 at 48, name from 56.
  EXPECT_TRUE(is_file_id(body.data(), 2));
  EXPECT_EQ(body[16], 0x11);
  EXPECT_EQ(body[32], 0x22);
  EXPECT_EQ(get_le64(body.data() + 48), 0x123456789u);
  EXPECT_EQ(std::string(body.begin() + 56, body.end()), std::string("dir/a.txt\0\0\0", 12));
}

TEST(Par2, EmptyFileGetsTheDigestOfNothing) {
  par2_file file;
  std::memset(file.md5, 0x11, 16);
  file.name = "abcd";
  bytes packet(par2_file_description_size(4));
  // A 4-byte name needs no padding: 120 + 4.
  ASSERT_EQ(packet.size(), 124u);
  put_par2_file_description(packet.data(), 1, file);
  uint8_t empty[16];
  md5_compute(nullptr, 0, empty);
  // Both hash fields of an empty file get the MD5 of zero bytes, whatever file.md5 holds (0x11
  // here).
  EXPECT_EQ(0, std::memcmp(packet.data() + 64 + 16, empty, 16));
  EXPECT_EQ(0, std::memcmp(packet.data() + 64 + 32, empty, 16));
  check_header(packet.data(), packet.size(), 1, "FileDesc");
}

TEST(Par2, SliceChecksumsOfAFileOfSeventeenSlices) {
  // 17 slices make two PAR2 blocks: 16 slices, and 1 padded with 15 of zeros.
  EXPECT_EQ(par2_block_count(17 * 4, 4), 2u);
  EXPECT_EQ(par2_block_count(16 * 4, 4), 1u);
  EXPECT_EQ(par2_block_count(1, 4), 1u);
  // 16 slices of the largest size make a 16 GiB block.
  EXPECT_EQ(par2_block_size(kMaxSliceSize), uint64_t(16) << 30);
  par2_block_hash blocks[2];
  std::memset(blocks[0].md5, 0xAB, 16);
  blocks[0].crc32 = 0x01020304;
  std::memset(blocks[1].md5, 0xCD, 16);
  blocks[1].crc32 = 0xA0B0C0D0;
  bytes packet(par2_slice_checksums_size(2));
  // 80 is the 64-byte header plus the 16-byte file id. Each block adds a 16-byte MD5 and a 4-byte
  // CRC, so entry 1 begins at 16 + 20 = 36 and its CRC sits at 52.
  ASSERT_EQ(packet.size(), 80u + 40);
  ASSERT_EQ(put_par2_slice_checksums(packet.data(), 9, 5, blocks), packet.size());
  const bytes body = check_header(packet.data(), packet.size(), 9, "IFSC");
  EXPECT_TRUE(is_file_id(body.data(), 5));
  EXPECT_EQ(body[16], 0xAB);
  EXPECT_EQ(get_le32(body.data() + 32), 0x01020304u);
  EXPECT_EQ(body[36], 0xCD);
  EXPECT_EQ(get_le32(body.data() + 52), 0xA0B0C0D0u);
}

TEST(Par2, MainListsFilesWithDataFirst) {
  // Files 0 and 2 have data; files 1 and 3 are empty.
  const uint64_t sizes[] = {5, 0, 7, 0};
  bytes packet(par2_main_size(4));
  // Header, 8-byte block size and 4-byte count, then a 16-byte file id per file.
  ASSERT_EQ(packet.size(), 64u + 12 + 64);
  ASSERT_EQ(put_par2_main(packet.data(), 3, 0x40000000, sizes), packet.size());
  const bytes body = check_header(packet.data(), packet.size(), 3, "Main");
  // The block size is 16 slices of 2^30, and the count holds only the 2 files with data.
  EXPECT_EQ(get_le64(body.data()), uint64_t(16) << 30);
  EXPECT_EQ(get_le32(body.data() + 8), 2u);
  // Ids of files with data come first, then the empty ones, each group in index order here.
  const uint32_t order[] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(is_file_id(body.data() + 12 + 16 * i, order[i])) << i;
}

TEST(Par2, Creator) {
  bytes packet(par2_creator_size());
  // The creator text is zero-padded to 16 bytes of body.
  ASSERT_EQ(packet.size(), 64u + 16);
  ASSERT_EQ(put_par2_creator(packet.data(), 4), packet.size());
  const bytes body = check_header(packet.data(), packet.size(), 4, "Creator");
  EXPECT_EQ(std::string(body.begin(), body.end()), std::string("trelka v1.2.1\0\0\0", 16));
}

TEST(Par2, SealFollowsChanges) {
  par2_file file;
  file.size = 1;
  file.name = "x";
  bytes packet(par2_file_description_size(1));
  put_par2_file_description(packet.data(), 1, file);
  packet[64 + 16] = 0x77;  // the file's MD5 known only later
  // par2_packet_seal recomputes the header MD5, so a field filled in after writing, such as the
  // file MD5 here, again yields a valid packet.
  par2_packet_seal(packet.data());
  check_header(packet.data(), packet.size(), 1, "FileDesc");
}

TEST(Par2, ContainerSizeFormula) {
  // 16 per file + 64 + 12 + 64 + padded creator; 120 + padded name per file;
  // 80 + 20 per block for each file with data.
  struct file {
    uint64_t size;
    size_t name;
  };
  const file files[] = {{0, 3}, {100, 4}, {16 * 8 + 1, 9}, {0, 0}};
  const uint32_t slice = 8;
  uint64_t formula = 16 * 4 + 64 + 12 + 64 + 16;
  uint64_t written = 0;
  std::vector<uint8_t> buf(4096);
  for (uint32_t i = 0; i < 4; ++i) {
    // The name is padded up to a multiple of 4 with (n + 3) & ~3: 9 becomes 12, 0 stays 0.
    formula += 120 + ((files[i].name + 3) & ~size_t(3));
    const std::string name(files[i].name, 'n');
    par2_file f;
    f.index = i;
    f.size = files[i].size;
    f.name = name;
    // buf is reused for every packet; only the returned sizes matter.
    uint64_t mine = put_par2_file_description(buf.data(), 1, f);
    if (files[i].size > 0) {
      // 129 bytes in blocks of 16 * 8 = 128 bytes make 2 blocks; 100 bytes make 1.
      const uint64_t blocks = (files[i].size + 16 * slice - 1) / (16 * slice);
      formula += 80 + 20 * blocks;
      std::vector<par2_block_hash> hashes(blocks);
      mine += put_par2_slice_checksums(buf.data(), 1, i, hashes);
    }
    // par2_file_packets_size must predict a file's description plus, when the file has data, its
    // slice checksums.
    EXPECT_EQ(par2_file_packets_size(files[i].size, files[i].name, slice), mine) << i;
    written += mine;
  }
  const uint64_t sizes[] = {0, 100, 129, 0};
  const uint64_t set_packets = put_par2_main(buf.data(), 1, slice, sizes) + put_par2_creator(buf.data(), 1);
  // The main and creator packets depend only on the file count.
  EXPECT_EQ(par2_set_packets_size(4), set_packets);
  EXPECT_EQ(written + set_packets, formula);
}

}  // namespace
