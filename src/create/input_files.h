// The input files of the name table as the file system sees them now.
#pragma once

#include <string_view>

#include "platform/platform.h"

// What the system reports about the input file named (relative to the base
// directory) in the name table. 0, or 1 after printing the system's message
// and the name.
int input_file_info(std::u16string_view name, platform::FileInfo& info);
