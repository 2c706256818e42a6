#include "repair/verify_repaired_files.h"

#include <memory>
#include <new>
#include <string>

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "common/test_hook.h"
#include "platform/platform.h"
#include "repair/backup_name.h"
#include "repair/check_rebuilt_file.h"
#include "repair/incomplete_name.h"
#include "repair/keep_old.h"
#include "repair/recycle_path.h"
#include "repair/repair_lines.h"
#include "repair/repair_paths.h"
#include "repair/replace_file.h"
#include "set/recovery_set.h"
#include "verify/checks_ahead.h"
#include "verify/verify_file.h"

namespace {

// Keeps what was rebuilt of a file that failed under its incomplete name,
// the first of them that nothing holds; true when it is kept.
bool keep_incomplete(const std::u16string& path, const std::u16string& work, KeepOld keep) {
  const auto name = [&path](int number) {
    std::u16string incomplete;
    incomplete_name(path, number, incomplete);
    return incomplete;
  };
  std::u16string incomplete;
  if (move_to_free_name(work, name, incomplete) != Renamed::done) return false;
  if (keep == KeepOld::recycle) recycle_path(display_path(incomplete));
  return true;
}

// Puts the checked work file of input file f in place, or keeps or leaves
// it when its check failed; prints the file's line. The number of slices
// lost before that are now in place.
int32_t install_work_file(recovery_set& set, int32_t f, int checked, KeepOld keep,
                          bool keep_incompletes) {
  file_entry& file = set.files[size_t(f)];
  const std::u16string path = input_path(set, f);
  std::u16string& work = set.work_names[size_t(f)];
  if (checked != kFileIntact) {
    if (keep_incompletes) {
      if (keep_incomplete(path, work, keep)) work.clear();
      file.state = file_state::damaged;
    }
    print_repair_line(kRepairFailed, set, f);
    return 0;
  }
  reach_step("installing");
  if (replace_file(path, work, keep) != 0) {
    print_repair_line(kRepairLocked, set, f);
    return 0;
  }
  work.clear();
  reach_step("installed");
  cache_mark_repaired(cache_of(set), f, path);
  file.state = file_state::complete;
  int32_t recovered = 0;
  for (slice_entry& slice : file_slices(set, f)) {
    if (!slice.state.available()) ++recovered;
    slice.state = {slice_how::in_complete_file};
  }
  print_repair_line(kRepairRepaired, set, f);
  return recovered;
}

}  // namespace

run_status verify_repaired_files(recovery_set& set, int32_t& recovered) {
  const KeepOld keep = set.run->keep_old;
  const bool keep_incompletes = set.run->partial_limit > 0 && keep != KeepOld::none;
  const size_t count = set.files.size();
  std::unique_ptr<ahead_check[]> checks(new (std::nothrow) ahead_check[count]);
  if (!checks) {
    print("malloc, %d\n", static_cast<int>(sizeof(ahead_check) * count));
    return run_status::error;
  }
  for (size_t f = 0; f < count; ++f) {
    const file_entry& file = set.files[f];
    if (file.size <= 0 || !needs_rebuild(file.state)) continue;
    ahead_check& check = checks[f];
    check.file = int32_t(f);
    check.path = work_path(set, check.file);
    check.title = input_path(set, check.file);
    check.exact_size = true;
    check.start_writeback = true;
  }
  recovered = 0;
  const auto finished = [&](size_t f) {
    const ahead_check& check = checks[f];
    if (check.file < 0) return run_status::ok;
    // Between two installed files a cancel is seen, not only while waiting.
    if (check_keys() != run_status::ok) return run_status::cancelled;
    const int checked = check.result != kNotChecked ? check.result
                                                    : check_rebuilt_file(set, check.file, check.path);
    if (checked == kFileCheckCancelled) return run_status::cancelled;
    recovered += install_work_file(set, check.file, checked, keep, keep_incompletes);
    return run_status::ok;
  };
  return check_ahead(set, std::span(checks.get(), count), finished);
}
