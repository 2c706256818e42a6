/*
 * Lays out the set's slices and source blocks from the file sizes, and sets each block's
 * availability from the slice states. layout_slices runs first: it gives each file its first slice
 * and sets the counts. build_slice_tables then fills the slice and block tables for that layout.
 * count_source_blocks reads the slice states left by the checks and sets each block's state. Each
 * full slice maps to one block; the tails are packed into the blocks after them.
 */
#include "set/slice_tables.h"

#include <climits>

#include "format/bodies.h"
#include "set/recovery_set.h"

namespace {

// Most blocks a set can code: source and recovery blocks together, so also
// the most source blocks a set can have.
constexpr int64_t kMaxTotalBlocks = 65536;

// State of a packed block from its pieces: the rest of its first tail from
// offset on, then the following tails until slice_size bytes are covered.
block_state packed_block_state(std::span<const slice_entry> slices, const block_entry& block,
                           uint32_t slice_size, bool use_damaged) {
  int pieces = 0, missing = 0, damaged = 0;
  uint64_t covered = 0;
  // Walks on from the block's first tail, skipping full slices, until the pieces cover one slice
  // size. The first piece counts only from offset on.
  for (size_t s = size_t(block.first_slice); s < slices.size() && covered < slice_size; ++s) {
    const slice_entry& slice = slices[s];
    if (slice.length >= slice_size) continue;   // full slices sit between the tails
    covered += slice.length - (pieces == 0 ? uint32_t(block.offset) : 0);
    ++pieces;
    // The default state (lost, no damage) marks a missing piece; a piece placed with damage counts
    // as damaged.
    if (slice.state == slice_state{}) {
      ++missing;
    } else if (slice.state.damage != 0) {
      ++damaged;
    }
  }
  if (missing + damaged == 0) return block_state::packed_block(false);
  // Without use_damaged, any missing or damaged piece leaves the block lost. With it, the block is
  // still lost when every piece is missing.
  if (!use_damaged || missing == pieces) return {};
  return block_state::packed_block(true);
}

}  // namespace

int layout_slices(recovery_set& set) {
  set_parameters& parameters = set.parameters;
  const uint32_t slice_size = parameters.slice_size;
  int64_t slices = 0, full = 0, total = 0;
  for (file_entry& file : set.files.span()) {
    file.first_slice = static_cast<int32_t>(slices);
    // An empty file has no slices, so its checksums count as read and it is complete from the
    // start.
    file.checksums = file.size > 0 ? packet_read::none : packet_read::intact;
    file.state = file.size > 0 ? file_state::unchecked : file_state::complete;
    if (file.size <= 0) {
      file.first_slice = 0;
      continue;
    }
    // Only a set of empty files has no slice size.
    if (slice_size == 0) return 1;
    const uint64_t size = uint64_t(file.size);
    // With slice size 4096, a 10000-byte file adds 2 full slices and 3 slices in all: two full
    // ones and a 1808-byte tail.
    full += int64_t(size / slice_size);
    slices += int64_t(slice_count(size, slice_size));
    // Bounded here, the total below cannot overflow: it is less than
    // (full slices + files) * slice size.
    if (full > kMaxTotalBlocks || slices > INT32_MAX) return 1;
    total += file.size;
  }
  // Source blocks follow from the total size because the tails are packed. For example, tails of
  // 1808 and 3000 bytes with 4096-byte slices add 2 blocks, not 2 per file.
  const int64_t sources = total > 0 ? int64_t(slice_count(uint64_t(total), slice_size)) : 0;
  if (sources > kMaxTotalBlocks) return 1;
  parameters.total_size = total;
  parameters.full_slice_count = static_cast<int32_t>(full);
  parameters.slice_count = static_cast<int32_t>(slices);
  parameters.source_count = static_cast<int32_t>(sources);
  const int64_t recovery = parameters.recovery_count;
  // Too many recovery blocks do not fail the layout; the recovery count is set to 0 instead.
  if (recovery > int64_t(kMaxRecoveryCount) ||
      (recovery > 0 && parameters.source_count + recovery > kMaxTotalBlocks))
    parameters.recovery_count = 0;
  return 0;
}

void build_slice_tables(recovery_set& set) {
  const uint32_t slice_size = set.parameters.slice_size;
  const std::span<const file_entry> files = set.files.span();
  const std::span<slice_entry> slices = set.slices.span();
  const std::span<block_entry> blocks = set.blocks.span();
  size_t block = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    if (files[f].size <= 0) continue;
    const uint64_t size = uint64_t(files[f].size);
    const uint64_t count = slice_count(size, slice_size);
    for (uint64_t i = 0; i < count; ++i) {
      const size_t s = size_t(files[f].first_slice) + size_t(i);
      if (s >= slices.size()) return;
      // Index size / slice_size is reached only when a tail exists; for a size that is an exact
      // multiple, the loop ends first.
      const bool tail = i == size / slice_size;
      slices[s] = slice_entry{};
      slices[s].file = static_cast<int32_t>(f);
      slices[s].length = tail ? uint32_t(size % slice_size) : slice_size;
      // Full slices take blocks 0 to full_slice_count - 1 in slice order.
      if (!tail && block < blocks.size()) blocks[block++] = {0, static_cast<int32_t>(s), {}};
    }
  }
  // The tails, packed: fill counts the bytes already in the block being formed.
  uint64_t fill = 0;
  for (const file_entry& file : files) {
    if (file.size <= 0) continue;
    const uint32_t tail = uint32_t(uint64_t(file.size) % slice_size);
    if (tail == 0) continue;
    const int32_t tail_slice =
        file.first_slice + static_cast<int32_t>(uint64_t(file.size) / slice_size);
    // A new packed block starts at offset 0 of this tail when the previous block was filled
    // exactly.
    if (fill == 0) {
      if (block >= blocks.size()) return;
      blocks[block] = {0, tail_slice, {}};
    }
    fill += tail;
    if (fill < slice_size) continue;
    ++block;
    // For a tail that overflows the block, the next block starts inside the same tail at tail -
    // fill. With slice size 4096, fill 1808 and tail 3000: fill 4808 closes the block, leaves 712,
    // and the next block starts at 2288.
    fill -= slice_size;
    if (fill > 0) {
      if (block >= blocks.size()) return;
      blocks[block] = {static_cast<int32_t>(tail - fill), tail_slice, {}};
    }
  }
}

int count_source_blocks(int& partial, recovery_set& set, bool use_damaged) {
  const uint32_t slice_size = set.parameters.slice_size;
  const std::span<const slice_entry> slices = set.slices.span();
  int available = 0;
  partial = 0;
  for (block_entry& block : set.blocks.span()) {
    // A block whose first slice lies outside the slice table gets the default, lost state.
    if (block.first_slice < 0 || size_t(block.first_slice) >= slices.size()) {
      block.state = {};
      continue;
    }
    const slice_entry& first = slices[size_t(block.first_slice)];
    // A first slice of full length means a full-slice block; a shorter one is a tail that starts a
    // packed block.
    if (first.length >= slice_size) {
      block.state = block_state::full(first.state);
      if (block.state.held()) ++available;
      if (block.state.damaged()) ++partial;
      continue;
    }
    block.state = packed_block_state(slices, block, slice_size, use_damaged);
    if (block.state.held()) ++available;
    if (block.state.damaged()) ++partial;
  }
  return available;
}

std::span<slice_entry> file_slices(const recovery_set& set, int32_t file) {
  const file_entry& entry = set.files[size_t(file)];
  if (entry.size <= 0) return {};
  const uint64_t count = slice_count(uint64_t(entry.size), set.parameters.slice_size);
  // A file's slices lie together from first_slice on, as layout_slices numbers them.
  return set.slices.span().subspan(size_t(entry.first_slice), size_t(count));
}

int32_t count_slices(const recovery_set& set, bool (slice_state::*test)() const) {
  int32_t count = 0;
  // test is a member predicate such as &slice_state::available; each slice that passes adds one.
  for (const slice_entry& slice : set.slices.span()) count += (slice.state.*test)();
  return count;
}
