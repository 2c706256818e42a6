// The searches for the slices of one input file in one searched file: the
// damaged input file itself or a file with a similar name.
//
// The fast search slides a window of one slice over every byte of the file,
// rolling its slice CRC-32, and looks the register up in an index of the
// file's slices; it finds slices that moved by inserted or deleted bytes and
// repairs short bursts in slices where they are expected. The simple search
// only checksums the positions of the slice grid (and of the grid shifted by
// the difference in size).
//
// A found slice is marked in the slice table (found when it was lost,
// found_at, and found_now for the rest of this search); in repair its
// bytes are written into the work file at the slice's place.
#pragma once

#include <cstdint>
#include <string_view>

#include "checksum/crc.h"
#include "common/run_status.h"
#include "platform/platform.h"
#include "verify/check_context.h"

struct recovery_set;

// Searches the open file `searched` (z = size bytes) for the slices of input
// file `file` of the set, whose last slice is `tail` bytes long, starting
// after the `leading` slices already verified in place. `path` is shown in
// the progress line. `work` is repair's work file of that input file (found
// slices are written into it at their places), or null in verify. context
// takes what the search says, its progress and the slices it counts.
// found receives the number of slices found (not counting the leading ones).
run_status search_fast(uint8_t* buffer /* 3 x slice size */, uint32_t tail, int32_t file,
                       std::u16string_view path, platform::File& searched, platform::File* work,
                       int64_t size, int32_t leading, recovery_set& set,
                       const check_context& context, int& found);
run_status search_simple(uint32_t tail, int32_t file, std::u16string_view path,
                         platform::File& searched, platform::File* work, int64_t size,
                         int32_t leading, bool other_file, recovery_set& set,
                         const check_context& context, int& found);
// 0; 1 the offset cannot be set; 2 a read fails.
int slice_checksum_at(platform::File& file, int64_t offset, uint32_t length, slice_checksum& sum);
