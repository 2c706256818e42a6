#pragma once

#include <string>

#include "common/run_context.h"

// The list command; show_hashes from /h. Returns the exit code.
int list_recovery_set(const run_context& run, std::u16string& comment, bool show_hashes);
