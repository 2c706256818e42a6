// The list command on a recovery file that a PAR2 tool wrote.
#pragma once

#include <string>

#include "par2/par2_set.h"

// Lists the set that recovery file 0 of par2 belongs to, as list does for
// trelka's own sets: the set ID, slice size, creator and comment (kept in
// comment), then the recovery set's files in Main order and those it only
// checks after them. show_hashes from /h. Returns the exit code.
int list_par2_set(const par2_collection& par2, std::u16string& comment, bool show_hashes);
