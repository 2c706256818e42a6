// The integrity check of the program's own executable file. A post-link step
// (tools/seal_executable.py) writes the CRC-32 and length of the file's loaded
// ranges (cli/loaded_ranges.h) into the seal record; the check recomputes
// them from the file on disk, so a stripped program still passes.
#pragma once

#include <cstdint>
#include <string_view>

// 0 intact; 1 corrupt, unsealed or unreadable.
int check_executable(std::u16string_view path);
// "Self-Test: " and the verdict on the running executable, then "\n\n";
// whether it is intact.
bool run_self_test();
