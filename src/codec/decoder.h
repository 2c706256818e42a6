// The decoders: rebuild lost source blocks from the available ones and from
// recovery blocks, part by part on the block coder, and write them through
// destination spans. The code is the encoder's (encoder.h): codeword
// position b holds source block b's word, position N - r + j recovery block
// j's word, a stored word equal to its group's replace value being 65536.
//
// The source spans list k + r blocks: the source blocks 0..k-1 (a block
// without spans reads as zeros), then recovery block j as block k + j, each
// of its groups a span after its replace value. Only the blocks a decoder
// uses are read. The destinations list k blocks: a rebuilt block's part is
// written through the destination spans of its block, so a caller writes
// only what it wants back (a block or piece without spans is not written).
#pragma once

#include <cstdint>
#include <vector>

#include "codec/block_spans.h"
#include "codec/coding_config.h"
#include "codec/coding_status.h"

// The blocks a plain decode works with. Every lost block is rebuilt; while
// intact recovery blocks are spare, available packed blocks are rebuilt too,
// from the last source block down to the first packed one, since reading a
// packed block means opening several files (they are not written). Each
// rebuilt block takes one intact recovery block, in increasing order; the
// other recovery blocks are not read.
struct restore_selection {
  std::vector<uint32_t> rebuilt;    // the lost blocks in increasing order, then the surplus ones
  uint32_t lost = 0;                // how many of rebuilt are lost
  std::vector<uint32_t> recovery;   // the recovery blocks read, one per rebuilt block
};

// From the lost source blocks and the intact recovery blocks, both in
// increasing order; full_slice_count is the first packed block. Fails with
// too_few_blocks when fewer recovery blocks are intact than blocks are lost.
coding_status select_restore_blocks(uint32_t source_count, uint32_t full_slice_count,
                                    const std::vector<uint32_t>& lost,
                                    const std::vector<uint32_t>& intact,
                                    restore_selection& selection);

// Rebuilds the selection's lost blocks (erasure decoding) and writes them.
coding_status restore_blocks(const coding_config& config, const restore_selection& selection,
                             const block_spans& sources, const block_spans& destinations,
                             const coding_progress& progress);

// Decodes errors and erasures: the lost source blocks and the missing
// recovery blocks (both in increasing order) are erasures; every other block
// is read as it is, damage included, and each word position is corrected as
// far as the r syndromes allow. Writes every lost block and every block that
// had a word corrected, part by part. failed_words counts the word positions
// that could not be decoded (their lost words are written as 0). With more
// erasures than recovery blocks every one fails, and nothing is read or
// written.
coding_status correct_blocks(const coding_config& config, const std::vector<uint32_t>& lost,
                             const std::vector<uint32_t>& missing, const block_spans& sources,
                             const block_spans& destinations, const coding_progress& progress,
                             uint64_t& failed_words);
