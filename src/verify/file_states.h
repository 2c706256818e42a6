// What the input-file checks leave in file_entry::state (the readers' own
// description states are gone by then: layout_slices resets the field).
#pragma once

#include <cstdint>

inline constexpr int32_t kFileComplete = 0;
inline constexpr int32_t kFileMissing = 1;
inline constexpr int32_t kFileDamaged = 2;
inline constexpr int32_t kFileAppended = 16;   // longer than recorded, or an empty file with data
inline constexpr int32_t kFileMoved = 32;      // a complete copy lies elsewhere (found_name)
inline constexpr int32_t kFolderPresent = 64;
inline constexpr int32_t kFolderMissing = 65;
inline constexpr int32_t kFolderMoved = 96;    // found elsewhere (found_name)

// Flags of the input-file checks and of the searches they run.
inline constexpr int kSimpleSearch = 0x01;   // search only on the slice grid
inline constexpr int kRepairRun = 0x10;      // repair: rebuild damaged files in work files
