// Finishing the backup of what repair replaced, by the run's choice (KeepOld,
// options /b and /br).
#pragma once

#include <string_view>

#include "common/run_context.h"

// The old entry now lives at backup: it becomes read-only again when it was,
// and with recycle it goes to the recycle bin (a refusal leaves it in place).
void finish_backup(std::u16string_view backup, bool read_only, KeepOld keep);
