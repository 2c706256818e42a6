#pragma once

#include <string>

#include "common/run_context.h"

// The repair command at verification level 0 to 3. Returns the exit code.
int repair_recovery_set(const run_context& run, std::u16string& comment, int level);
