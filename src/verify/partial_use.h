// Option /ld: how far verify and repair may trust partially damaged slices
// and recovery blocks.
#pragma once

#include <cstdint>

// The least damage class that may be used (0x10 to 0x90), or 0 when only
// intact data counts. /lr shares the setting, so any other value counts as
// no /ld.
int32_t partial_use_threshold();
