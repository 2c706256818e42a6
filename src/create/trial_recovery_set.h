#pragma once

#include <string_view>

#include "create/create_plan.h"

// The trial command: the files and sizes create would write, without writing.
// Takes what create takes; returns 0, or 1 when a file cannot be examined.
int trial_recovery_set(const create_plan& plan, std::u16string_view comment);
