// Looking for an input file elsewhere in the base directory: a complete
// copy under another name or in another folder, or an empty file or folder
// of the same name in another folder. Only the base directory's tree is
// searched; folders reached through symbolic links are not entered and
// links are not taken, so nothing outside it is read or later moved.
#pragma once

#include <cstdint>
#include <string>

#include "common/run_status.h"
#include "set/set_states.h"

class search_scope;
struct recovery_set;

// A complete copy of input file `file`: where the cache says one was found
// before, if it is still there unchanged; else the first file of the tree
// of the file's size (depth first) that passes its full check, PAR files
// and names taken by input files (or their work files) passed over. name
// receives its name relative to the base directory (and the cache learns
// where it is), or is left empty when there is none. ok, or cancelled.
run_status locate_complete_copy(int32_t file, recovery_set& set, search_scope& scope,
                         std::u16string& name);

// An entry of the tree named like input entry `file` (of size 0): with
// folder set a folder (one that does not hold the recovery file and is no
// input folder's beginning), else an empty file whose name no input file
// takes. The entry's state: moved, or missing when there is none (name
// receives the found name relative to the base directory, a folder's with
// its trailing separator).
file_state find_empty_entry(bool folder, int32_t file, const recovery_set& set, search_scope& scope,
                     std::u16string& name);
