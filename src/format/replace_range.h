// The replace range of a set: the 16-bit words of one slice split into the
// fewest groups of at most 65535 words, the group size rounded up. Every
// group of a recovery block carries one replace value.
#pragma once

#include <cstdint>

// 0 for a slice size of 0; 4 for 8 bytes, 32768 for 131072, 32769 for 131074.
uint32_t compute_replace_range(uint32_t slice_size);
