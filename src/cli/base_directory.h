// The folder that input-file names are relative to.
#pragma once

#include <string>
#include <vector>

#include "common/run_status.h"

struct CommandLine;
struct run_context;

// Keeps the /d folder when one was given, else chooses the default: the
// recovery file's folder, or for create and trial the folder of the first
// input-file argument when that is a path. An error after printing the
// message.
run_status settle_base_directory(run_context& run, const CommandLine& line,
                                 const std::vector<std::u16string>& args);
