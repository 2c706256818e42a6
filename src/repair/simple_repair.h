#pragma once

#include <cstdint>

#include "common/run_status.h"

struct recovery_set;

// Mends the input files whose content is intact: an appended file is cut
// back to its size, a file or folder found elsewhere is moved to its place
// (a file copied in when its name is taken), a missing empty file or folder
// is created; one report line per file handled. count receives the number
// of non-empty files that still need rebuilding (missing or damaged). Ok,
// or cancelled when the user cancelled the check of a copy.
run_status simple_repair(recovery_set& set, uint32_t& count);
