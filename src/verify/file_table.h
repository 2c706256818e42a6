// The file table: one entry per input file of the set being read, indexed by
// the file index, and the operations that fill it from file description
// packets. Names live in the name table (a packed name list); an entry
// holds the offset of its name there.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/name_list.h"
#include "format/bodies.h"

// file_entry::name when no name is known.
inline constexpr int32_t kNameNotSeen = -2;   // no file description seen
inline constexpr int32_t kNameNotUtf8 = -1;   // seen, but its name is not UTF-8

// file_entry::state while descriptions are read; the later checks reuse it.
inline constexpr int32_t kNoDescription = -1;
inline constexpr int32_t kDescriptionIntact = 0;     // from a packet whose checksum matched
inline constexpr int32_t kDescriptionCorrected = 1;  // from a packet with a repaired burst

// Longest name taken from a description, in bytes.
inline constexpr size_t kDescriptionNameBytes = 3071;

// The defaults are the state before any packet is read.
struct file_entry {
  int64_t size = 0;
  int32_t first_slice = 0;    // set by layout_slices
  int32_t name = kNameNotSeen;
  int32_t found_name = -1;    // offset of a complete copy's name found elsewhere
  uint32_t head_crc = 0;      // CRC-32 of the first 16384 bytes
  uint8_t md5[16] = {};
  int32_t state = kNoDescription;
};

// Takes a parsed file description into its entry unless the entry already
// holds a better one: an intact packet replaces anything but an intact
// description, a corrected one only fills an entry that has no description
// or no usable name. `intact` counts the entries with an intact description.
// 0, or 1 when the name table cannot grow.
int store_file_description(std::span<file_entry> files, NameList& names,
                           const file_description& desc, bool corrected, int& intact);

// Gives entry index the name (replacing its old one) or, with an empty
// optional name, no name. Names behind a removed one move down, and every
// offset that pointed behind it is lowered. 0, or 1 when the table cannot grow.
int set_entry_name(std::span<file_entry> files, NameList& names, size_t index,
                   std::u16string_view name);
void drop_entry_name(std::span<file_entry> files, NameList& names, size_t index);

// Makes every present name usable as a path below the base directory,
// printing what it changed. 0, or 1 when a name cannot be made valid.
int sanitize_file_names(std::span<file_entry> files, NameList& names);
