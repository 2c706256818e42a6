// Finding the Main packet that defines a recovery set.
#pragma once

#include <cstdint>

#include "verify/par_files.h"

// Flags: the verification level (0 to 3).
inline constexpr int kMainSearchHalf = 1;  // search each file only back to its middle
inline constexpr int kMainSearchAll = 2;   // search every PAR file, not only two

// Searches the named recovery file, then the other PAR files (par.count
// files at most), each backwards from its end, for the first Main packet
// that holds valid set parameters; a packet with one short burst of damage
// is repaired. Found: the parameters go to the run settings (slice size,
// file count, recovery count, replace range) and are printed, set_id
// receives the Recovery Set ID. buffer is the shared read buffer.
// 0 found, 1 none found, 2 cancelled.
int read_main_packet(const ParFileList& par, uint8_t* buffer, uint32_t& set_id, int flags);
