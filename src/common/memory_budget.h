// The byte budget for block buffers, from the available physical memory and
// option /m. The coder, verification and repair all size themselves by it.
#pragma once

#include <cstdint>

// memory_eighths is /m: 1 to 7 eighths of the available memory, else automatic.
uint32_t memory_budget(int32_t memory_eighths);
