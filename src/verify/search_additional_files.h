// The search of other files for the slices still lost once every input file
// was checked: the external files named on the command line and, at
// verification levels 2 and 3, the other files directly in the base
// directory. It looks for the slices of every input file at once and stops
// as soon as the slices available and the recovery blocks cover the set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/run_status.h"
#include "common/reporter.h"
#include "platform/platform.h"
#include "verify/check_context.h"

struct recovery_set;
class search_scope;
class slice_index;
class work_files;

// Searches the additional files (buffer of 3 slices, recovery_avail intact
// recovery blocks, flags: the level, kSimpleSearch, kRepairRun; scope:
// the names passed over), listing to out each file in which it found
// slices. total receives the number of available slices afterwards; it
// stays empty when there was nothing to look for.
run_status search_additional_files(uint8_t* buffer, int32_t recovery_avail, int flags,
                                   recovery_set& set, search_scope& scope, const reporter& out,
                                   std::optional<int32_t>& total);

// The fast search of the open file (size bytes, at least a slice) from its
// start for the full slices of any input file, with the index of them all;
// owners, in repair, receive what was lost. A failed read or write ends it
// with the slices found so far: ok, or cancelled. found receives the count.
run_status search_all_slices(uint8_t* buffer, const slice_index& index, std::u16string_view path,
                             platform::File& searched, int64_t size, work_files* owners,
                             recovery_set& set, const check_context& context, int& found);

// The tails and other short slices of small input files in a file of at
// most two slices (size bytes): where they lie in their own files, or at
// the file's end. The count.
int search_short_slices(uint8_t* buffer, platform::File& searched, int64_t size,
                        work_files* owners, recovery_set& set, const check_context& context);
