#include "create/source_map.h"

#include <algorithm>
#include <new>

#include "common/console.h"
#include "create/create_plan.h"
#include "create/input_files.h"

void map_source_blocks(const create_plan& plan, source_block* map, const file_entry* files) {
  const uint64_t slice = plan.slice_size;
  const int32_t count = plan.file_count;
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

namespace {

void add_block_spans(const create_plan& plan, const source_block* map, const file_entry* files,
                     block_spans& spans) {
  const uint32_t slice = plan.slice_size;
  const int32_t file_count = plan.file_count;
  const int32_t full = plan.full_slice_count;
  for (int32_t i = 0; i < file_count; ++i)
    spans.files.push_back({input_path(plan, files[i]), nullptr});
  int64_t slice_in_file = 0;
  for (int32_t b = 0; b < full; ++b) {
    slice_in_file = b > 0 && map[b - 1].file == map[b].file ? slice_in_file + 1 : 0;
    spans.add({static_cast<uint32_t>(map[b].file), static_cast<uint64_t>(slice_in_file) * slice, 0,
               slice});
    spans.end_block();
  }
  for (int32_t b = full; b < plan.source_count; ++b) {
    uint32_t position = 0;   // block byte where the next piece lands
    uint32_t inside = map[b].offset;
    for (int32_t f = map[b].file; f < file_count && position < slice; ++f, inside = 0) {
      const int64_t size = files[f].size;
      const uint32_t tail = static_cast<uint32_t>(size % slice);
      if (tail <= inside) continue;
      const uint32_t piece = std::min(tail - inside, slice - position);
      spans.add({static_cast<uint32_t>(f), static_cast<uint64_t>(size - tail + inside), position,
                 piece});
      position += piece;
    }
    spans.end_block();
  }
}

}  // namespace

run_status source_block_spans(const create_plan& plan, const source_block* map,
                              const file_entry* files, block_spans& spans) {
  // A packed block has a piece per tail it touches; each tail starts at most
  // one piece besides the first piece of every block.
  const size_t span_count =
      static_cast<size_t>(plan.source_count) + static_cast<size_t>(plan.file_count);
  try {
    spans.spans.reserve(span_count);
    spans.first.reserve(static_cast<size_t>(plan.source_count) + 1);
    spans.files.reserve(static_cast<size_t>(plan.file_count));
    add_block_spans(plan, map, files, spans);
  } catch (const std::bad_alloc&) {
    print("malloc, %d\n", static_cast<int>(std::min<size_t>(
                              span_count * sizeof(block_span) +
                                  static_cast<size_t>(plan.file_count) * sizeof(span_file),
                              0x7FFFFFFF)));
    return run_status::error;
  }
  return run_status::ok;
}
