// Making lost slices available without reading anything: a slice of zero
// bytes, one short enough to restore from its checksum, or one identical to
// a slice that was found.
#pragma once

#include <cstdint>
#include <span>

struct slice_entry;

// Looks at the lost slices in order until `lost` of them were made
// available: zero (all zero bytes), restorable (8 bytes or less) or identical (to
// the available slice whose number goes to `file`). Returns how many.
int32_t match_lost_slices(int32_t lost, std::span<slice_entry> slices);
