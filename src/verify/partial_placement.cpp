#include "verify/partial_placement.h"

namespace {

constexpr int32_t kBothAdjacentInLine = 0x90;
constexpr int32_t kOneAdjacentInLine = 0x80;
constexpr int32_t kInLine = 0x70;
constexpr int32_t kHalvesBetween = 0x60;
constexpr int32_t kNextToOne = 0x50;
constexpr int32_t kFitsBetween = 0x40;
constexpr int32_t kRightBeside = 0x30;
constexpr int32_t kOnOneGrid = 0x20;
constexpr int32_t kLeastSure = 0x10;

struct placement_rules {
  int32_t index;
  int32_t count;
  uint32_t length;
  int32_t present;
  slice_anchor before, after;
  placement_limits limits;

  int64_t slice_size() const { return limits.slice_size; }
  bool before_adjacent() const { return before.index == index - 1; }
  bool after_adjacent() const { return after.index == index + 1; }
  // Where the grid of a found slice puts this one.
  int64_t on_grid_of(const slice_anchor& anchor) const {
    return anchor.found_at + (int64_t(index) - anchor.index) * slice_size();
  }
  // The weakest class takes only what no surer guess has claimed.
  bool least_sure_allowed() const {
    return limits.threshold <= kLeastSure && present < kLeastSure;
  }

  // Only bytes inside the searched file can be taken.
  slice_placement whole(int64_t from, int32_t damage) const {
    slice_placement out;
    if (from < 0 || from + length > limits.searched_size) return out;
    out.damage = damage;
    out.pieces[0] = {from, 0, length};
    out.piece_count = 1;
    return out;
  }

  // Found slices on both sides, the earlier one earlier in the file. No
  // class sends the caller to the one-sided rules.
  slice_placement between() const {
    const int64_t first = before.found_at, second = after.found_at;
    const int64_t size = slice_size();
    if (second - first == (int64_t(after.index) - before.index) * size) {
      const int adjacent = int(before_adjacent()) + int(after_adjacent());
      const int32_t damage =
          adjacent == 2 ? kBothAdjacentInLine : adjacent == 1 ? kOneAdjacentInLine : kInLine;
      return whole(on_grid_of(before), damage);
    }
    if (before_adjacent() && after_adjacent()) {
      // Bytes were inserted or lost inside this slice: its first half
      // follows the slice before, its second half leads to the slice after.
      if (limits.threshold > kHalvesBetween || present >= kHalvesBetween) return {};
      const uint32_t half = uint32_t(size / 2);
      const int64_t second_from = second - (length - half);
      if (first + size + half > limits.searched_size || second_from < 0) return {};
      slice_placement out;
      out.damage = kHalvesBetween;
      out.pieces[0] = {first + size, 0, half};
      out.pieces[1] = {second_from, half, length - half};
      out.piece_count = 2;
      return out;
    }
    if (before_adjacent()) return whole(first + size, kNextToOne);
    if (after_adjacent()) return whole(second - size, kNextToOne);
    if (after.index - index < index - before.index) {
      const int64_t from = on_grid_of(after);
      if (from >= first + size) return whole(from, kFitsBetween);
      if (from > first + size / 2) return whole(from, kLeastSure);
      return {};
    }
    const int64_t from = on_grid_of(before);
    if (from + size <= second) return whole(from, kFitsBetween);
    if (from + size / 2 <= second) return whole(from, kLeastSure);
    return {};
  }

  // Found slices on one side only, or no guess from both.
  slice_placement one_sided() const {
    const int64_t size = slice_size();
    const int64_t end = limits.searched_size;
    if (before.exists()) {
      const int64_t from = on_grid_of(before);
      if (from + length <= end) {
        if (!before_adjacent()) return whole(from, kOnOneGrid);
        const bool ends_file = index == count - 1 && from + length == end;
        return whole(from, ends_file ? kBothAdjacentInLine : kRightBeside);
      }
      // Cut off by the end of the file: what is left of it, when enough is.
      const int64_t inside = end - from;
      if (inside > 0 && (2 * inside >= length || (inside >= 2 && 2 * int64_t(length) <= size)) &&
          least_sure_allowed()) {
        slice_placement out;
        out.damage = kLeastSure;
        out.pieces[0] = {from, 0, uint32_t(inside)};
        out.piece_count = 1;
        return out;
      }
    }
    if (after.exists()) {
      const int64_t from = on_grid_of(after);
      if (from >= 0) {
        if (!after_adjacent()) return whole(from, kOnOneGrid);
        return whole(from, index == 0 && from == 0 ? kBothAdjacentInLine : kRightBeside);
      }
      // Cut off by the start of the file.
      if (-from <= size / 2 && -from < length && least_sure_allowed()) {
        slice_placement out;
        out.damage = kLeastSure;
        out.pieces[0] = {0, uint32_t(-from), uint32_t(length + from)};
        out.piece_count = 1;
        return out;
      }
    }
    return {};
  }
};

}  // namespace

slice_placement place_partial_slice(int32_t index, int32_t count, uint32_t length,
                                    int32_t present, slice_anchor before, slice_anchor after,
                                    const placement_limits& limits) {
  const placement_rules rules{index, count, length, present, before, after, limits};
  slice_placement out;
  if (before.exists() && after.exists() && before.found_at < after.found_at)
    out = rules.between();
  if (out.damage == 0) out = rules.one_sided();
  if (out.damage < limits.threshold || out.damage <= present) return {};
  return out;
}
