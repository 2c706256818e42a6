// What the encoder and the decoders are told about a set and the machine.
#pragma once

#include <cstdint>

#include "codec/block_kernels.h"

struct coding_config {
  uint32_t slice_size = 0;
  uint32_t source_count = 0;      // k, at least 2
  uint32_t recovery_count = 0;    // r, 1 to 32767, k + r <= 65536
  uint32_t replace_range = 0;     // words per recovery group
  uint32_t memory_budget = 0;     // bytes of block memory
  int threads = 1;                // coding threads, at least 1
  simd_level simd = simd_level::portable;
};
