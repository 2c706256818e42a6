// The index of the fast slice search: which full slices a window whose slice
// CRC-32 is known may be. The slice numbers are sorted by CRC-32 with the
// values beside them, and a bucket table over the top bits of the CRC-32
// points into them, all in one allocation; a bitmap over the low bits lets
// the search pass over almost every window with one look-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/reporter.h"

struct recovery_set;

// A bitmap over the low bits of the indexed CRC-32 values. Low bits take a
// mask where top bits would take a shift by a variable count, which costs
// more in the inner loop.
struct crc_filter {
  const uint64_t* bits = nullptr;
  uint32_t mask = 0;
  // False when no indexed slice has this CRC-32; true says only perhaps.
  bool may_hold(uint32_t crc) const {
    const uint32_t bit = crc & mask;
    return (bits[bit >> 6] >> (bit & 63)) & 1;
  }
};

class slice_index {
 public:
  // Indexes the count slices from slice number first on. 0, or 1 after
  // "malloc, %d" to out.
  int build(int32_t first, int32_t count, const recovery_set& set, const reporter& out);
  // Indexes every full slice of the set (the search of other files for
  // the slices of any input file). 0, or 1 after "malloc, %d" to out.
  int build_full_slices(const recovery_set& set, const reporter& out);

  const crc_filter& filter() const { return filter_; }
  bool may_hold(uint32_t crc) const { return filter_.may_hold(crc); }
  // The positions [first, second) of the slices whose CRC-32 is crc.
  std::pair<size_t, size_t> equal_range(uint32_t crc) const;
  int32_t number(size_t position) const { return numbers_[position]; }

 private:
  // Room for count slices; 0, or 1 after "malloc, %d".
  int allocate_for(size_t count, const reporter& out);
  // Sorts the numbers placed and builds the values, bitmap and buckets.
  void fill(const recovery_set& set);

  struct Free {
    void operator()(void* p) const;
  };
  std::unique_ptr<uint32_t, Free> block_;
  std::unique_ptr<uint64_t, Free> filter_owner_;
  const uint32_t* buckets_ = nullptr;   // 2^Y entries
  int32_t* numbers_ = nullptr;          // count entries, by CRC-32
  uint32_t* values_ = nullptr;          // their CRC-32 values
  crc_filter filter_;
  size_t count_ = 0;
  uint32_t bucket_shift_ = 0;           // 32 - Y
};
