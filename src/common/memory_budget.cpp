/*
 * Splits the available memory, capped at 0xFFFFFFFF, into eighths, and uses 0x20000000 when the
 * query fails.
 */
#include "common/memory_budget.h"

#include "common/console.h"
#include "platform/platform.h"

uint32_t memory_budget(int32_t memory_eighths) {
  uint64_t available = 0;
  if (!platform::available_memory(available)) {
    print_system_error();
    available = 0x20000000;
  }
  const uint64_t eighth = (available < 0xFFFFFFFF ? available : 0xFFFFFFFF) / 8;
  uint64_t budget;
  const int32_t m = memory_eighths;
  // An eighth of 128 MiB or more gives 7, 64 MiB gives 6, 32 MiB gives 5, and less gives 4. The
  // fallback gives 64 MiB eighths, so 384 MiB. Every result is capped at 0x44000000.
  if (m >= 1 && m <= 7) {
    budget = m * eighth;
  } else if (eighth >= 0x8000000) {
    budget = 7 * eighth;
  } else if (eighth >= 0x4000000) {
    budget = 6 * eighth;
  } else if (eighth >= 0x2000000) {
    budget = 5 * eighth;
  } else {
    budget = 4 * eighth;
  }
  return static_cast<uint32_t>(budget < 0x44000000 ? budget : 0x44000000);
}
