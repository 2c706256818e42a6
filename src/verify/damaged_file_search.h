// The search of a damaged input file for its slices, shifted or not.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/run_status.h"
#include "platform/platform.h"
#include "verify/check_context.h"

struct recovery_set;

// Searches the open input file (size bytes), or with other_file another
// file that may hold its slices, for the slices of input file `file`, whose
// last slice is tail bytes long, after the `leading` slices verified in
// place: with the fast search (buffer of 3 slices) unless the
// flags ask for the simple one or there is no buffer, and with the simple
// one when the fast one fails. work is repair's work file (or null) that
// receives what is found; context what the search says, its progress and
// the slices it counts. found receives the slices found including the
// leading ones.
run_status search_damaged_file(uint8_t* buffer, int32_t file, uint32_t tail,
                               std::u16string_view path, platform::File& searched,
                               platform::File* work, int64_t size, int32_t leading, int flags,
                               recovery_set& set, const check_context& context, int& found,
                               bool other_file = false);
