#pragma once

#include <string>

#include "common/run_context.h"

// The verify command at verification level 0 to 3; comment receives the set's
// comment and serves as a path buffer. Returns the exit code.
int verify_recovery_set(const run_context& run, std::u16string& comment, int level);
