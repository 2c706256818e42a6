// The slice size search: which slice size, and so how many source blocks,
// a recovery set of the gathered input files gets.
#pragma once

#include <cstdint>
#include "common/run_status.h"
#include "create/create_plan.h"

// The most source blocks the code takes.
inline constexpr int64_t kMaxSourceBlocks = 65536;

struct SliceChoice {
  uint32_t size = 0;
  int64_t count = 0;  // source blocks: ceil(total / size)
};

// The search on the total size alone. multiple is the /sm value (0 when not
// given: slices are then multiples of 4); exactly one of given_size (/ss),
// count_wish (/sn) and rate (/sr, or the default 10) is not 0.
SliceChoice choose_slice_size(int64_t total, uint32_t multiple, uint32_t given_size,
                              int32_t count_wish, int32_t rate);

// Settles slice_size and source_count with choose_slice_size (the plan's
// /sm multiple, /ss size and /sn count, and rate), then counts
// the input file slices and full slices from the files' current sizes and
// turns a negative file_block_limit into minus the most slices of one file.
// An error after printing the message when a file cannot be examined.
run_status plan_slices(create_plan& plan, int32_t rate);
