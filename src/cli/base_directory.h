// The folder that input-file names are relative to.
#pragma once

#include <string>
#include <vector>

struct CommandLine;
struct run_context;

// Keeps the /d folder when one was given, else chooses the default: the
// recovery file's folder, or for create and trial the folder of the first
// input-file argument when that is a path. 0, or 1 after
// printing the message.
int settle_base_directory(run_context& run, const CommandLine& line,
                          const std::vector<std::u16string>& args);
