// The record of one input file. Create fills size, name and head CRC before
// it hashes the file, then the MD5; a reader of a recovery set learns them
// from the file's description packet, and the checks of its input files
// fill the rest.
#pragma once

#include <cstdint>

#include "set/set_states.h"

// file_entry::name when no name is known.
inline constexpr int32_t kNameNotSeen = -2;   // no file description seen
inline constexpr int32_t kNameNotUtf8 = -1;   // seen, but its name is not UTF-8 or too long

// The defaults are the state before any packet is read.
struct file_entry {
  int64_t size = 0;           // 0 also for a folder entry
  int32_t first_slice = 0;    // set by layout_slices
  int32_t name = kNameNotSeen;  // offset of the name in the name table
  int32_t found_name = -1;    // offset of a complete copy's name found elsewhere
  uint32_t head_crc = 0;      // CRC-32 of the first 16384 bytes; only when size > 0
  uint8_t md5[16] = {};       // MD5 of the whole file; only when size > 0
  packet_read description = packet_read::none;
  packet_read checksums = packet_read::none;   // an empty file needs none: intact
  file_state state = file_state::unchecked;
};
