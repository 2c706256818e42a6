// The state bits repair acts on, and where it reads an input file's data;
// the paths themselves come from set/set_paths.h.
#pragma once

#include <cstdint>
#include <string>

#include "set/set_paths.h"

struct recovery_set;

// file_entry::state bits that repair acts on.
inline constexpr int32_t kStateRebuild = 0x07;       // missing or damaged: rebuilt in its work file
inline constexpr int32_t kStateFoundElsewhere = 0x20;  // a complete copy lies at found_name

// Where the data of the file's slices is read: its work file while it is
// being rebuilt, the complete copy while that was not moved into place,
// else the file itself.
std::u16string data_path(const recovery_set& set, int32_t file);
