#pragma once

#include <string_view>

#include "repair/keep_old.h"

// Puts source in place of the existing entry destination of the same kind;
// with a backup name the old entry is kept under it and finished as keep asks.
// A read-only destination is cleared first (Windows will not replace it
// otherwise) and the attribute ends on the new entry and on the backup; a
// failure leaves the destination as it was. The caller writes the folder
// through to the disk afterwards.
bool replace_entry(std::u16string_view destination, std::u16string_view source,
                   std::u16string_view backup, bool read_only, KeepOld keep);
