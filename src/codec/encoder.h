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

#include "codec/block_spans.h"
#include "codec/coding_config.h"
#include "codec/coding_records.h"
#include "codec/coding_status.h"
#include "platform/platform.h"

struct encoder_config : coding_config {
  bool reference = false;         // solve word by word (the slow, obvious way)
};

// Writes the data of the recovery block packets: sources holds the spans of
// the k source blocks; recovery_files are the open recovery files that
// slots[j].file indexes. The packet headers follow with
// write_recovery_headers.
coding_status encode_recovery_blocks(const encoder_config& config, const block_spans& sources,
                                     const recovery_packet_template& packet,
                                     platform::File* recovery_files, block_slot* slots,
                                     const coding_progress& progress);

// Writes the header of every recovery block packet, its checksum complete,
// and leaves each slot's offset at its packet's first byte.
coding_status write_recovery_headers(uint32_t recovery_count, const recovery_packet_template& packet,
                                     platform::File* recovery_files, block_slot* slots);
