/*
 * Picks a slice size, and so the source block count, from the total input size, then counts slices
 * per input file. choose_slice_size finds a first size from a given size, a block count wish or a
 * rate, the latter two by binary_search over a SliceSearch. It grows that size while there are too
 * many blocks, and lets remainder_search look nearby for a shorter last block. plan_slices stores
 * the result and reads each input file's current size.
 */
#include "create/slice_planning.h"

#include "common/name_list.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "create/input_files.h"
#include "format/bodies.h"
#include "platform/platform.h"

namespace {

// Candidates the remainder search tries in each direction.
constexpr int kRemainderTries = 1024;

class SliceSearch {
 public:
  // Without a multiple, sizes step by 4; top_ is the largest step multiple within kMaxSliceSize
  // and bounds round_up.
  SliceSearch(int64_t total, uint32_t multiple)
      : total_(static_cast<uint64_t>(total)),
        step_(multiple != 0 ? multiple : 4),
        top_(kMaxSliceSize / step_ * step_) {}

  uint32_t step() const { return step_; }
  uint64_t total() const { return total_; }

  uint64_t count(uint64_t size) const { return (total_ + size - 1) / size; }
  // Source blocks per 1000 bytes of slice size, rounded.
  uint64_t rate(uint64_t size) const { return (size / 2 + 1000 * count(size)) / size; }
  uint64_t remainder(uint64_t size) const { return total_ % size; }

  uint32_t round_up(uint64_t size) const {
    const uint64_t up = (size + step_ - 1) / step_ * step_;
    return static_cast<uint32_t>(up < top_ ? up : top_);
  }
  uint32_t round_down(uint64_t size) const { return static_cast<uint32_t>(size / step_ * step_); }

  // The largest size considered: half the total, at least one step.
  uint32_t largest() const {
    const uint64_t half = total_ / 2 < kMaxSliceSize ? total_ / 2 : kMaxSliceSize;
    const uint32_t size = round_down(half);
    return size < step_ ? step_ : size;
  }

  // Where the search starts for about `blocks` source blocks.
  uint32_t start(uint64_t blocks) const {
    const uint64_t size = (total_ + blocks - 1) / blocks;
    return round_up(size < kMaxSliceSize ? size : kMaxSliceSize);
  }

 private:
  uint64_t total_;
  uint32_t step_;
  uint32_t top_;
};

// The boundary between sizes that give too many blocks and sizes that do
// not. Sizes are 32-bit unsigned as the search has always worked on them:
// a start above the upper bound makes lo pass hi for a moment, and the
// wrapped difference keeps the loop going until the bounds are in order.
struct Bounds {
  uint32_t lo = 0, hi = 0;
  uint64_t lo_count = 0, hi_count = 0;  // 0 = not counted
};

template <typename TooSmall>
Bounds binary_search(const SliceSearch& s, uint32_t m, TooSmall too_small) {
  const uint32_t d = s.step();
  Bounds b;
  b.lo = d;
  b.hi = s.largest();
  // Each probe raises lo or lowers hi to the probed size until they are at most one step apart.
  while (static_cast<uint32_t>(b.hi - b.lo) > d) {
    if (m < d) m = d;
    const uint64_t r = s.count(m);
    // too_small means this size gives too many blocks (or too high a rate), so the answer lies
    // above it.
    if (too_small(m, r)) {
      b.lo = m;
      b.lo_count = r;
      m = s.round_up((uint64_t{m} + b.hi) / 2);
      // The next probe stays strictly between the bounds, so every pass narrows them.
      if (m >= b.hi) m = b.hi - d;
    } else {
      b.hi = m;
      b.hi_count = r;
      m = s.round_down((uint64_t{m} + b.lo) / 2);
      if (m <= b.lo) m = b.lo + d;
    }
  }
  if (b.lo_count == 0) b.lo_count = s.count(b.lo);
  if (b.hi_count == 0) b.hi_count = s.count(b.hi);
  return b;
}

uint64_t integer_sqrt(uint64_t value) {
  uint64_t root = 0;
  // Keeps each bit from 2^31 down whose square still fits; the root stays below 2^32, so next *
  // next cannot overflow.
  for (uint64_t bit = uint64_t{1} << 31; bit != 0; bit >>= 1) {
    const uint64_t next = root | bit;
    if (next * next <= value) root = next;
  }
  return root;
}

SliceChoice by_count(const SliceSearch& s, int32_t wish) {
  const uint64_t b = static_cast<uint64_t>(wish);
  const Bounds bounds =
      binary_search(s, s.start(b), [&](uint32_t, uint64_t count) { return count > b; });
  // For example, total 1000, step 4, wish 10: 100 (10 blocks) sets hi, then 52, 76, 88 and 96 give
  // more and raise lo until the bounds are 4 apart. Hi's exact 10 wins; otherwise lo is taken.
  if (bounds.hi_count == b) return {bounds.hi, static_cast<int64_t>(bounds.hi_count)};
  return {bounds.lo, static_cast<int64_t>(bounds.lo_count)};
}

SliceChoice by_rate(const SliceSearch& s, int32_t rate) {
  const uint64_t c = static_cast<uint64_t>(rate);
  // c * total / 10 without passing 64 bits, saturated past sizes any disk holds.
  const uint64_t tenths = s.total() / 10, rest = s.total() % 10;
  const uint64_t scaled =
      c != 0 && tenths > (UINT64_MAX - 200) / c ? UINT64_MAX : c * tenths + c * rest / 10;
  uint64_t root = integer_sqrt(scaled);
  if (root < 1) root = 1;
  // Starts near sqrt(rate * total / 1000) blocks: rate 10 and total 10,000,000 give root 3162 and
  // 316 blocks.
  uint64_t blocks = (root + 5) / 10;
  if (blocks < 2) blocks = 2;
  if (blocks > kMaxSourceBlocks) blocks = kMaxSourceBlocks;
  const Bounds b =
      binary_search(s, s.start(blocks), [&](uint32_t size, uint64_t) { return s.rate(size) > c; });
  // An exact rate at hi, then at lo, wins; otherwise the smaller remainder, lo on a tie.
  if (s.rate(b.hi) == c) return {b.hi, static_cast<int64_t>(b.hi_count)};
  if (s.rate(b.lo) == c) return {b.lo, static_cast<int64_t>(b.lo_count)};
  if (s.remainder(b.hi) < s.remainder(b.lo)) return {b.hi, static_cast<int64_t>(b.hi_count)};
  return {b.lo, static_cast<int64_t>(b.lo_count)};
}

// Looks around the first choice for a slice size that leaves a smaller
// remainder (a shorter last source block); a remainder of 0 ends it at once.
// up_stop and down_stop(size, count) end a direction before that candidate.
template <typename UpStop, typename DownStop>
SliceChoice remainder_search(const SliceSearch& s, SliceChoice first, UpStop up_stop,
                             DownStop down_stop) {
  SliceChoice best = first;
  uint64_t best_remainder = s.remainder(first.size);
  auto consider = [&](uint64_t size, uint64_t count) {
    const uint64_t remainder = s.remainder(size);
    // Only a strictly smaller remainder replaces the best, so on ties the earlier candidate stays,
    // upward ones first.
    if (remainder >= best_remainder) return;
    best = {static_cast<uint32_t>(size), static_cast<int64_t>(count)};
    best_remainder = remainder;
  };
  const uint64_t d = s.step();
  uint64_t size = first.size + d;
  for (int i = 0; i < kRemainderTries && best_remainder != 0 && size <= kMaxSliceSize;
       ++i, size += d) {
    const uint64_t count = s.count(size);
    if (up_stop(size, count)) break;
    consider(size, count);
    if (count <= 2) break;
  }
  // Downward candidates never go below one step.
  for (uint64_t i = 1; i <= kRemainderTries && best_remainder != 0 && first.size >= (i + 1) * d;
       ++i) {
    size = first.size - i * d;
    const uint64_t count = s.count(size);
    if (down_stop(size, count)) break;
    consider(size, count);
  }
  return best;
}

}  // namespace

SliceChoice choose_slice_size(int64_t total, uint32_t multiple, uint32_t given_size,
                              int32_t count_wish, int32_t rate) {
  const SliceSearch s(total, multiple);
  SliceChoice choice;
  if (given_size != 0) {
    // A given size is capped at largest() and rounded up to the step, so 1001 with step 4 becomes
    // 1004 when the total allows.
    choice.size = s.round_up(given_size < s.largest() ? given_size : s.largest());
    choice.count = static_cast<int64_t>(s.count(choice.size));
  } else if (count_wish > 0) {
    choice = by_count(s, count_wish);
  } else {
    choice = by_rate(s, rate);
  }

  // Too many blocks: grow the slice by the multiple, or by the first size.
  const uint32_t growth = multiple != 0 ? multiple : choice.size;
  while (choice.count > kMaxSourceBlocks && uint64_t{choice.size} + growth <= kMaxSliceSize) {
    choice.size += growth;
    choice.count = static_cast<int64_t>(s.count(choice.size));
  }

  const auto too_many = [](uint64_t count) { return count > uint64_t(kMaxSourceBlocks); };
  if (given_size != 0) {
    // A given size without a multiple is kept as rounded; with one, candidates stay within half to
    // one and a half times it.
    if (multiple == 0) return choice;
    const uint64_t first = choice.size;
    return remainder_search(
        s, choice, [&](uint64_t size, uint64_t) { return 2 * size > 3 * first; },
        [&](uint64_t size, uint64_t count) { return too_many(count) || 2 * size < first; });
  }
  if (count_wish > 0) {
    // For example, wish 320 gives tolerance 20, so each direction stops at the first size outside
    // 300 to 340 blocks; larger sizes give fewer blocks.
    const int64_t tolerance = count_wish / 16;
    const int64_t fewest = count_wish - tolerance, most = count_wish + tolerance;
    return remainder_search(
        s, choice, [&](uint64_t, uint64_t count) { return int64_t(count) < fewest; },
        [&](uint64_t, uint64_t count) { return too_many(count) || int64_t(count) > most; });
  }
  // By rate, candidates stay within 1 of the target rate.
  return remainder_search(
      s, choice, [&](uint64_t size, uint64_t) { return int64_t(s.rate(size)) < rate - 1; },
      [&](uint64_t size, uint64_t count) {
        return too_many(count) || int64_t(s.rate(size)) > rate + 1;
      });
}

run_status plan_slices(create_plan& plan, int32_t rate) {
  const SliceChoice choice = choose_slice_size(plan.total_size, plan.slice_multiple,
                                               plan.slice_size, plan.source_count, rate);
  plan.slice_size = choice.size;
  plan.source_count = static_cast<int32_t>(choice.count);

  int64_t slices = 0, full = 0, most = 1;
  const NameList& names = plan.names;
  for (int offset = 0; offset < names.length; offset = next_name(names, offset)) {
    const std::u16string_view name = name_at(names, offset);
    platform::FileInfo info;
    if (input_file_info(plan, name, info) != run_status::ok) return run_status::error;
    if (info.is_directory) continue;
    const int64_t size = info.size;
    // For example, sizes 250 and 100 at slice 100 give 3 + 1 = 4 slices, 2 + 1 = 3 full slices and
    // most 3.
    const int64_t of_file = (size + plan.slice_size - 1) / plan.slice_size;
    slices += of_file;
    full += size / plan.slice_size;
    if (of_file > most) most = of_file;
  }
  plan.slice_count = static_cast<int32_t>(slices);
  plan.full_slice_count = static_cast<int32_t>(full);
  // most starts at 1, so the limit becomes -1 or lower.
  if (plan.file_block_limit < 0) plan.file_block_limit = static_cast<int32_t>(-most);
  return run_status::ok;
}
