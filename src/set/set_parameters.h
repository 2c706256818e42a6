// The parameters of a recovery set: what its Main packet says, and the
// counts that the slice layout derives from them and the file sizes.
#pragma once

#include <cstdint>

struct set_parameters {
  uint32_t set_id = 0;            // Recovery Set ID of the accepted Main packet
  uint32_t slice_size = 0;        // up to 0x40000000, a multiple of 4; 0: only empty files
  int32_t file_count = 0;         // 1 to 0x40000
  int32_t recovery_count = 0;     // 0 to 0x7FFF; 0 when the set cannot use its blocks
  int32_t replace_range = 0;      // words per recovery group, from the slice size
  // Set by layout_slices.
  int64_t total_size = 0;
  int32_t slice_count = 0;
  int32_t full_slice_count = 0;
  int32_t source_count = 0;
};
