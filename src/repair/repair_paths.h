// The paths of an input file during repair, all below the base directory.
#pragma once

#include <cstdint>
#include <string>

struct recovery_set;

// file_entry::state bits that repair acts on.
inline constexpr int32_t kStateRebuild = 0x07;       // missing or damaged: rebuilt in its work file
inline constexpr int32_t kStateFoundElsewhere = 0x20;  // a complete copy lies at found_name

// Base directory + the file's name.
std::u16string input_path(const recovery_set& set, int32_t file);
// The same + "_par.tmp".
std::u16string work_path(const recovery_set& set, int32_t file);
// Base directory + the name of the complete copy found elsewhere.
std::u16string found_path(const recovery_set& set, int32_t file);
// Where the data of the file's slices is read: its work file while it is
// being rebuilt, the complete copy while that was not moved into place,
// else the file itself.
std::u16string data_path(const recovery_set& set, int32_t file);
