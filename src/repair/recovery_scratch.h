// The PAR handle array of a repair and its recovery scratch file, which
// takes the corrected copies of recovery blocks whose packets matched only
// after a burst was repaired.
#pragma once

#include <string>

#include "common/run_status.h"

struct par_handles;
struct run_context;
struct recovery_set;

// The stem of the scratch file's name (see common/own_files.h): the base
// directory, the recovery file's name without its extension, "_rcv".
void recovery_scratch_stem(const run_context& run, std::u16string& out);

// Allocates the array with one closed entry per PAR file and one for the
// scratch file, and creates the scratch file when a recovery block fits the
// read buffer: a new file of the run's own, unnamed where the system
// allows, that the system deletes when it is closed or the run ends.
run_status open_par_handles(const recovery_set& set, par_handles& handles);

// Closes the scratch file when nothing was written into it.
void drop_empty_scratch(par_handles& handles);
