/*
 * Validates the /ld threshold: it must be a multiple of 16 from 0x10 to 0x90, otherwise 0.
 */
#include "verify/partial_use.h"

#include "common/settings.h"

int32_t partial_use_threshold() {
  const int32_t value = settings.file_block_limit;
  return value >= 0x10 && value <= 0x90 && value % 16 == 0 ? value : 0;
}
