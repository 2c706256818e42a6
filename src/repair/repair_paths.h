// Where repair reads an input file's data; the paths themselves come from
// set/set_paths.h.
#pragma once

#include <cstdint>
#include <string>

#include "set/set_paths.h"

struct recovery_set;

// Where the data of the file's slices is read: its work file while it is
// being rebuilt, the complete copy while that was not moved into place,
// else the file itself.
std::u16string data_path(const recovery_set& set, int32_t file);
