// What repair does with an existing file that it overwrites, shortens or
// moves out of the way (options /b and /br).
#pragma once

#include <cstdint>
#include <string_view>

enum class KeepOld {
  none,      // overwritten or deleted
  backup,    // /b: kept under a backup name
  recycle,   // /br: kept under a backup name that then goes to the recycle bin
};

// The choice that option_bits of the run settings make.
KeepOld keep_old_option(uint32_t option_bits);

// The old entry now lives at backup: it becomes read-only again when it was,
// and with recycle it goes to the recycle bin (a refusal leaves it in place).
void finish_backup(std::u16string_view backup, bool read_only, KeepOld keep);
