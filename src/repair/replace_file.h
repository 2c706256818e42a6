#pragma once

#include <string_view>

#include "repair/keep_old.h"

// Installs source (a rebuilt work file, or a folder) at destination: moved
// there when nothing is in the way (creating missing folders), after
// move_aside when a folder stands where a file goes or the other way round,
// else in place of the old entry, which keep may ask to back up. The file's
// data reaches the disk before its name does. A link at destination is
// replaced, never written through. The read-only attribute of the source or
// of a replaced destination ends on the installed entry. 0 done, 1 failed.
int replace_file(std::u16string_view destination, std::u16string_view source, KeepOld keep);
