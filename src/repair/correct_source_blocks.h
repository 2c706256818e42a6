#pragma once

#include "common/run_status.h"

struct par_handles;
struct recovery_set;

// The decoder for damaged data (option /ld): lost source blocks
// and missing recovery blocks are erasures, every other block is
// read as it is, and each word position is corrected as far as the
// recovery blocks allow. Writes the rebuilt and corrected blocks into the
// work files, never into a slice of a complete file, and reports the share
// of word positions it could not decode.
run_status correct_source_blocks(recovery_set& set, par_handles& handles);
