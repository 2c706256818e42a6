// The full check of one file against an input file's description: head
// CRC, every slice checksum and the MD5, in one pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

struct recovery_set;

// Results of verify_file.
inline constexpr int kFileIntact = 0;
inline constexpr int kFileCheckFailed = 1;
inline constexpr int kFileCheckCancelled = 2;
inline constexpr int kFileReadFailed = 3;   // a read failed or the file ended early

// Checks the first `size` bytes of the open file against input file `file`
// of the set. With count (the check of the input file itself), a failed
// head CRC does not stop the check, and the good slices from the start are
// marked found (state 2) and counted; a cancel or a failed read marks them
// lost again and leaves count 0. Without count the first failure ends it.
// name is shown in the progress line.
int verify_file(int32_t file, int32_t* count, std::u16string_view name, platform::File& opened,
                recovery_set& set);
