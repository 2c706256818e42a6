// The lines of the repair report that name an input file.
#pragma once

#include <cstdint>

struct recovery_set;

// " Restored : \"%s\"\n" and the like: status is the 8-character column,
// the name the file's, in the console code page. The console is flushed.
void print_repair_line(const char* status, const recovery_set& set, int32_t file);

inline constexpr const char* kRepairRestored = "Restored";
inline constexpr const char* kRepairRepaired = "Repaired";
inline constexpr const char* kRepairFailed = "Failed  ";
inline constexpr const char* kRepairLocked = "Locked  ";
