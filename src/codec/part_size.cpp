/*
 * Sizes the memory parts of a coding run and walks a slice through them. block_part_size derives P
 * from a budget, and choose_part_size lowers the offered budget until the layout plus the coder's
 * own memory fits. next_slice_part then steps through the parts, and allocate_block_memory takes
 * the pages and aligns the slots to a cache line.
 */
#include "codec/part_size.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

namespace {

uint64_t ceil_div(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

uint32_t block_part_size(uint32_t budget, uint32_t count, uint32_t slice_size,
                         uint32_t replace_range) {
  const uint64_t group = 2ull * replace_range;
  // A budget below one byte per block still gets one word per part.
  uint64_t share = std::max<uint64_t>(budget / std::max(count, 1u), 1);
  // A share below one group splits the group into the fewest equal parts the share allows, each of
  // whole words. Budget 1000 for 10 blocks with Q = 64 gives share 100 and group 128, so 2 parts
  // and P = 64.
  if (share < group) {
    const uint64_t parts = ceil_div(group, share);
    return static_cast<uint32_t>(2 * ceil_div(replace_range, parts));
  }
  uint64_t groups = share / group;
  // Take share 10000, G = 128 and S = 20000. That gives 78 groups, then 3 parts per slice, then
  // ceil(20000 / 384) = 53 groups. P is 6784, still 3 parts per slice.
  if (groups > 1) {
    // The fewest groups per part that still need no more parts per slice:
    // lowering the count group by group stops at ceil(S / (parts * G)).
    const uint64_t parts = ceil_div(slice_size, group * groups);
    groups = std::max<uint64_t>(1, ceil_div(slice_size, parts * group));
  }
  return static_cast<uint32_t>(std::min<uint64_t>(slice_size, group * groups));
}

uint32_t part_plan::groups_per_part() const {
  return split() ? 1 : static_cast<uint32_t>(ceil_div(part_bytes, group_bytes));
}

uint32_t part_plan::parts_per_group() const {
  return split() ? static_cast<uint32_t>(ceil_div(group_bytes, part_bytes)) : 1;
}

bool next_slice_part(const part_plan& plan, slice_part& part) {
  const uint32_t start = part.offset + part.bytes;
  // A part of zero bytes starts at its own offset. Any later part ends the walk once the slice's
  // end is reached.
  if (part.bytes != 0 && start >= plan.slice_size) return false;
  if (plan.slice_size == 0) return false;
  slice_part next;
  next.offset = start;
  next.first_group = start / plan.group_bytes;
  if (plan.split()) {
    const uint32_t group_start = next.first_group * plan.group_bytes;
    const uint32_t inner = start - group_start;
    const uint32_t size = group_size(plan, next.first_group);
    // A split part never crosses its group. With G = 128 and P = 48, group 0 becomes parts of 48,
    // 48 and 32 bytes, and the last one sets ends_group.
    next.bytes = std::min(plan.part_bytes, size - inner);
    next.groups = 1;
    next.index_in_group = inner / plan.part_bytes;
    next.ends_group = inner + next.bytes == size;
  } else {
    next.bytes = std::min(plan.part_bytes, plan.slice_size - start);
    next.groups = static_cast<uint32_t>(ceil_div(next.bytes, plan.group_bytes));
    next.ends_group = true;
  }
  part = next;
  return true;
}

block_memory_layout lay_out_block_memory(const part_plan& plan, uint32_t held, uint32_t r) {
  block_memory_layout layout;
  // The cache-line count is forced odd. P = 5000 needs 79 lines, so the stride is 5056; P = 5120
  // needs 80 lines, raised to 81, so the stride is 5184.
  layout.stride = ((plan.part_bytes + size_t{63}) / 64 | 1) * 64;
  const uint64_t slots = uint64_t{layout.stride} * held;
  layout.block_bytes =
      plan.split() && r > 0 ? std::max<uint64_t>(slots, plan.group_bytes + 2) : slots;
  const uint32_t values_per_block = plan.split() ? plan.parts_per_group() : plan.groups_per_part();
  layout.total = layout.block_bytes + uint64_t{values_per_block} * r * 2 + 63;
  return layout;
}

block_memory_layout choose_part_size(uint32_t budget, uint32_t held, uint32_t r,
                                     uint32_t replace_range, part_plan& plan,
                                     const std::function<uint64_t(size_t)>& beside) {
  constexpr uint64_t kEnoughBlockMemory = uint64_t{256} << 20;
  uint64_t offered = std::min<uint64_t>(budget, kEnoughBlockMemory);
  uint32_t best_part = 0;
  uint64_t best_need = UINT64_MAX;
  for (;;) {
    plan.part_bytes =
        block_part_size(static_cast<uint32_t>(offered), held, plan.slice_size, replace_range);
    const uint64_t need = lay_out_block_memory(plan, held, r).total + beside(plan.part_bytes / 2);
    if (need < best_need) {
      best_need = need;
      best_part = plan.part_bytes;
    }
    if (need <= budget || offered <= 1) break;
    // Each miss lowers the offer by the larger of the overshoot and a sixteenth of the offer, but
    // never below 1. For example, offer 1600, need 1800 and budget 1600 give 1400.
    offered -= std::min(offered - 1, std::max(need - budget, offered / 16));
  }
  plan.part_bytes = best_part;
  return lay_out_block_memory(plan, held, r);
}

void free_pages_deleter::operator()(uint8_t* p) const { platform::free_pages(p, bytes); }

bool allocate_block_memory(const block_memory_layout& layout, block_memory& memory) {
  if (layout.total > SIZE_MAX) return false;
  const size_t bytes = static_cast<size_t>(layout.total);
  memory.allocation = std::unique_ptr<uint8_t, free_pages_deleter>(
      static_cast<uint8_t*>(platform::allocate_pages(bytes)), free_pages_deleter{bytes});
  if (!memory.allocation) return false;
  uint8_t* start = memory.allocation.get();
  // Rounds the start up to the next multiple of 64, adding at most 63 bytes, which the layout's
  // slack covers.
  memory.slots = start + (-reinterpret_cast<uintptr_t>(start) & 63);
  return true;
}
