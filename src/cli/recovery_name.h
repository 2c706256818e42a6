// The recovery file named on the command line.
#pragma once

#include <string_view>

#include "common/run_status.h"

struct run_context;

// Sets the run's recovery_path from the argument. Create and trial (command c
// or t) check the name and give it ".pa3" when it has no recovery-file
// extension; verify, repair and list look for an existing file of the set
// when the name itself does not exist. An error after printing the message.
run_status settle_recovery_name(run_context& run, char16_t command, std::u16string_view argument);
