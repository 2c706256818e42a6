// The integrity check of the program's own executable file. A post-link step
// (tools/seal_executable.py) writes the file's CRC-32 and size into the seal
// record; the check recomputes them from the file on disk.
#pragma once

#include <cstdint>
#include <string_view>

// 0 intact; 1 corrupt, unsealed or unreadable.
int check_executable(std::u16string_view path);
// "Self-Test: " and the verdict on the running executable, then "\n\n".
void run_self_test();
