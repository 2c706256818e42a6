#pragma once

#include <cstdint>
#include <string_view>

#include "repair/keep_old.h"

// Cuts the file at path to size bytes. With a backup asked for and a backup
// name free, the first size bytes are copied into a new file that replaces
// the old one, which is kept under the backup name; when that copy cannot be
// made, nothing is changed and the cut fails. A link is never cut in place,
// since that would cut what it leads to: it is replaced by the copy, backed
// up or not. A read-only file stays read-only. 0 done, 1 failed.
int shorten_file(std::u16string_view path, int64_t size, KeepOld keep);
