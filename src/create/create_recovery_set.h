#pragma once

#include <string_view>

#include "create/create_plan.h"

// The create command: hashes the input files, writes the index file and the
// recovery files; with /o it then removes the replaced set's other recovery
// files. Returns the exit code: 0, 1 error, 2 cancelled.
int create_recovery_set(const create_plan& plan, std::u16string_view comment);
