/*
 * Builds the slice index in a fixed order: allocate_for carves one block into the bucket table,
 * the slice numbers and their CRC-32 values, and allocates a zeroed bitmap apart; build or
 * build_full_slices then writes the numbers; fill sorts them, copies each CRC-32 beside its
 * number, sets the bitmap bits and fills the buckets. equal_range jumps to a bucket and walks
 * forward from there.
 */
#include "verify/slice_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "set/recovery_set.h"
#include "verify/slice_order.h"

namespace {

// About eight values per bucket, and never fewer than 16 buckets.
uint32_t bucket_bits(uint64_t count) {
  // With more than 128 values, grows while 8 values per bucket are too few: 1000 values go 4, 5,
  // 6, 7 and stop at 2^10 = 1024, giving 128 buckets of about 7.8.
  uint32_t bits = 4;
  while (count > 128 && (uint64_t{1} << (bits + 3)) < count) ++bits;
  return bits;
}

// A false hit costs a walk through a bucket: 512 bits per slice keep them
// below one window in 512, within 8 KiB to 1 MiB, so that the bitmap stays
// in the processor's caches.
uint32_t filter_bits(uint64_t count) {
  // 1000 values: bit_width 10, plus 9 gives 2^19 bits, 64 KiB; the clamp keeps 2^16 to 2^23 bits,
  // and no values gives 16.
  return std::clamp<uint32_t>(uint32_t(std::bit_width(count)) + 9, 16, 23);
}

void* allocate(uint64_t bytes) {
  // Where size_t is narrower than 64 bits, a size beyond it gives null rather than a cut-down
  // allocation.
  if (bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

}  // namespace

void slice_index::Free::operator()(void* p) const { std::free(p); }

int slice_index::build(int32_t first, int32_t count, const recovery_set& set,
                       const reporter& out) {
  if (allocate_for(size_t(std::max(count, 0)), out) != 0) return 1;
  for (size_t i = 0; i < count_; ++i) numbers_[i] = first + int32_t(i);
  fill(set);
  return 0;
}

int slice_index::build_full_slices(const recovery_set& set, const reporter& out) {
  const uint32_t slice_size = set.parameters.slice_size;
  size_t count = 0;
  for (const slice_entry& slice : set.slices.span()) count += slice.length == slice_size;
  if (allocate_for(count, out) != 0) return 1;
  size_t at = 0;
  for (size_t i = 0; i < set.slices.size(); ++i)
    if (set.slices[i].length == slice_size) numbers_[at++] = int32_t(i);
  fill(set);
  return 0;
}

int slice_index::allocate_for(size_t count, const reporter& out) {
  count_ = count;
  const uint32_t y = bucket_bits(count_);
  const uint64_t bucket_count = uint64_t{1} << y;
  // Three arrays of 4-byte entries: 1000 slices take (128 + 2000) * 4 = 8512 bytes.
  const uint64_t bytes = (bucket_count + 2 * uint64_t(count_)) * 4;
  block_.reset(static_cast<uint32_t*>(allocate(bytes)));
  if (!block_) {
    out.print("malloc, %d\n", static_cast<int>(bytes));
    return 1;
  }
  const uint32_t filter_bits_used = filter_bits(count_);
  const uint64_t filter_bytes = (uint64_t{1} << filter_bits_used) / 8;
  filter_owner_.reset(static_cast<uint64_t*>(allocate(filter_bytes)));
  if (!filter_owner_) {
    out.print("malloc, %d\n", static_cast<int>(filter_bytes));
    return 1;
  }
  uint32_t* buckets = block_.get();
  // numbers_ follows the buckets and values_ follows numbers_, each count_ entries long.
  numbers_ = reinterpret_cast<int32_t*>(buckets + bucket_count);
  values_ = buckets + bucket_count + count_;
  buckets_ = buckets;
  // The top Y bits of a CRC-32 select its bucket.
  bucket_shift_ = 32 - y;
  filter_.mask = uint32_t((uint64_t{1} << filter_bits_used) - 1);
  // fill only sets bits, so the bitmap must start clear.
  std::memset(filter_owner_.get(), 0, size_t(filter_bytes));
  return 0;
}

void slice_index::fill(const recovery_set& set) {
  // Sorted first, so that values_ comes out ascending, as the buckets and equal_range need.
  sort_by_crc32(numbers_, count_, set);
  uint64_t* filter = filter_owner_.get();
  for (size_t i = 0; i < count_; ++i) {
    values_[i] = set.slices[size_t(numbers_[i])].checksum.crc32;
    const uint32_t bit = values_[i] & filter_.mask;
    filter[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  // Set only here, so may_hold is usable once fill has run.
  filter_.bits = filter;
  // Bucket i starts at the first value of at least i * 2^(32 - Y).
  uint32_t* buckets = block_.get();
  const uint64_t bucket_count = uint64_t{1} << (32 - bucket_shift_);
  size_t position = 0;
  for (uint64_t i = 0; i < bucket_count; ++i) {
    while (position < count_ && (values_[position] >> bucket_shift_) < i) ++position;
    buckets[i] = uint32_t(position);
  }
}

std::pair<size_t, size_t> slice_index::equal_range(uint32_t crc) const {
  size_t begin = buckets_[crc >> bucket_shift_];
  while (begin < count_ && values_[begin] < crc) ++begin;
  size_t end = begin;
  while (end < count_ && values_[end] == crc) ++end;
  return {begin, end};
}
