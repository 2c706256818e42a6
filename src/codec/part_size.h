// How a slice is cut into memory parts: every block held in memory at once
// gets P bytes, and the slice is coded part after part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// P for `count` blocks in memory at once, from the byte budget, the slice
// size S and the replace range Q (a recovery group is 2Q bytes). A block
// share smaller than a group splits each group into equal parts; a larger
// one is shrunk to the fewest whole groups that keep the same number of parts
// per slice.
uint32_t block_part_size(uint32_t budget, uint32_t count, uint32_t slice_size,
                         uint32_t replace_range);

// The parts of one slice in order. With P below the group size a group is
// split into parts of P bytes (its last part shorter); otherwise a part holds
// whole groups (the slice's last part and last group may be shorter).
struct part_plan {
  uint32_t slice_size = 0;
  uint32_t group_bytes = 0;   // 2Q
  uint32_t part_bytes = 0;    // P
  bool split() const { return part_bytes < group_bytes; }
  // Groups a part can hold (whole groups), or parts a group can need (split).
  uint32_t groups_per_part() const;
  uint32_t parts_per_group() const;
};

struct slice_part {
  uint32_t offset = 0;        // slice byte where the part starts
  uint32_t bytes = 0;
  uint32_t first_group = 0;   // group of the part's first byte
  uint32_t groups = 0;        // groups the part touches
  uint32_t index_in_group = 0;  // split groups: 0 for a group's first part
  bool ends_group = false;    // split groups: the part is its group's last
};

// The first part when part.bytes is 0, else the one after it; false after the last.
bool next_slice_part(const part_plan& plan, slice_part& part);

// Bytes of group g (the last group of a slice may be shorter).
inline uint32_t group_size(const part_plan& plan, uint32_t g) {
  const uint64_t start = uint64_t{g} * plan.group_bytes;
  const uint64_t left = plan.slice_size - start;
  return static_cast<uint32_t>(left < plan.group_bytes ? left : plan.group_bytes);
}

// The block memory for plan.part_bytes: a slot per block held, of whole
// cache lines, an odd number of them so that a word position of successive
// blocks spreads over the cache sets; for the encoder's r recovery blocks,
// room to read a split group back and the replace values of the part's
// groups; and slack to align the slots to a cache line. Decoders keep no
// replace values (r = 0).
struct block_memory_layout {
  size_t stride = 0;         // bytes from one slot to the next
  uint64_t block_bytes = 0;  // the slots (or the group read back); the values follow
  uint64_t total = 0;
};
block_memory_layout lay_out_block_memory(const part_plan& plan, uint32_t held, uint32_t r);

// Sets plan.part_bytes (plan's slice and group sizes given) for `held`
// blocks in memory at once (r of them recovery blocks with replace values)
// so that the block memory and beside(part words), what the coder keeps
// besides, fit the budget; when no part size fits (a budget of a few bytes),
// the one that needs the least. Block memory stops growing at 256 MiB, even
// where that splits the groups: every fresh page must be cleared by the
// system, which costs more than the extra reads of smaller parts and the
// settling of split groups. The bytes coded are the same for any part size.
block_memory_layout choose_part_size(uint32_t budget, uint32_t held, uint32_t r,
                                     uint32_t replace_range, part_plan& plan,
                                     const std::function<uint64_t(size_t)>& beside);

// Frees memory of platform::allocate_pages.
struct free_pages_deleter {
  size_t bytes = 0;
  void operator()(uint8_t* p) const;
};

// The block memory itself: one allocation of whole pages (huge pages where
// the system gives them: far fewer page faults, and fewer TLB misses while
// the coder gathers a word column from every slot), the slots from its
// first cache line.
struct block_memory {
  std::unique_ptr<uint8_t, free_pages_deleter> allocation;
  uint8_t* slots = nullptr;
};
// false when the memory is not there.
bool allocate_block_memory(const block_memory_layout& layout, block_memory& memory);

// The share of the slice done, in percent, once `words` of the part are.
inline int slice_percent(const part_plan& plan, const slice_part& part, size_t words) {
  return static_cast<int>((part.offset / 2 + uint64_t{words}) * 200 / plan.slice_size);
}
