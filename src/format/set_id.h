// The Recovery Set ID and the file order it depends on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Order of the input files, which fixes every file index: names relative to
// the base directory compared as unsigned 16-bit code units, case-sensitive,
// with either separator counting as "\" so that a set gets the same order on
// every system.
bool set_name_less(std::u16string_view a, std::u16string_view b);

struct set_file {
  uint64_t size = 0;
  uint32_t head_crc = 0;  // CRC-32 of the first 16384 bytes; unused for size 0
  std::string_view name;  // UTF-8 with "/" separators
};

// CRC-32 over, for each file in index order, its size varint, its head CRC
// (4 bytes little-endian, only for a size above 0) and its name; then over
// the Main packet body.
uint32_t compute_set_id(std::span<const set_file> files, std::span<const uint8_t> main_body);
