// What repair hands the checks of the input files to make the work file a
// damaged or missing input file is rebuilt in; verify makes none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/reporter.h"
#include "platform/platform.h"

// Creates the work file for the input file at path (base_dir the run's),
// at the given size; made receives its name, on failure the name that
// could not be made, and out is told why. The file is open, or closed after
// a failure.
using work_file_maker = platform::File (*)(std::u16string_view base_dir, std::u16string_view path,
                                           int64_t size, std::u16string& made, const reporter& out);
