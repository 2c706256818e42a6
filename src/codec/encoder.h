// The encoder: computes every recovery block of a set from the source blocks
// and writes it, with its replace values, checksum and packet header, into
// the recovery files the create command has laid out.
//
// The code, per 16-bit word position: codeword position b holds source
// block b's word, positions k to N - r - 1 hold 0 and position N - r + j
// holds recovery block j's word, N being the smallest power of two of at
// least k + r; the recovery words make the syndromes 1..r vanish.
#pragma once

#include <cstdint>
#include <string>

#include "codec/block_kernels.h"
#include "codec/coding_records.h"
#include "platform/platform.h"

struct encoder_config {
  uint32_t slice_size = 0;
  uint32_t source_count = 0;      // k, at least 2
  uint32_t recovery_count = 0;    // r, 1 to 32767, k + r <= 65536
  uint32_t full_slice_count = 0;  // source blocks that are whole slices of one file
  uint32_t file_count = 0;
  uint32_t replace_range = 0;     // words per recovery group
  uint32_t memory_budget = 0;     // bytes of block memory
  int threads = 1;                // 1 or 2 coding threads
  bool reference = false;         // solve word by word (the slow, obvious way)
  simd_level simd = simd_level::portable;
  std::u16string_view base_dir;
};

// The run settings' values: k, r, slice size, replace range, processors,
// memory budget, the base directory; the fastest coder.
encoder_config encoder_config_from_settings();

// Writes the recovery block packets. path is a buffer for input file paths;
// recovery_files are the open recovery files that slots[j].file indexes.
// Returns 0, 1 after an error message, 2 when the user cancelled.
int encode_recovery_blocks(std::u16string& path, const recovery_packet_template& packet,
                           platform::File* recovery_files, const source_file* files,
                           const source_block* blocks, block_slot* slots);
int encode_recovery_blocks(const encoder_config& config, std::u16string& path,
                           const recovery_packet_template& packet, platform::File* recovery_files,
                           const source_file* files, const source_block* blocks, block_slot* slots);
