// The files beside a missing or damaged input file whose names resemble
// its own (numbered pieces, marked copies), searched for its slices.
#pragma once

#include <cstdint>
#include <functional>

#include "common/run_status.h"
#include "platform/platform.h"
#include "verify/check_context.h"

class search_scope;
struct recovery_set;

// Searches the similar files of input file `file` (its folder, listed with
// the patterns of similar_names.h) that may hold its slices by their size,
// printing a Found line for each that held some. buffer and flags as for
// check_input_file; work is repair's work file, made by make_work_file
// before the first candidate is searched; scope holds the folder's listing
// and the names passed over; context takes what the searches say.
run_status search_similar_files(uint8_t* buffer, int32_t file, int flags, platform::File& work,
                                const std::function<run_status()>& make_work_file,
                                recovery_set& set, search_scope& scope,
                                const check_context& context);
