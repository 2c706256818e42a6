#pragma once

#include <string>

// The repair command at verification level 0 to 3. Returns the exit code.
int repair_recovery_set(std::u16string& comment, int level);
