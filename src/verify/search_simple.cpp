// The simple slice search: the slice checksum at every position of the slice
// grid, then of the grid shifted by the difference between the file's size
// and the recorded one, as bytes inserted or deleted before them would
// shift the slices.
#include <algorithm>
#include <memory>
#include <new>

#include "format/bodies.h"
#include "set/recovery_set.h"
#include "verify/found_slice.h"
#include "verify/slice_order.h"
#include "verify/slice_search.h"

namespace {

constexpr size_t kPiece = 65536;

class simple_search {
 public:
  simple_search(int32_t file, std::u16string_view path, platform::File& searched,
                platform::File* work, int64_t size, recovery_set& set, const check_context& context)
      : file_(file),
        size_(size),
        slice_size_(set.parameters.slice_size),
        first_(set.files[size_t(file)].first_slice),
        set_(set),
        marks_{set, first_, searched, work, context},
        progress_(path, context) {}

  run_status run(uint32_t tail, int32_t leading, bool other_file);
  int count() const { return marks_.count; }

 private:
  const reporter& out() const { return marks_.context.out; }
  slice_entry& slice(int32_t number) const { return set_.slices[size_t(number)]; }
  bool found_now(int32_t number) const { return slice(number).state.found_now; }
  run_status test_grid(int64_t& p, int64_t end);
  run_status test_full(int64_t position);
  run_status test_tail(int32_t tail_slice, int64_t position);
  bool checksum_at(int64_t position, uint32_t length, slice_checksum& sum) const;

  const int32_t file_;
  const int64_t size_;
  const uint32_t slice_size_;
  const int32_t first_;
  recovery_set& set_;
  search_marks marks_;
  search_progress progress_;
  std::unique_ptr<int32_t[]> sorted_;   // the full slices looked for, by CRC-32
  size_t sorted_count_ = 0;
  int64_t match_end_ = 0;               // where the last match ended
};

run_status simple_search::run(uint32_t tail, int32_t leading, bool other_file) {
  if (size_ < int64_t(tail)) return run_status::ok;
  const int64_t s = set_.files[size_t(file_)].size;
  const int64_t slice = slice_size_;
  const int32_t n = int32_t(slice_count(uint64_t(s), slice_size_));
  if (leading >= n) return run_status::ok;
  const bool short_tail = tail < slice_size_;
  const int32_t full = short_tail ? n - 1 : n;
  const int32_t last = first_ + n - 1;
  match_end_ = leading * slice;

  // Slices verified in place are not looked for again: a second copy of one
  // would only count it twice.
  int64_t p = size_;
  if (full > 0) {
    sorted_count_ = size_t(std::max(full - leading, 0));
    sorted_.reset(new (std::nothrow) int32_t[sorted_count_]);
    if (!sorted_) {
      out().print("malloc, %d\n", static_cast<int>(sorted_count_ * sizeof(int32_t)));
      return run_status::error;
    }
    for (size_t i = 0; i < sorted_count_; ++i) sorted_[i] = first_ + leading + int32_t(i);
    sort_by_crc32(sorted_.get(), sorted_count_, set_);
    p = leading * slice;
    if (const run_status tested = test_grid(p, std::min(size_, s)); tested != run_status::ok)
      return tested;
  }
  if (short_tail && p + int64_t(tail) <= size_) {
    if (const run_status tested = test_tail(last, p); tested != run_status::ok) return tested;
  }

  // Bytes inserted or deleted before the slices that are still missing
  // shift them off the grid by the difference in size.
  if (marks_.count == n - leading || match_end_ == size_ || size_ == s) return run_status::ok;
  if (other_file && size_ <= s / 2) return run_status::ok;
  int64_t shift = size_ - s;
  if (size_ < s) {
    const int64_t rest = (s - size_) % slice;
    if (rest == 0) return run_status::ok;
    shift = slice - rest;
  }
  if (sorted_count_ > 0 && !found_now(first_ + full - 1)) {
    if (shift < match_end_) shift += (match_end_ - shift + slice - 1) / slice * slice;
    if (const run_status tested = test_grid(shift, size_); tested != run_status::ok) return tested;
  }
  if (short_tail && !found_now(last) && size_ - int64_t(tail) >= match_end_)
    return test_tail(last, size_ - int64_t(tail));
  return run_status::ok;
}

// Tests the positions from p on, a slice apart, while the slice ends by
// end; p is left where the grid stopped.
run_status simple_search::test_grid(int64_t& p, int64_t end) {
  const int64_t slice = slice_size_;
  for (; p + slice <= end; p += slice) {
    if (const run_status tested = test_full(p); tested != run_status::ok) return tested;
  }
  return run_status::ok;
}

// Marks every full slice with the checksum of the slice at position (all of
// them: identical slices are all found there).
run_status simple_search::test_full(int64_t position) {
  slice_checksum sum;
  if (!checksum_at(position, slice_size_, sum)) return run_status::error;
  const int32_t* sorted = sorted_.get();
  for (size_t i = first_with_crc32(sorted, sorted_count_, sum.crc32, set_);
       i < sorted_count_ && slice(sorted[i]).checksum.crc32 == sum.crc32; ++i) {
    const int32_t j = sorted[i];
    if (found_now(j) || !(slice(j).checksum == sum)) continue;
    if (mark_found(marks_, j, position, kFoundExact, nullptr) != run_status::ok)
      return run_status::error;
    match_end_ = position + slice_size_;
  }
  return progress_.report(position + slice_size_, size_);
}

run_status simple_search::test_tail(int32_t tail_slice, int64_t position) {
  const slice_entry& entry = slice(tail_slice);
  slice_checksum sum;
  if (!checksum_at(position, entry.length, sum)) return run_status::error;
  if (!(sum == entry.checksum)) return run_status::ok;
  if (mark_found(marks_, tail_slice, position, kFoundExact, nullptr) != run_status::ok)
    return run_status::error;
  match_end_ = position + entry.length;
  return run_status::ok;
}

bool simple_search::checksum_at(int64_t position, uint32_t length, slice_checksum& sum) const {
  if (slice_checksum_at(marks_.searched, position, length, sum) == 0) return true;
  out().print_system_error();
  out().print("file_read_data, %d\n", file_);
  return false;
}

}  // namespace

run_status search_simple(uint32_t tail, int32_t file, std::u16string_view path,
                         platform::File& searched, platform::File* work, int64_t size,
                         int32_t leading, bool other_file, recovery_set& set,
                         const check_context& context, int& found) {
  simple_search search(file, path, searched, work, size, set, context);
  const run_status status = search.run(tail, leading, other_file);
  found = search.count();
  return status;
}

int slice_checksum_at(platform::File& file, int64_t offset, uint32_t length,
                      slice_checksum& sum) {
  sum = slice_checksum();
  if (!file.seek(offset)) return 1;
  // On the stack: every thread has room for it, and no allocation can fail.
  uint8_t piece[kPiece];
  for (uint32_t left = length; left > 0;) {
    const size_t want = left < kPiece ? left : kPiece;
    size_t got = 0;
    if (!file.read(piece, want, got)) return 2;
    slice_checksum_update(sum, piece, got);
    if (got < want) break;
    left -= uint32_t(want);
  }
  return 0;
}
