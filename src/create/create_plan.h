// The plan of create and trial: what the options ask for, completed by the
// gathering of the input files and by planning. The entry point makes one
// per run; planning writes it, the writers of the set only read it.
#pragma once

#include <cstdint>

#include "common/name_list.h"
#include "common/run_context.h"

struct create_plan {
  const run_context* run = nullptr;   // recovery file, base directory, machine share
  NameList names;                     // input files relative to the base directory
  int32_t file_count = 0;
  int64_t total_size = 0;
  uint32_t slice_size = 0;            // /ss until planning
  int32_t slice_count = 0;
  int32_t source_count = 0;           // /sn until planning
  int32_t full_slice_count = 0;
  uint32_t slice_multiple = 0;        // /sm; 0 = multiples of 4
  int32_t source_rate = 0;            // /sr, 0 to 200; 0 = not given
  int32_t recovery_count = 0;         // negative: a percentage from /rr until planning
  int32_t recovery_file_count = 0;    // /rf until planning
  // /lr: the most recovery blocks in one recovery file (negative: as many as
  // the largest input file has slices); planning leaves the distribution's
  // "until" value.
  int32_t file_block_limit = 0;
  uint32_t split_size = 0;            // /ls
  int32_t replace_range = 0;
};
