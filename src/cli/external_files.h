// What verify and repair take from the command line beyond the options.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/run_status.h"

struct run_context;

// The default cache folder when /vs is given without /vd, and the external
// files args[first] on (each an existing file) into the run's external files.
// An error after printing the message.
run_status collect_external_files(run_context& run, const std::vector<std::u16string>& args,
                                  size_t first);
