// The input files of the name table as the file system sees them now.
#pragma once

#include <string>
#include <string_view>

#include "common/run_status.h"
#include "create/create_plan.h"
#include "platform/platform.h"
#include "set/file_entry.h"

// What the system reports about the input file named (relative to the base
// directory) in the name table. An error after printing the system's
// message and the name.
run_status input_file_info(const create_plan& plan, std::u16string_view name, platform::FileInfo& info);

// The name of an input file's record in the name table (relative to the
// base directory).
std::u16string_view input_name(const create_plan& plan, const file_entry& file);
// The base directory followed by the record's name.
std::u16string input_path(const create_plan& plan, const file_entry& file);
