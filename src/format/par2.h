// PAR2 packets carried in the PAR2 container packet (type 6), so that PAR2
// clients can check the input files. Each has the 64-byte PAR2 header:
// "PAR2\0PKT", its length (8 bytes, header included), the MD5 of the packet
// from offset 32 on, the set ID (the 32-bit Recovery Set ID and 12 zero
// bytes), and the type ("PAR 2.0\0" and an 8-byte name). A file's ID is its
// file index (4 bytes) and 12 zero bytes. One PAR2 block is 16 slices.
//
// The writers fill a whole packet, compute its MD5 and return its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr size_t kPar2HeaderSize = 64;
inline constexpr uint32_t kPar2SlicesPerBlock = 16;

uint64_t par2_block_size(uint32_t slice_size);
// PAR2 blocks of a file: ceil(size / (16 * slice size)).
uint64_t par2_block_count(uint64_t file_size, uint32_t slice_size);

struct par2_file {
  uint32_t index = 0;
  uint64_t size = 0;
  uint8_t md5[16] = {};       // of the whole file
  uint8_t md5_head[16] = {};  // of its first 16384 bytes
  std::string_view name;      // UTF-8 with "/" separators
};

// "FileDesc": file ID, both MD5s (for an empty file the MD5 of nothing,
// whatever the record holds), size, name zero-padded to a multiple of 4.
size_t par2_file_description_size(size_t name_bytes);
size_t put_par2_file_description(uint8_t* out, uint32_t set_id, const par2_file& file);

// One entry per PAR2 block: its MD5 and CRC-32, the last block padded with
// zero bytes to the full block size for both.
struct par2_block_hash {
  uint8_t md5[16] = {};
  uint32_t crc32 = 0;
};

// "IFSC": file ID, then 20 bytes per block (MD5, CRC-32 little-endian).
uint64_t par2_slice_checksums_size(uint64_t block_count);
size_t put_par2_slice_checksums(uint8_t* out, uint32_t set_id, uint32_t index,
                                std::span<const par2_block_hash> blocks);

// "Main": block size (8), count of files above 0 bytes (4), then the file IDs
// of the files above 0 bytes and after them those of the empty ones, each
// group in index order. file_sizes is indexed by file index.
size_t par2_main_size(uint32_t file_count);
size_t put_par2_main(uint8_t* out, uint32_t set_id, uint32_t slice_size,
                     std::span<const uint64_t> file_sizes);

// "Creator": the creator text zero-padded to a multiple of 4.
size_t par2_creator_size();
size_t put_par2_creator(uint8_t* out, uint32_t set_id);

// Recomputes the MD5 of a finished packet after its contents changed.
void par2_packet_seal(uint8_t* packet);

// Sizes for planning the container: the packets of one input file
// (description, and slice checksums when the file is not empty), and those
// of the set (main and creator).
uint64_t par2_file_packets_size(uint64_t file_size, size_t name_bytes, uint32_t slice_size);
uint64_t par2_set_packets_size(uint32_t file_count);
