// The fast slice search. The buffer holds three blocks of at least a slice
// each; the window lies at offset o of the first block and reaches into the
// second, and the reading thread fills the third with the next piece of the
// file. At every offset the rolled register is tested against the index; the
// slice expected after the previous match is also tried with a burst repair
// exactly one slice after it, and a match on the slice grid moves the window
// on by the whole slice.
//
// The same search looks through other files for the slices of any input
// file (search_all_slices): the index then holds every full slice of the
// set, a slice's successor is expected only within its own file, tails are
// left to the short-slice search, and a failure ends the search with what
// it found so far.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "checksum/burst.h"
#include "checksum/window.h"
#include "common/file_access.h"
#include "format/bodies.h"
#include "format/bytes.h"
#include "set/recovery_set.h"
#include "verify/found_slice.h"
#include "verify/search_additional_files.h"
#include "verify/search_reader.h"
#include "verify/slice_index.h"
#include "verify/slice_search.h"

namespace {

constexpr int32_t kNone = -1;
constexpr int32_t kAnyFile = -1;
// Small slices are read in blocks of this size: a hand-over between the
// threads per slice of a few KiB would cost more than the search itself.
constexpr size_t kMinBlock = 256 * 1024;

struct match {
  int32_t slice = kNone;
  int kind = 0;
  // A burst repaired in the buffer, put back once the slice is marked.
  size_t burst_at = 0;
  uint8_t pattern[8] = {};
};

class fast_search {
 public:
  // file is kAnyFile for the search of another file for the slices of any
  // input file, with the index of all full slices and repair's work files.
  fast_search(uint8_t* buffer, uint32_t tail, int32_t file, std::u16string_view path,
              platform::File& searched, platform::File* work, int64_t size, recovery_set& set,
              const check_context& context, const slice_index* all_slices = nullptr,
              work_files* owners = nullptr)
      : own_buffer_(set.parameters.slice_size < kMinBlock
                        ? new (std::nothrow) uint8_t[3 * kMinBlock]
                        : nullptr),
        buffer_(own_buffer_ ? own_buffer_.get() : buffer),
        block_(own_buffer_ ? kMinBlock : set.parameters.slice_size),
        slice_size_(set.parameters.slice_size),
        tail_(tail),
        file_(file),
        size_(size),
        any_(file == kAnyFile),
        first_(any_ ? 0 : set.files[size_t(file)].first_slice),
        last_(any_ ? kNone : last_slice_of(set, file)),
        set_(set),
        marks_{set, first_, searched, work, context, 0, owners},
        progress_(path, context),
        index_(all_slices != nullptr ? all_slices : &own_index_),
        reader_(searched, buffer_ + 2 * block_) {}

  // In the search for any input file's slices an error is not reported:
  // the search ends with what it found.
  run_status run(int32_t leading);
  run_status run_any();
  int count() const { return marks_.count; }

 private:
  const reporter& out() const { return marks_.context.out; }
  bool short_tail() const { return tail_ < slice_size_; }
  slice_entry& slice(int32_t number) const { return set_.slices[size_t(number)]; }
  static int32_t last_slice_of(const recovery_set& set, int32_t file) {
    return set.files[size_t(file)].first_slice + int32_t(file_slices(set, file).size()) - 1;
  }
  // The last slice of the input file that slice j belongs to.
  int32_t last_of(int32_t j) const { return any_ ? last_slice_of(set_, slice(j).file) : last_; }
  bool starts_its_file(int32_t j) const { return set_.files[size_t(slice(j).file)].first_slice == j; }
  bool same_file(int32_t i, int32_t j) const { return !any_ || slice(i).file == slice(j).file; }

  run_status search_windows(int32_t leading);
  size_t scan(size_t o, size_t stop, uint32_t& reg) const;
  match try_expected(size_t o, uint32_t reg);
  match try_index(size_t o, uint32_t reg) const;
  run_status take(const match& m, size_t o, size_t& jump);
  run_status advance(bool& finished);
  run_status receive_piece();
  void request_piece();
  run_status finish_tail();
  run_status try_tail_at_end(int64_t& tried);
  run_status read_failed() const;

  // Without it (when it cannot be had) the caller's three slices serve.
  std::unique_ptr<uint8_t[]> own_buffer_;
  uint8_t* const buffer_;
  const size_t block_;
  const uint32_t slice_size_;
  const uint32_t tail_;
  const int32_t file_;
  const int64_t size_;
  const bool any_;
  const int32_t first_;
  const int32_t last_;
  recovery_set& set_;
  search_marks marks_;
  search_progress progress_;
  slice_index own_index_;
  const slice_index* index_;
  window_table table_;
  search_reader reader_;

  int64_t position_ = 0;       // file position of the buffer's first byte
  int64_t next_read_ = 0;      // the file is read up to here (or asked for)
  size_t pending_ = 0;         // length of the piece asked for, 0 when none
  bool end_pass_ = false;      // the window passes over the zeros after the end
  int32_t expected_ = kNone;   // e
  bool have_match_ = false;
  int32_t previous_ = kNone;   // the previous match, with its position
  int64_t previous_at_ = 0;
  int32_t furthest_ = kNone;   // the furthest slice matched, with its position
  int64_t furthest_at_ = 0;
};

run_status fast_search::run(int32_t leading) {
  const int32_t n = last_ - first_ + 1;
  if (leading >= n) return run_status::ok;
  int32_t full = short_tail() ? n - 1 : n;
  if (size_ < int64_t(slice_size_)) full = 0;
  if (full == 0 && short_tail()) {
    int64_t tried;
    return try_tail_at_end(tried);
  }
  // Slices verified in place are not looked for again: a second copy of one
  // would only count it twice.
  if (own_index_.build(first_ + leading, std::max(full - leading, 0), set_, out()) != 0)
    return run_status::error;
  window_table_init(table_, slice_size_);
  if (!reader_.start()) {
    out().print_system_error();
    out().print("error, sub-thread\n");
    return run_status::error;
  }
  const run_status searched = search_windows(leading);
  reader_.stop();
  if (searched != run_status::ok) return searched;
  if (short_tail() && !slice(last_).state.found_now) return finish_tail();
  return run_status::ok;
}

run_status fast_search::run_any() {
  window_table_init(table_, slice_size_);
  if (!reader_.start()) return run_status::ok;
  const run_status searched = search_windows(0);
  reader_.stop();
  return searched == run_status::cancelled ? searched : run_status::ok;
}

run_status fast_search::search_windows(int32_t leading) {
  const size_t s = slice_size_, b = block_;
  position_ = int64_t(leading) * int64_t(s);
  expected_ = any_ ? kNone : first_ + leading;
  // The slices verified in place count as matches; without them a match
  // just before the start lets the first slice be expected at its place.
  previous_ = expected_ - 1;
  previous_at_ = position_ - int64_t(s);
  if (leading > 0) {
    have_match_ = true;
    furthest_ = previous_;
    furthest_at_ = previous_at_;
  }

  const size_t head = size_t(std::clamp<int64_t>(size_ - position_, 0, int64_t(2 * b)));
  if (file_read_data(marks_.searched, position_, buffer_, head, out()) != 0) return read_failed();
  std::memset(buffer_ + head, 0, 2 * b - head);
  next_read_ = position_ + int64_t(head);
  request_piece();

  size_t o = 0;
  uint32_t reg = slice_crc32(buffer_, s);
  for (;;) {
    // Roll to the next offset worth a closer look: one where the expected
    // slice gets its burst repair, or whose register may be a slice's.
    size_t stop = b;
    if (expected_ != kNone) {
      const int64_t burst = previous_at_ + int64_t(s) - position_;
      if (burst >= int64_t(o) && burst < int64_t(b)) stop = size_t(burst);
    }
    o = scan(o, stop, reg);
    size_t jump = 0;
    if (o < b) {
      match m = try_expected(o, reg);
      if (m.slice == kNone) m = try_index(o, reg);
      if (m.slice != kNone && take(m, o, jump) != run_status::ok) return run_status::error;
      if (jump == 0) {
        reg = window_roll(table_, reg, buffer_[o], buffer_[o + s]);
        ++o;
        continue;
      }
      o += jump;
    }
    if (o >= b) {
      o -= b;
      bool finished = false;
      if (const run_status moved = advance(finished); moved != run_status::ok || finished)
        return moved;
    }
    if (jump > 0) reg = slice_crc32(buffer_ + o, s);
  }
}

// Marks the slice matched at offset o and makes it the previous match. jump
// receives how far the window moves on: the slice's length for a match on
// the grid of the previous one, else 0 (one byte). An error after a message.
run_status fast_search::take(const match& m, size_t o, size_t& jump) {
  const int64_t q = position_ + int64_t(o);
  const int64_t s = slice_size_;
  const slice_entry& found = slice(m.slice);
  if (mark_found(marks_, m.slice, q, m.kind, buffer_ + o) != run_status::ok)
    return run_status::error;
  if (m.kind == kFoundBurstRepaired) burst_apply(buffer_ + o, found.length, m.burst_at, m.pattern);
  // On the grid of the previous match, a slice found by the index is as
  // good as expected there; in another file, so is the first of a file.
  const bool on_grid = m.kind != kFoundByIndex || (any_ && starts_its_file(m.slice)) ||
                       (have_match_ && same_file(previous_, m.slice) &&
                        q == previous_at_ + int64_t(m.slice - previous_) * s);
  jump = on_grid ? found.length : 0;
  have_match_ = true;
  previous_ = m.slice;
  previous_at_ = q;
  expected_ = m.slice == last_of(m.slice) ? kNone : m.slice + 1;
  if (furthest_ == kNone || m.slice > furthest_) {
    furthest_ = m.slice;
    furthest_at_ = q;
  }
  return run_status::ok;
}

// Four bytes as a little-endian word, in one load.
uint32_t load_le32(const uint8_t* bytes) {
  if constexpr (std::endian::native != std::endian::little) return get_le32(bytes);
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The inner loop: two table look-ups per byte for the roll, one for the
// index's bitmap. The register goes four bytes at a time, and the three
// between are rolled from it beside the next step, so that no byte waits
// for the one before it; the group in which a register may be a slice's is
// gone over again byte by byte.
size_t fast_search::scan(size_t o, size_t stop, uint32_t& reg) const {
  // A file shorter than a slice holds no window of the index; only its
  // first slice may be expected there, with zeros after the end.
  if (size_ < int64_t(slice_size_)) return o;
  const crc_filter filter = index_->filter();
  const window_table& table = table_;
  const uint8_t* const out = buffer_;
  const uint8_t* const in = buffer_ + slice_size_;
  uint32_t r = reg;
  for (; o + 4 <= stop; o += 4) {
    const uint32_t entering = load_le32(in + o), leaving = load_le32(out + o);
    const uint32_t r1 = window_roll(table, r, uint8_t(leaving), uint8_t(entering));
    const uint32_t r2 = window_roll(table, r1, uint8_t(leaving >> 8), uint8_t(entering >> 8));
    const uint32_t r3 = window_roll(table, r2, uint8_t(leaving >> 16), uint8_t(entering >> 16));
    // One test of the four bits instead of four branches.
    if (int(filter.may_hold(r)) | int(filter.may_hold(r1)) | int(filter.may_hold(r2)) |
        int(filter.may_hold(r3)))
      break;
    r = window_roll4(table, r, entering, leaving);
  }
  for (; o < stop && !filter.may_hold(r); ++o) r = window_roll(table, r, out[o], in[o]);
  reg = r;
  return o;
}

// The slice expected after the previous match, tried from one slice after
// it until two slices after it; its burst repair only exactly one slice after.
match fast_search::try_expected(size_t o, uint32_t reg) {
  match m;
  if (expected_ == kNone) return m;
  const int64_t q = position_ + int64_t(o);
  const int64_t s = slice_size_;
  if (q < previous_at_ + s) return m;
  if (q > previous_at_ + 2 * s + 1) {
    expected_ = kNone;
    return m;
  }
  const int32_t e = expected_;
  const slice_entry& entry = slice(e);
  bool last_try = q > previous_at_ + 2 * s;
  int result = -1;
  if (entry.length == slice_size_) {
    if (reg == entry.checksum.crc32) {
      uint32_t lo, hi;
      crc64_compute(lo, hi, buffer_ + o, slice_size_);
      if (lo == entry.checksum.crc64_lo && hi == entry.checksum.crc64_hi) {
        m.slice = e;
        m.kind = kFoundInPlace;
        return m;
      }
    } else if (q == previous_at_ + s) {
      result = slice_burst_repair_rolled(buffer_ + o, slice_size_, reg, m.burst_at, m.pattern,
                                         entry.checksum);
    }
  } else if (q == previous_at_ + s) {
    last_try = true;
    result = slice_burst_repair(buffer_ + o, entry.length, m.burst_at, m.pattern, entry.checksum);
  }
  if (result >= 0) {
    m.slice = e;
    m.kind = result;
  } else if (last_try) {
    expected_ = kNone;
  }
  return m;
}

// The first indexed slice not yet found in this search whose checksum the
// window has.
match fast_search::try_index(size_t o, uint32_t reg) const {
  match m;
  if (!index_->may_hold(reg)) return m;
  const auto [begin, end] = index_->equal_range(reg);
  bool computed = false;
  uint32_t lo = 0, hi = 0;
  for (size_t i = begin; i < end; ++i) {
    const int32_t j = index_->number(i);
    const slice_entry& entry = slice(j);
    if (entry.state.found_now) continue;
    if (!computed) {
      crc64_compute(lo, hi, buffer_ + o, slice_size_);
      computed = true;
    }
    if (lo == entry.checksum.crc64_lo && hi == entry.checksum.crc64_hi) {
      m.slice = j;
      m.kind = kFoundByIndex;
      return m;
    }
  }
  return m;
}

// The window has left the first block: the second becomes the first and
// the next piece the second. finished is set after the window's pass over
// the end of the file; an error after a failed read.
run_status fast_search::advance(bool& finished) {
  const size_t b = block_;
  std::memmove(buffer_, buffer_ + b, b);
  position_ += int64_t(b);
  if (pending_ > 0) {
    if (const run_status received = receive_piece(); received != run_status::ok) return received;
    request_piece();
  } else if (!end_pass_) {
    // Once more over the end of the file, so that windows reaching past
    // it are tried with zero bytes there.
    std::memset(buffer_ + b, 0, b);
    end_pass_ = true;
  } else {
    finished = true;
    return run_status::ok;
  }
  return progress_.report(position_, size_);
}

run_status fast_search::receive_piece() {
  const run_status waited = reader_.wait([this] { return progress_.report(position_, size_); });
  if (waited != run_status::ok) return waited;
  if (!reader_.read()) {
    if (any_) return run_status::error;
    if (reader_.error() != 0) {
      platform::set_last_error(reader_.error());
      out().print_system_error();
    }
    out().print("thread_read, %d\n", file_);
    return run_status::error;
  }
  const size_t b = block_;
  std::memcpy(buffer_ + b, buffer_ + 2 * b, pending_);
  std::memset(buffer_ + b + pending_, 0, b - pending_);
  pending_ = 0;
  return run_status::ok;
}

// Asks the reading thread for the next piece while the file has more.
void fast_search::request_piece() {
  if (next_read_ >= size_) return;
  pending_ = size_t(std::min<int64_t>(size_ - next_read_, int64_t(block_)));
  reader_.request(next_read_, pending_);
  next_read_ += int64_t(pending_);
}

// A short tail not found by the window: at the end of the file, or where the
// furthest match puts it.
run_status fast_search::finish_tail() {
  const int64_t end = std::min<int64_t>(tail_, size_);
  int64_t tried = -1;
  const int64_t furthest_end = furthest_ == kNone ? 0 : furthest_at_ + int64_t(slice_size_);
  if (furthest_end <= size_ - end || size_ == set_.files[size_t(file_)].size) {
    const run_status at_end = try_tail_at_end(tried);
    if (at_end != run_status::ok || slice(last_).state.found_now) return at_end;
  }
  if (furthest_ == kNone) return run_status::ok;
  const int64_t predicted = furthest_at_ + int64_t(last_ - furthest_) * int64_t(slice_size_);
  if (predicted == tried || predicted < 0 || predicted + int64_t(tail_) > size_)
    return run_status::ok;
  if (file_read_data(marks_.searched, predicted, buffer_, tail_, out()) != 0)
    return read_failed();
  size_t at;
  uint8_t pattern[8];
  const int kind = slice_burst_repair(buffer_, tail_, at, pattern, slice(last_).checksum);
  if (kind < 0) return run_status::ok;
  return mark_found(marks_, last_, predicted, kind, buffer_);
}

// The last min(t, z) bytes of the file with 8 zero bytes after them, tried
// as the tail at offsets 0 to 8: the zeros let the burst repair restore a
// tail whose last bytes were cut off. An error after a message; tried
// receives the position of offset 0.
run_status fast_search::try_tail_at_end(int64_t& tried) {
  const size_t kept = size_t(std::min<int64_t>(tail_, size_));
  tried = size_ - int64_t(kept);
  if (file_read_data(marks_.searched, tried, buffer_, kept, out()) != 0) return read_failed();
  std::memset(buffer_ + kept, 0, tail_ + 8 - kept);
  for (size_t offset = 0; offset <= 8; ++offset) {
    size_t at;
    uint8_t pattern[8];
    const int kind = slice_burst_repair(buffer_ + offset, tail_, at, pattern, slice(last_).checksum);
    if (kind < 0) continue;
    return mark_found(marks_, last_, tried + int64_t(offset), kind, buffer_ + offset);
  }
  return run_status::ok;
}

run_status fast_search::read_failed() const {
  if (!any_) out().print("file_read_data, %d\n", file_);
  return run_status::error;
}

}  // namespace

run_status search_fast(uint8_t* buffer, uint32_t tail, int32_t file, std::u16string_view path,
                       platform::File& searched, platform::File* work, int64_t size,
                       int32_t leading, recovery_set& set, const check_context& context,
                       int& found) {
  fast_search search(buffer, tail, file, path, searched, work, size, set, context);
  const run_status status = search.run(leading);
  found = search.count();
  return status;
}

run_status search_all_slices(uint8_t* buffer, const slice_index& index, std::u16string_view path,
                             platform::File& searched, int64_t size, work_files* owners,
                             recovery_set& set, const check_context& context, int& found) {
  fast_search search(buffer, set.parameters.slice_size, kAnyFile, path, searched, nullptr, size,
                     set, context, &index, owners);
  const run_status status = search.run_any();
  found = search.count();
  return status;
}
