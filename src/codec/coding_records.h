// The records the create command hands to the encoder: where each recovery
// block packet lies, and the packet header they share.
#pragma once

#include <cstdint>

#include "checksum/crc.h"

// One recovery block. The create command records where the packet body
// (which starts with the 2-byte block index) lies; the encoder advances
// offset while it writes and leaves it at the packet's first byte once the
// header is written, and keeps the running packet checksum here.
struct block_slot {
  uint64_t offset = 0;
  int32_t file = 0;           // index into the array of open recovery files
  packet_checksum checksum;
};

// The header of a recovery block packet without its checksum, from the magic
// through the 2-byte block index field, shared by every recovery block.
struct recovery_packet_template {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;     // bytes, the index field included
  uint32_t index_at = 0;   // position of the index field (length - 2)
};
