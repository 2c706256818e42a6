/*
 * Turns the gathered input totals into a complete create_plan. plan_recovery_set sizes slices
 * through plan_slices, turns a /rr percentage into a block count, rounds the split size to whole
 * slices and settles the file block limit. distribute_recovery_files then picks the number and
 * size of recovery files for the distribution. The plan is printed before the limit checks (at
 * least two source blocks when there is recovery, at most 65536 blocks, split pieces), and the
 * replace range comes last. Fields are rewritten in place, so the limit step needs the final
 * recovery_count and split_size.
 */
#include "create/block_planning.h"

#include <cinttypes>

#include "common/console.h"
#include "create/create_plan.h"
#include "create/recovery_layout.h"
#include "create/slice_planning.h"
#include "create/split_files.h"
#include "format/replace_range.h"

namespace {

constexpr int32_t kMaxRecoveryBlocks = 0x7FFF;
constexpr int64_t kMaxTotalBlocks = 65536;
constexpr int32_t kDefaultRate = 10;

// recovery_count from the /rr percentage of the source blocks.
int32_t recovery_from_percent(int32_t percent, int32_t source_count) {
  // 64-bit product: 10% of 250 is 25; 1% of 50 rounds to 0 and is raised to 1.
  int64_t count = int64_t{percent} * source_count / 100;
  if (count == 0) count = 1;
  if (count > kMaxRecoveryBlocks) count = kMaxRecoveryBlocks;
  return static_cast<int32_t>(count);
}

// Variable sizes (1, 2, 4, ...): the fewest files that hold f blocks; small
// counts may use the triangular bound instead (f = 5 gives 2 files).
int32_t variable_file_count(int32_t f) {
  int32_t files = 0;
  // After n files the capacity is 2^n - 1: f = 5 passes 0, 1, 3, 7, giving 3 files.
  for (int64_t held = 0; held < f; held = held * 2 + 1) ++files;
  // For f = 9 the triangular walk stops at j = 3 (1+2+3 = 6, and 9 - 6 is not more than 3),
  // beating the 4 doubling files.
  if (f < 10) {
    int32_t j = 0, sum = 0;
    while (f - sum > j) {
      ++j;
      sum += j;
      if (sum >= f) break;
    }
    if (j < files) files = j;
  }
  return files;
}

// Power-of-two and decimal weights: files of growing size capped at the
// limit until they hold every block; the limit becomes the last size.
void weighted_files(create_plan& plan) {
  const int32_t limit = plan.file_block_limit;
  int64_t weight = 1, held = 0, size = 0;
  int32_t files = 0;
  while (held < plan.recovery_count) {
    // Each file takes the smaller of its weight and the limit; the last size taken, not the
    // original limit, is stored.
    size = weight < limit ? weight : limit;
    held += size;
    weight = next_block_weight(plan.options.distribution, files, weight, limit);
    ++files;
  }
  plan.recovery_file_count = files;
  plan.file_block_limit = static_cast<int32_t>(size);
}

}  // namespace

void distribute_recovery_files(create_plan& plan) {
  const int32_t f = plan.recovery_count;
  // Planning leaves a limit of at least 1; below that no file could be filled.
  if (plan.file_block_limit < 1) plan.file_block_limit = 1;
  switch (plan.options.distribution) {
    case slice_distribution::uniform:
      // A /rf request is capped at f so that no file is empty; otherwise files = ceil(f / limit):
      // f 25 and limit 10 give 3.
      if (plan.recovery_file_count >= 1) {
        if (plan.recovery_file_count > f) plan.recovery_file_count = f;
      } else {
        if (plan.file_block_limit > f) plan.file_block_limit = f;
        plan.recovery_file_count = (f + plan.file_block_limit - 1) / plan.file_block_limit;
      }
      break;
    case slice_distribution::variable: {
      const int32_t files = variable_file_count(f);
      if (plan.recovery_file_count < 1 || plan.recovery_file_count > files)
        plan.recovery_file_count = files;
      // 2^n - 1 for n files: 3 files give 7.
      plan.file_block_limit = (1 << plan.recovery_file_count) - 1;
      break;
    }
    default:
      weighted_files(plan);
  }
}

void print_plan(const create_plan& plan) {
  const slice_distribution distribution = plan.options.distribution;
  print("Input File count\t: %d\n", plan.file_count);
  print("Input File total size\t: %" PRId64 "\n", plan.total_size);
  print("Input File Slice size\t: %u\n", plan.slice_size);
  print("Input File Slice count\t: %d\n", plan.slice_count);
  print("Source Block count\t: %d\n", plan.source_count);
  print("Recovery Block count\t: %d\n", plan.recovery_count);
  // Tenths of a percent, rounded up: 1 recovery over 3 source blocks gives (1000 + 2) / 3 = 334,
  // printed 33.4%.
  const int64_t rate =
      plan.source_count > 0
          ? (int64_t{1000} * plan.recovery_count + plan.source_count - 1) / plan.source_count
          : 0;
  print("Redundancy rate\t\t: %d.%d%%\n", static_cast<int>(rate / 10), static_cast<int>(rate % 10));
  print("Recovery File count\t: %d\n", plan.recovery_file_count);
  print("Slice distribution\t: %d, ", static_cast<int>(distribution));
  switch (distribution) {
    case slice_distribution::uniform:
      print("uniform\n");
      break;
    case slice_distribution::variable:
      print("variable\n");
      break;
    case slice_distribution::power_of_two:
      print("power of two (until %d)\n", plan.file_block_limit);
      break;
    default:
      print("decimal weights (until %d)\n", plan.file_block_limit);
  }
  print("Packet Repetition limit\t: %d\n", plan.options.repetition_limit);
  if (plan.split_size != 0) print("Split size\t\t: %u\n", plan.split_size);
}

run_status plan_recovery_set(create_plan& plan) {
  // Empty input: no slices and no blocks.
  if (plan.total_size == 0) {
    plan.slice_size = 0;
    plan.source_count = 0;
    plan.recovery_count = 0;
  } else {
    int32_t rate = plan.source_rate;
    // The default rate applies only when none of slice size, source count or rate was given.
    if (plan.slice_size == 0 && plan.source_count == 0 && rate == 0) rate = kDefaultRate;
    if (plan_slices(plan, rate) != run_status::ok) return run_status::error;
    // Resolved after plan_slices because the percentage is of the final source count.
    if (plan.recovery_count < 0)
      plan.recovery_count = recovery_from_percent(-plan.recovery_count, plan.source_count);
    if (plan.split_size != 0) {
      // Raised to one slice, or rounded down to whole slices: slice 1000 with split 600 gives
      // 1000, with split 4500 gives 4000.
      plan.split_size = plan.split_size < plan.slice_size
                            ? plan.slice_size
                            : plan.split_size / plan.slice_size * plan.slice_size;
    }
  }

  // Zero takes every recovery block as the limit.
  if (plan.file_block_limit == 0) {
    plan.file_block_limit = plan.recovery_count;
  } else if (plan.file_block_limit < 0) {
    // A negative limit is used as its magnitude, capped by the slices one split piece holds: -10
    // with split 4000 and slice 1000 gives 4.
    plan.file_block_limit = -plan.file_block_limit;
    if (plan.split_size != 0 && plan.slice_size != 0 &&
        plan.split_size / plan.slice_size < static_cast<uint32_t>(plan.file_block_limit))
      plan.file_block_limit = static_cast<int32_t>(plan.split_size / plan.slice_size);
  }
  // Without recovery blocks there are no recovery files, whatever /rf asked.
  if (plan.recovery_count > 0) {
    distribute_recovery_files(plan);
  } else {
    plan.recovery_file_count = 0;
  }

  print_plan(plan);
  // Checked after printing, so the rejected plan is still shown.
  if (plan.source_count < 2 && plan.recovery_count > 0) {
    print("there is only one block\n");
    return run_status::error;
  }
  const int64_t total_blocks = int64_t{plan.source_count} + plan.recovery_count;
  if (total_blocks > kMaxTotalBlocks) {
    print("too many total blocks %d\n", static_cast<int>(total_blocks));
    return run_status::error;
  }
  if (check_split_pieces(plan) != run_status::ok) return run_status::error;
  // Computed from the final slice size, once every check has passed.
  plan.replace_range = static_cast<int32_t>(compute_replace_range(plan.slice_size));
  print("Replace range\t\t: %d\n", plan.replace_range);
  return run_status::ok;
}
