// The work file in which repair rebuilds a damaged or missing input file:
// the input file's path followed by "_par.tmp".
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

// Creates the file anew at the given size, with the folders it needs. An
// entry already there (an old work file, or a link) is removed first, so
// nothing is ever written through a link; nor is a work file made in a
// folder of the base directory that is a link. On failure prints the
// system's message (or that of the link) and returns a closed file; nothing
// is left behind.
platform::File create_work_file(std::u16string_view path, int64_t size);
