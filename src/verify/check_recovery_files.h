// The check of the recovery files: every PAR file is read once more, packet
// by packet, for the slice checksums of the input files and the places of
// the recovery blocks, and judged Good, Damaged or Useless.
#pragma once

#include <cstdint>

#include "common/run_status.h"

struct recovery_set;
struct recovery_sink;

// Reads every PAR file of the list (buffer: the 3 MiB read buffer), fills
// the slice checksums (a file's checksums read intact, or corrected
// from a repaired packet) and the recovery block table, and prints one line per file.
// Files that cannot be opened leave the list and the count; damaged and
// useless ones leave the list only, so that the searches for input data
// look into them. With a sink (repair), the files that hold recovery blocks
// and the repaired recovery blocks go to it. Ok, or cancelled.
run_status check_recovery_files(recovery_set& set, uint8_t* buffer, recovery_sink* sink);
