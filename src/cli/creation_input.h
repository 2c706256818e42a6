// The steps of create and trial between the printed settings and the driver.
#pragma once

#include <string>
#include <vector>

#include "common/run_status.h"

struct CommandLine;
struct create_plan;

// Gathers the input files into the name table and plans the blocks; on
// Linux create then refuses to replace an existing set without /o.
// An error after printing the message.
run_status prepare_creation(create_plan& plan, const CommandLine& line,
                     const std::vector<std::u16string>& args);
