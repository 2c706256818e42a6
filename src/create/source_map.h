// Where each source block's data lies in the input files: the full slices of
// every file in index order, then the files' tails packed end to end.
#pragma once

#include <cstdint>

#include "codec/block_spans.h"
#include "common/run_status.h"
#include "create/create_plan.h"
#include "set/file_entry.h"

// One source block: the input file where its data begins, and for a packed
// tail block the offset inside that file's tail (0 for a full-slice block).
struct source_block {
  int32_t file = 0;
  uint32_t offset = 0;
};

// Fills source_count records from the sorted file records.
void map_source_blocks(const create_plan& plan, source_block* map, const file_entry* files);

// The spans the encoder reads the source blocks from: a full-slice block is
// its slice of its file, a packed block the pieces of the tails it packs.
// File i of the list is input file i. An error after "malloc, %d\n".
run_status source_block_spans(const create_plan& plan, const source_block* map, const file_entry* files,
                       block_spans& spans);
