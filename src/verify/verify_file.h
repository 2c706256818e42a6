// The full check of one file against an input file's description: head
// CRC, every slice checksum and the MD5, in one pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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

// The same check on any thread, showing nothing and changing nothing of the
// set: with counting, leading gets the number of good slices from the
// start (0 when the check was cancelled or a read failed). done follows the
// bytes checked; stop() is asked after each piece, and a non-zero answer
// cancels.
int check_file_bytes(const recovery_set& set, int32_t file, bool counting, int32_t& leading,
                     platform::File& opened, std::atomic<int64_t>& done,
                     const std::function<int()>& stop);
// Marks the first `leading` slices of the file found, as verify_file does
// with count.
void mark_leading_slices(int32_t file, int32_t leading, recovery_set& set);
