#pragma once

#include <string_view>

#include "common/run_status.h"
#include "create/create_plan.h"

// The create command: hashes the input files, writes the index file and the
// recovery files; with /o it then removes the replaced set's other recovery
// files. An error after its message, or cancelled.
run_status create_recovery_set(const create_plan& plan, std::u16string_view comment);
