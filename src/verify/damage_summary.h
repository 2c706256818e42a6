// The damage summary of a verification: what a repair would have to do
// besides rebuilding lost source blocks.
#pragma once

#include <cstdint>

struct file_entry;
struct recovery_set;

inline constexpr uint32_t kDamageCountMask = 0x0FFFFFFF;  // files that need other work than rebuilding
inline constexpr uint32_t kDamageRebuild = 0x10000000;    // some file is missing or damaged
inline constexpr uint32_t kDamageSelfRestorable = 0x20000000;  // one such file has all its slices

// Adds a checked input file to the summary by its final state.
void add_to_damage_summary(uint32_t& summary, const file_entry& file);

// True when some missing or damaged file of size above 0 has every one of
// its slices available.
bool has_self_restorable_file(const recovery_set& set);
