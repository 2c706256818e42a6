// Split files (/ls): after the set is written, every input file larger than
// the split size is also copied into pieces name.001, name.002, ... of at
// most the split size, beside it. The input files themselves are only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_status.h"
#include "create/create_plan.h"
#include "set/file_entry.h"

// Where a split stopped: the file being split (-1 when nothing was written)
// and how many of its pieces exist.
struct split_stop {
  int32_t file = -1;
  int32_t pieces = 0;
};

// Refuses, while the set is planned, a split size that would cut an input
// file of the name table into more than 999 pieces; the message names the
// file by its index in the set. An error after the message.
run_status check_split_pieces(const create_plan& plan);

// The full paths of the pieces the split will write, from the name table of
// a planned set (that check_split_pieces accepted). An error after the
// message of an input file that cannot be examined.
run_status planned_split_pieces(const create_plan& plan, std::vector<std::u16string>& paths);

// Writes the pieces; an error after its message, or cancelled. stop tells
// remove_split_files what exists.
run_status split_input_files(const create_plan& plan, const file_entry* files, split_stop& stop);
// Deletes the pieces written before the split stopped.
void remove_split_files(const create_plan& plan, const file_entry* files, const split_stop& stop);
