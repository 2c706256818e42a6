#pragma once

#include <string_view>

#include "common/run_status.h"
#include "create/create_plan.h"

// The trial command: the files and sizes create would write, without writing.
// Takes what create takes; an error when a file cannot be examined.
run_status trial_recovery_set(const create_plan& plan, std::u16string_view comment);
