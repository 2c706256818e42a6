// Planning a recovery set after the input files are gathered: slices and
// source blocks, recovery blocks, recovery files, split size and replace
// range, with the printed plan and the limit checks.
#pragma once

#include <cstdint>
#include "common/run_status.h"
#include "create/create_plan.h"

// The whole planning sequence of create and trial. An error after printing
// the message (a file that cannot be examined, or a limit check).
run_status plan_recovery_set(create_plan& plan);

// Recovery file count and file block limit from the distribution (/rd), the
// recovery block count, the /rf wish and the file block limit.
void distribute_recovery_files(create_plan& plan);

void print_plan(const create_plan& plan);
