#include "create/source_map.h"

#include <algorithm>

#include "common/settings.h"

void map_source_blocks(source_block* map, const file_entry* files) {
  const uint64_t slice = settings.slice_size;
  const int32_t count = settings.file_count;
  if (slice == 0) return;
  source_block* next = map;
  for (int32_t i = 0; i < count; ++i) {
    for (int64_t s = files[i].size / static_cast<int64_t>(slice); s > 0; --s) {
      next->file = i;
      next->offset = 0;
      ++next;
    }
  }
  // A tail block starts where the one before it ended, possibly inside a
  // tail, and runs on through the following tails.
  uint64_t filled = slice;  // bytes in the block being packed; full means none is open
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t tail = static_cast<uint64_t>(files[i].size) % slice;
    for (uint64_t at = 0; at < tail;) {
      if (filled == slice) {
        next->file = i;
        next->offset = static_cast<uint32_t>(at);
        ++next;
        filled = 0;
      }
      const uint64_t take = std::min(tail - at, slice - filled);
      filled += take;
      at += take;
    }
  }
}
