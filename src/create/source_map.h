// Where each source block's data lies in the input files: the full slices of
// every file in index order, then the files' tails packed end to end.
#pragma once

#include "codec/coding_records.h"
#include "set/file_entry.h"

// Fills source_count records from the sorted file records.
void map_source_blocks(source_block* map, const file_entry* files);
