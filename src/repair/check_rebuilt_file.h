#pragma once

#include <cstdint>
#include <string>

struct recovery_set;

// The full check of a file that is to replace input file f (a rebuilt work
// file, or a copy brought in): its size exactly as described, its head CRC,
// every slice checksum and the MD5. kFileIntact, or why not.
int check_rebuilt_file(recovery_set& set, int32_t f, const std::u16string& path);
