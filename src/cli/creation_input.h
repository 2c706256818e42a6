// The steps of create and trial between the printed settings and the driver.
#pragma once

#include <string>
#include <vector>

struct CommandLine;

// Gathers the input files into the name table and plans the blocks; on
// Linux create then refuses to replace an existing set without /o.
// 0, or 1 after printing the message.
int prepare_creation(const CommandLine& line, const std::vector<std::u16string>& args);
