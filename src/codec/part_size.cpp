#include "codec/part_size.h"

#include <algorithm>

namespace {

uint64_t ceil_div(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

uint32_t block_part_size(uint32_t budget, uint32_t count, uint32_t slice_size,
                         uint32_t replace_range) {
  const uint64_t group = 2ull * replace_range;
  // A budget below one byte per block still gets one word per part.
  uint64_t share = std::max<uint64_t>(budget / std::max(count, 1u), 1);
  if (share < group) {
    const uint64_t parts = ceil_div(group, share);
    return static_cast<uint32_t>(2 * ceil_div(replace_range, parts));
  }
  uint64_t groups = share / group;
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
  if (part.bytes != 0 && start >= plan.slice_size) return false;
  if (plan.slice_size == 0) return false;
  slice_part next;
  next.offset = start;
  next.first_group = start / plan.group_bytes;
  if (plan.split()) {
    const uint32_t group_start = next.first_group * plan.group_bytes;
    const uint32_t inner = start - group_start;
    const uint32_t size = group_size(plan, next.first_group);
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
