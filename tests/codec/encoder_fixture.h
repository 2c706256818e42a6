// A recovery set in a temporary folder for the encoder: input files, their
// source block map, recovery files with room for every recovery block
// packet, and the packet template. After encoding, the recovery blocks are
// read back as symbols.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "common/test_support.h"

// Where a source block starts: its file and the byte in it.
struct block_start {
  uint32_t file = 0;
  uint64_t at = 0;
};

struct test_set {
  TempDir dir;
  uint32_t slice_size = 0, replace_range = 0, recovery_count = 0;
  std::vector<std::u16string> names;
  std::vector<block_start> blocks;
  block_spans sources;
  uint32_t full_slices = 0;
  std::vector<uint8_t> header;   // the packet template
  std::vector<block_slot> slots;
  std::vector<uint64_t> packet_at;   // where each packet starts
  uint32_t body_length = 0;

  // Input files with these contents; r recovery blocks spread over two
  // recovery files behind some unrelated bytes.
  test_set(const std::vector<std::vector<uint8_t>>& contents, uint32_t slice, uint32_t r);
  encoder_config config() const;
  // Lays out the recovery files afresh and encodes, the headers included;
  // the encoder's status. With read_only the recovery files are opened for
  // reading only. progress gets the percentages (none: never stops).
  coding_status encode(const encoder_config& config, bool read_only = false,
                       const coding_progress& progress = nullptr);
  std::vector<uint8_t> recovery_bytes() const;   // both recovery files, concatenated
  // Recovery block j's symbols (replace values turned back into 65536) and
  // its groups' replace values.
  std::vector<uint32_t> symbols(uint32_t j, std::vector<uint16_t>* values = nullptr) const;
  // The source words of block b (zero past its data), from the map.
  std::vector<uint32_t> source_words(uint32_t b) const;
  std::vector<std::vector<uint8_t>> contents;
};

// Random bytes, reproducible.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed);
