#include "repair/repair_recovery_set.h"

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/exit_codes.h"
#include "common/test_hook.h"
#include "format/bodies.h"
#include "repair/clear_leftovers.h"
#include "repair/correct_source_blocks.h"
#include "repair/delete_work_files.h"
#include "repair/par_handles.h"
#include "repair/recovery_scratch.h"
#include "repair/restore_slices.h"
#include "repair/restore_source_blocks.h"
#include "repair/simple_repair.h"
#include "repair/verify_repaired_files.h"
#include "repair/work_file.h"
#include "set/set_lock.h"
#include "verify/damage_summary.h"
#include "verify/examine_recovery_set.h"

namespace {

constexpr int kGoOn = -1;


struct repair_run {
  examination& verified;
  par_handles& handles;
  bool use_damaged;          // option /ld
  bool correct = true;       // with /ld: the decoder for damaged data may run
  uint32_t rebuild = 0;      // files still to rebuild after simple_repair
};

// With enough intact blocks, /ld decodes from complete data only.
void drop_damaged_data(recovery_set& set) {
  for (block_entry& block : set.blocks.span())
    if (block.state.damaged()) block.state = {};
  for (recovery_entry& block : set.recovery.span())
    if (block.state.damage != 0) block.state = {};
}

// The verdict, and whether repair goes on. kGoOn, or the exit code.
int decide(repair_run& run) {
  const verdict result = decide_verdict(run.verified.counts, run.use_damaged);
  print_verdict(result);
  switch (result.kind) {
    case verdict_kind::complete:
      return kExitSuccess;
    case verdict_kind::ready:
      if (run.use_damaged) drop_damaged_data(run.verified.set);
      break;
    case verdict_kind::need_more:
      run.correct = false;
      // Files complete in content, or with all their slices, mend anyway.
      if (!result.partially) return kExitTooFewBlocks;
      break;
    case verdict_kind::chance:
      break;
  }
  console_flush();
  return kGoOn;
}

// The decoders read and write every slice at its place in its own file.
void place_slices_in_own_files(recovery_set& set) {
  const uint32_t slice_size = set.parameters.slice_size;
  for (const file_entry& file : set.files.span()) {
    if (file.size <= 0) continue;
    const uint64_t count = slice_count(uint64_t(file.size), slice_size);
    for (uint64_t i = 0; i < count; ++i)
      set.slices[size_t(file.first_slice) + i].found_at = int64_t(i * slice_size);
  }
}

// Fills the work files: first what needs no recovery data, then the
// decoder.
run_status restore_work_files(repair_run& run) {
  reach_step("restoring");
  recovery_set& set = run.verified.set;
  const verdict_counts& counts = run.verified.counts;
  if (set.parameters.slice_size <= kRestorableLength) {
    if (const run_status restored = restore_from_checksums(set); restored != run_status::ok)
      return restored;
  } else if (const int32_t matched = run.verified.match & ~int32_t(kDamageSelfRestorable); matched > 0) {
    if (const run_status restored = restore_matched_slices(set, matched);
        restored != run_status::ok)
      return restored;
  }
  const bool correcting = run.use_damaged && run.correct;
  if (counts.source_lost + counts.source_partial > 0 || correcting) place_slices_in_own_files(set);
  if (correcting) return correct_source_blocks(set, run.handles);
  if (!run.use_damaged && counts.source_lost > 0 && counts.source_lost <= counts.recovery_avail)
    return restore_source_blocks(set, run.handles);
  return run_status::ok;
}

// Checks the work files and installs those that pass.
run_status finish_work_files(repair_run& run) {
  recovery_set& set = run.verified.set;
  const set_parameters& parameters = set.parameters;
  print("\nverify repair\t: %d\n", static_cast<int>(run.rebuild));
  print(" status   :  file name\n");
  console_flush();
  int32_t recovered = 0;
  if (const run_status checked = verify_repaired_files(set, recovered); checked != run_status::ok)
    return checked;
  print("\nInput File Slice recovered\t: %d\n", recovered);
  // Counted as the verification counted them: short slices are always
  // available.
  int partial = 0;
  const int32_t before = run.verified.source_avail;
  const int32_t now = parameters.slice_size > kRestorableLength
                          ? count_source_blocks(partial, set, run.use_damaged)
                          : parameters.source_count;
  print("Source Block recovered\t\t: %d\n", now - before);
  return run_status::ok;
}

// Everything after the verification: the decision, the simple repairs,
// restoring, decoding, checking and installing. The exit code.
int repair_verified_set(repair_run& run) {
  if (const int decided = decide(run); decided != kGoOn) return decided;
  recovery_set& set = run.verified.set;
  const verdict_counts& counts = run.verified.counts;
  const int32_t lost = counts.source_lost;
  const bool self_restorable = (run.verified.match & kDamageSelfRestorable) != 0;
  const bool rebuilding = (counts.damage & (kDamageRebuild | kDamageSelfRestorable)) != 0;
  // No decoder will run: the recovery files close (the scratch file goes).
  if (lost == 0 && (!run.use_damaged || !rebuilding)) run.handles.files.reset();

  run.rebuild = counts.damage & kDamageCountMask;
  if (run.rebuild != 0) {
    print("\nsimple repair\t: %d\n", static_cast<int>(run.rebuild));
    print(" status   :  file name\n");
    console_flush();
  }
  if (const run_status mended = simple_repair(set, run.rebuild); mended != run_status::ok)
    return exit_code(mended);
  if ((self_restorable || run.use_damaged || lost <= counts.recovery_avail) &&
      (lost > 0 || run.rebuild > 0)) {
    if (const run_status restored = restore_work_files(run); restored != run_status::ok)
      return exit_code(restored);
  }
  run.handles.files.reset();
  if (const run_status finished = finish_work_files(run); finished != run_status::ok)
    return exit_code(finished);

  for (const file_entry& file : set.files.span()) {
    if (!is_settled(file.state)) {
      print("\nFailed to repair\n");
      return kExitFailed;
    }
  }
  print("\nRepaired successfully\n");
  return kExitRepaired;
}

}  // namespace

int repair_recovery_set(const run_context& run, std::u16string& comment, int level) {
  // One writer per set: held until the run ends, whichever way.
  set_lock lock;
  if (const run_status locked = lock_recovery_set(run.recovery_path, u"", lock);
      locked != run_status::ok)
    return exit_code(locked);
  par_handles handles;
  examination verified;
  const cache_closer closer(verified.cache);
  const repair_steps steps{&handles,
                           [&handles](const recovery_set& set) {
                             return open_par_handles(set, handles);
                           },
                           [&handles] { drop_empty_scratch(handles); }, clear_leftovers,
                           create_work_file};
  const run_status examined = examine_recovery_set(run, comment, level, &steps, verified);
  int result = exit_code(examined);
  if (examined == run_status::ok) {
    repair_run repair{verified, handles, verified.threshold > 0};
    result = repair_verified_set(repair);
  }
  // Whatever the result: the recovery files and the scratch file close, and
  // no work file of this run stays.
  handles.files.reset();
  delete_work_files(verified.set);
  return result;
}
