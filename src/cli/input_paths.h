// Where an input file named on the command line or in a file list lies:
// always inside the base directory.
#pragma once

#include <string>

#include "common/run_status.h"

struct create_plan;

// The full path of the input file that text names into path. A full path
// may have at most path_limit characters. Windows takes a relative name
// from the base directory (with it in front, at most relative_limit
// characters) and resolves a name with an empty, "." or ".." component
// first, so that it cannot name the base itself or a folder outside it.
// Linux takes every name from the current folder, drops a trailing
// separator and gives the base directory itself back as base_dir. An error
// after printing "filename is too long", "filename is invalid" or "out of
// base-directory".
run_status input_path_in_base(create_plan& plan, const std::u16string& text, int path_limit,
                              size_t relative_limit, std::u16string& path);
