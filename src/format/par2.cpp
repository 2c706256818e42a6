/*
 * Writes the PAR 2.0 main, file description, block checksum and creator packets for a set, with
 * each PAR2 block spanning kPar2SlicesPerBlock slices. Every writer computes its size, lays down a
 * header whose MD5 field is still unset and fills the body. seal then hashes everything from
 * offset 32 to the end into the MD5 at offset 16, so it must come last. The size functions let a
 * caller reserve room first, and par2_packet_seal re-hashes a packet whose body was filled in
 * later.
 */
#include "format/par2.h"

#include <cstring>

#include "checksum/md5.h"
#include "format/bodies.h"
#include "format/bytes.h"

namespace {

constexpr uint8_t kMagic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
constexpr uint8_t kTypePrefix[8] = {'P', 'A', 'R', ' ', '2', '.', '0', 0};
constexpr size_t kIdSize = 16;

// Rounds up to a multiple of 4: 5 gives 8 and 8 stays 8.
uint64_t padded4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// 16-byte IDs: a 32-bit number and 12 zero bytes.
void put_id(uint8_t* out, uint32_t value) {
  put_le32(out, value);
  std::memset(out + 4, 0, kIdSize - 4);
}

// Header with everything but the MD5; returns the body's position.
uint8_t* put_header(uint8_t* out, uint32_t set_id, std::string_view type, uint64_t length) {
  std::memcpy(out, kMagic, 8);
  put_le64(out + 8, length);
  std::memset(out + 16, 0, 16);
  put_id(out + 32, set_id);
  std::memcpy(out + 48, kTypePrefix, 8);
  // The 8-byte type field is zeroed first so that a shorter name such as "Main" ends in zero
  // bytes.
  std::memset(out + 56, 0, 8);
  std::memcpy(out + 56, type.data(), type.size());
  return out + kPar2HeaderSize;
}

// Text zero-padded to a multiple of 4.
size_t put_padded(uint8_t* out, std::string_view text) {
  const size_t n = size_t(padded4(text.size()));
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  // E.g. a 13-byte text writes 16 bytes, 3 of them zero.
  std::memset(out + text.size(), 0, n - text.size());
  return n;
}

size_t seal(uint8_t* packet, size_t size) {
  // The hash covers the length, set ID, type and body but not the MD5 field itself.
  md5_compute(packet + 32, size - 32, packet + 16);
  return size;
}

}  // namespace

uint64_t par2_block_size(uint32_t slice_size) { return uint64_t(kPar2SlicesPerBlock) * slice_size; }

uint64_t par2_block_count(uint64_t file_size, uint32_t slice_size) {
  const uint64_t block = par2_block_size(slice_size);
  return file_size / block + (file_size % block != 0);
}

size_t par2_file_description_size(size_t name_bytes) {
  // Body: file ID, MD5, MD5 of the head, 8-byte size, then the name padded to 4.
  return kPar2HeaderSize + kIdSize + 16 + 16 + 8 + size_t(padded4(name_bytes));
}

size_t put_par2_file_description(uint8_t* out, uint32_t set_id, const par2_file& file) {
  const size_t size = par2_file_description_size(file.name.size());
  uint8_t* p = put_header(out, set_id, "FileDesc", size);
  put_id(p, file.index);
  if (file.size > 0) {
    std::memcpy(p + 16, file.md5, 16);
    std::memcpy(p + 32, file.md5_head, 16);
  } else {
    // An empty file gets the hash of zero bytes in both MD5 fields.
    md5_compute(nullptr, 0, p + 16);
    std::memcpy(p + 32, p + 16, 16);
  }
  put_le64(p + 48, file.size);
  put_padded(p + 56, file.name);
  return seal(out, size);
}

uint64_t par2_slice_checksums_size(uint64_t block_count) {
  // Each block entry is a 16-byte MD5 followed by a 4-byte CRC-32.
  return kPar2HeaderSize + kIdSize + 20 * block_count;
}

size_t put_par2_slice_checksums(uint8_t* out, uint32_t set_id, uint32_t index,
                                std::span<const par2_block_hash> blocks) {
  const size_t size = size_t(par2_slice_checksums_size(blocks.size()));
  uint8_t* p = put_header(out, set_id, "IFSC", size);
  put_id(p, index);
  p += kIdSize;
  for (const par2_block_hash& block : blocks) {
    std::memcpy(p, block.md5, 16);
    put_le32(p + 16, block.crc32);
    p += 20;
  }
  return seal(out, size);
}

size_t par2_main_size(uint32_t file_count) {
  // Body: 8-byte block size, 4-byte count of files with data, then one 16-byte ID per file.
  return kPar2HeaderSize + 8 + 4 + kIdSize * size_t(file_count);
}

size_t put_par2_main(uint8_t* out, uint32_t set_id, uint32_t slice_size,
                     std::span<const uint64_t> file_sizes) {
  const size_t size = par2_main_size(uint32_t(file_sizes.size()));
  uint8_t* p = put_header(out, set_id, "Main", size);
  put_le64(p, par2_block_size(slice_size));
  uint8_t* ids = p + 12;
  uint32_t with_data = 0;
  // Two passes: files with data first, then empty ones, and only the first pass is counted; e.g.
  // sizes 5, 0, 7 give IDs 0, 2, 1 and a count of 2.
  for (int empty = 0; empty < 2; ++empty) {
    for (size_t i = 0; i < file_sizes.size(); ++i) {
      if ((file_sizes[i] == 0) != bool(empty)) continue;
      put_id(ids, uint32_t(i));
      ids += kIdSize;
      if (!empty) ++with_data;
    }
  }
  // Written after the loop because the count is only known there.
  put_le32(p + 8, with_data);
  return seal(out, size);
}

size_t par2_creator_size() { return kPar2HeaderSize + size_t(padded4(kCreatorText.size())); }

size_t put_par2_creator(uint8_t* out, uint32_t set_id) {
  const size_t size = par2_creator_size();
  put_padded(put_header(out, set_id, "Creator", size), kCreatorText);
  return seal(out, size);
}

// The 64-bit length at offset 8 is the whole packet size as put_header stored it.
void par2_packet_seal(uint8_t* packet) { seal(packet, size_t(get_le64(packet + 8))); }

uint64_t par2_file_packets_size(uint64_t file_size, size_t name_bytes, uint32_t slice_size) {
  uint64_t size = par2_file_description_size(name_bytes);
  // Empty files get no block checksum packet.
  if (file_size > 0) size += par2_slice_checksums_size(par2_block_count(file_size, slice_size));
  return size;
}

uint64_t par2_set_packets_size(uint32_t file_count) {
  return par2_main_size(file_count) + par2_creator_size();
}
