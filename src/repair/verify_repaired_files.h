#pragma once

#include <cstdint>

#include "common/run_status.h"

struct recovery_set;

// Checks the work file of every missing or damaged input file in full and
// puts each one that passes in place of its input file (with a backup as
// /b and /br ask); one report line per file. A work file that fails stays
// for delete_work_files, or with /ld and /b or /br is kept under the
// incomplete name. recovered receives the number of slices lost before
// that are now in an installed file.
run_status verify_repaired_files(recovery_set& set, int32_t& recovered);
