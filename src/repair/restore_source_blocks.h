#pragma once

#include "common/run_status.h"

struct par_handles;
struct recovery_set;

// The plain decoder: rebuilds every lost source block (not intact)
// from as many intact recovery blocks and writes it into the work files at
// its slices' found_at. While intact recovery blocks are spare, available
// packed blocks are rebuilt instead of read; they and the recovery blocks
// left unread are marked not used.
run_status restore_source_blocks(recovery_set& set, par_handles& handles);
