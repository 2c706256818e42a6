// The work file in which repair rebuilds a damaged or missing input file: a
// file of the run's own beside it (see common/own_files.h), the input
// file's path followed by "_par" as its stem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/reporter.h"
#include "platform/platform.h"

// Creates a new work file for the input file at path, at the given size,
// with the folders it needs; made receives its name. Nothing already there
// is touched, so nothing is ever written through a link; nor is a work file
// made in a folder of the base directory that is a link. On failure prints
// the system's message (or that of the link) to out and returns a closed
// file with made the name that could not be made; nothing is left behind.
// base_dir is the run's. Repair hands it to the input checks as their
// work_file_maker.
platform::File create_work_file(std::u16string_view base_dir, std::u16string_view path,
                                int64_t size, std::u16string& made, const reporter& out);
