// What create learns about each input file before hashing it: its size and
// the CRC-32 of its head, which the Recovery Set ID needs before any packet
// can be written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct file_info {
  int64_t size = 0;       // 0 for a folder entry
  int32_t name = 0;       // offset of the name in the name table
  uint32_t head_crc = 0;  // CRC-32 of the first 16384 bytes; only when size > 0
};

// The name of the record in the name table (relative to the base directory).
std::u16string_view file_info_name(const file_info& info);
// The base directory followed by the record's name.
std::u16string file_info_path(const file_info& info);

// Fills one record per name of the name table, in its order. 0, or 1 after
// the message. The sizes must still add up to what the plan was made from,
// else every count of the plan would be wrong.
int collect_file_info(file_info* files);

// CRC-32 of the first 16384 bytes of the file (all of it when shorter).
// 0; 1 the file cannot be opened; 2 it cannot be read.
int file_hash_16(std::u16string_view path, uint32_t& crc);
