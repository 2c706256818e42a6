// The plan of create and trial: what the options ask for, completed by the
// gathering of the input files and by planning. The entry point makes one
// per run; planning writes it, the writers of the set only read it.
#pragma once

#include <cstdint>

#include "common/name_list.h"
#include "common/run_context.h"

// How the recovery blocks are spread over the recovery files (/rd); the
// number is the one the plan prints.
enum class slice_distribution : uint8_t {
  uniform,        // the same count in every file
  variable,       // 1, 2, 4, ... blocks
  power_of_two,   // 1, 2, 4, ... up to the file block limit
  decimal,        // 1, 1, 2, 5, 10, ... up to the file block limit
};

// What the command line asks of the set's files.
struct create_options {
  slice_distribution distribution = slice_distribution::uniform;
  bool index_names = false;   // /ri: recovery files numbered .vol_N
  bool no_index = false;      // /in: no index file
  bool par2 = false;          // /p2: PAR2 packets too
  bool replace_set = false;   // /o: an existing set may be replaced
  int repetition_limit = 0;   // /lp: most copies of the common packets per recovery file; 0 = no limit
};

struct create_plan {
  const run_context* run = nullptr;   // recovery file, base directory, machine share
  create_options options;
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
