// Restoring lost slices that need no recovery data, into the work files.
#pragma once

#include <cstdint>

#include "common/run_status.h"

struct recovery_set;

// Slice size of 8 bytes or less: writes every slice of every missing or
// damaged file, computed from its CRC-64, into the file's work file.
run_status restore_from_checksums(recovery_set& set);

// Writes the lost slices that matching made available into the work files:
// zero slices, slices identical to an available one (
// copied from that slice's place) and slices of 8 bytes or less.
// Each of them then belongs to its own file again. matched is their number,
// for the progress.
run_status restore_matched_slices(recovery_set& set, int32_t matched);
