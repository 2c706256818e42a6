// The byte budget for block buffers, from the available physical memory and
// option /m. The coder, verification and repair all size themselves by it.
#pragma once

#include <cstdint>

uint32_t memory_budget();
