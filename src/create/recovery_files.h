// Creating the recovery files at their final size, with the common and
// closing packets in place and the position of every recovery block packet
// recorded for the encoder.
#pragma once

#include <cstdint>
#include <string>

#include "codec/coding_records.h"
#include "common/run_status.h"
#include "create/create_plan.h"
#include "create/new_set_files.h"

// The packets every recovery file carries besides its recovery blocks.
struct set_packets {
  const uint8_t* common = nullptr;
  uint64_t common_length = 0;
  const uint8_t* closing = nullptr;
  uint64_t closing_length = 0;
};

// Creates the recovery_file_count recovery files among the new set's files
// and fills one slot per recovery block with the offset of its packet body
// and its file. An error after its message, or cancelled.
run_status create_recovery_files(const create_plan& plan, const set_packets& packets,
                          new_set_files& output, block_slot* slots);
