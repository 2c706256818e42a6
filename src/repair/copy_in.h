#pragma once

#include <cstdint>

#include "common/run_status.h"
#include "repair/keep_old.h"

struct recovery_set;

// Input file f has a complete copy at its found name while something else
// holds its own name (its damaged bytes, a folder, a link): the copy is
// copied into a work file (inside the system where it can), which gets the
// full check of a rebuilt file and then takes the name, the old entry kept
// as keep asks. The copy stays where the user keeps it. Ok, or cancelled
// during the check; done tells whether the copy took the name (when not,
// nothing was replaced).
run_status copy_in(recovery_set& set, int32_t f, KeepOld keep, bool& done);
