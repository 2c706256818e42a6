#pragma once

struct par_handles;
struct recovery_set;

// The plain decoder: rebuilds every lost source block (block state & 7 = 0)
// from as many intact recovery blocks and writes it into the work files at
// its slices' found_at. While intact recovery blocks are spare, available
// packed blocks are rebuilt instead of read; they and the recovery blocks
// left unread get state bit 0x100. 0, 1 (message printed) or 2 cancelled.
int restore_source_blocks(recovery_set& set, par_handles& handles);
