// Finding the Main packet that defines a recovery set.
#pragma once

#include <cstdint>

#include "common/run_status.h"

struct recovery_set;

// Flags: the verification level (0 to 3).
inline constexpr int kMainSearchHalf = 1;  // search each file only back to its middle
inline constexpr int kMainSearchAll = 2;   // search every PAR file, not only two

// Searches the recovery file named on the command line, then the other PAR
// files of the set (par_count files at most), each backwards from its end,
// for the first Main packet that holds valid set parameters; a packet with
// one short burst of damage is repaired; one that claims more input files
// than the PAR files can describe (file_count_describable) is not taken.
// Found: the set's parameters become those of the packet (set ID, slice
// size, file count, recovery count, replace range; the counts of the layout
// are 0 until layout_slices) and are printed. buffer is the shared read
// buffer. found tells whether one was; the caller says so when none was.
run_status read_main_packet(recovery_set& set, uint8_t* buffer, int flags, bool& found);
