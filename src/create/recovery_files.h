// Creating the recovery files at their final size, with the common and
// closing packets in place and the position of every recovery block packet
// recorded for the encoder; and removing a set whose creation failed.
#pragma once

#include <cstdint>
#include <string>

#include "codec/coding_records.h"
#include "platform/platform.h"

// The packets every recovery file carries besides its recovery blocks.
struct set_packets {
  const uint8_t* common = nullptr;
  uint64_t common_length = 0;
  const uint8_t* closing = nullptr;
  uint64_t closing_length = 0;
};

// Creates the recovery_file_count recovery files (name is a path buffer),
// opens them into files and fills one slot per recovery block with the
// offset of its packet body and its file. 0; 1 error; 2 cancelled. Files
// created before a failure stay open, for delete_recovery_files.
int create_recovery_files(std::u16string& name, int repetition_limit, int layout,
                          const set_packets& packets, platform::File* files, block_slot* slots);

// Removes the index file (unless no_index) and every recovery file whose
// handle is open; files never opened are not touched.
void delete_recovery_files(std::u16string& name, int layout, bool no_index, platform::File* files);
