// Body layouts of the packet types, with their sizes, writers and parsers.
// Parsers take hostile input: they read only within the given length and
// return false for a body that does not hold what its type needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checksum/crc.h"

// ---- Main packet (type 0) ---------------------------------------------------
// slice size (varint), input file count (varint), recovery block count (2
// bytes little-endian), nothing else.

inline constexpr uint32_t kMaxSliceSize = 0x40000000;
inline constexpr uint32_t kMaxRecoveryCount = 0x7FFF;
// The most input files create accepts.
inline constexpr uint32_t kMaxInputFiles = 0x40000;

struct main_body {
  uint32_t slice_size = 0;
  uint32_t file_count = 0;
  uint32_t recovery_count = 0;
};

uint32_t main_body_size(uint32_t slice_size, uint32_t file_count);
size_t put_main_body(uint8_t* out, const main_body& body);
// Accepts only what every reader relies on: the fields fill the body
// exactly, the slice size is a multiple of 4 up to kMaxSliceSize, the file
// count is 1 to kMaxInputFiles and the recovery count at most
// kMaxRecoveryCount. A slice size of 0 is what a set of only empty files
// has: it comes without recovery blocks.
bool parse_main_body(const uint8_t* body, size_t length, main_body& out);

// ---- File description packet (type 1) --------------------------------------
// file index (index_width bytes); file size (varint); when the size is above
// 0 the MD5 of the file (16) and the CRC-32 of its first 16384 bytes (4);
// then the name, UTF-8 with "/" separators, filling the rest. A folder entry
// has size 0 and a name ending in "/".

inline constexpr size_t kHeadCrcBytes = 16384;

struct file_description {
  uint32_t index = 0;
  uint64_t size = 0;
  uint8_t md5[16] = {};
  uint32_t head_crc = 0;
  std::string_view name;  // parsed: points into the body
};

uint64_t file_description_body_size(uint32_t width, uint64_t size, size_t name_bytes);
// Offset of the MD5 in the body (the head CRC follows it): the writer of a
// file that is still being hashed fills them in later.
size_t file_description_hash_offset(uint32_t width, uint64_t size);
size_t put_file_description_body(uint8_t* out, uint32_t width, const file_description& desc);
bool parse_file_description_body(const uint8_t* body, size_t length, uint32_t width,
                                 file_description& out);

// ---- Slice checksum packet (type 2) ----------------------------------------
// file index (index_width bytes); then per slice of the file, in order, the
// slice CRC-32, CRC-64 low and CRC-64 high, 12 bytes. Only for files above 0.

inline constexpr size_t kSliceChecksumBytes = 12;

// Slices of a file: ceil(size / slice size); the last one is not padded.
uint64_t slice_count(uint64_t file_size, uint32_t slice_size);
uint64_t slice_checksum_body_size(uint32_t width, uint64_t file_size, uint32_t slice_size);
void put_slice_checksum(uint8_t* out, const slice_checksum& sum);
slice_checksum get_slice_checksum(const uint8_t* in);

struct slice_checksum_list {
  uint32_t index = 0;
  const uint8_t* entries = nullptr;  // count entries of kSliceChecksumBytes
  size_t count = 0;                  // (length - width) / 12
};

bool parse_slice_checksum_body(const uint8_t* body, size_t length, uint32_t width,
                               slice_checksum_list& out);

// ---- Recovery block packet (type 3) ----------------------------------------
// block index (2 bytes); then the slice-size data in groups of 2R bytes (the
// last one shorter), each preceded by its 2-byte replace value.

uint32_t recovery_group_count(uint32_t slice_size, uint32_t replace_range);
uint64_t recovery_block_body_size(uint32_t slice_size, uint32_t replace_range);
// Offset in the body of group g's replace value.
uint64_t recovery_group_offset(uint32_t group, uint32_t replace_range);
bool parse_recovery_block_index(const uint8_t* body, size_t length, uint16_t& index);

// ---- Creator (type 4) and comment (type 5) ---------------------------------
// The text itself, without terminator; the comment in UTF-8.

inline constexpr std::string_view kCreatorText = "trelka v1.2.1";
