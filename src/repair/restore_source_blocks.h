#pragma once

struct par_handles;
struct recovery_set;

// The plain decoder: rebuilds every lost source block (not intact)
// from as many intact recovery blocks and writes it into the work files at
// its slices' found_at. While intact recovery blocks are spare, available
// packed blocks are rebuilt instead of read; they and the recovery blocks
// left unread are marked not used. 0, 1 (message printed) or 2 cancelled.
int restore_source_blocks(recovery_set& set, par_handles& handles);
