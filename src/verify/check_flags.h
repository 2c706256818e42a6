// Flags of the input-file checks and of the searches they run.
#pragma once

inline constexpr int kSimpleSearch = 0x01;   // search only on the slice grid
inline constexpr int kRepairRun = 0x10;      // repair: rebuild damaged files in work files
