#pragma once

#include <cstdint>

#include "repair/keep_old.h"

struct recovery_set;

// Input file f has a complete copy at its found name while something else
// holds its own name (its damaged bytes, a folder, a link): the copy is
// copied into a work file (inside the system where it can), which gets the
// full check of a rebuilt file and then takes the name, the old entry kept
// as keep asks. The copy stays where the user keeps it. 1 done; 0 failed,
// nothing replaced; 2 cancelled during the check.
int copy_in(recovery_set& set, int32_t f, KeepOld keep);
