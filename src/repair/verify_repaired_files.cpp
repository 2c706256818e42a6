#include "repair/verify_repaired_files.h"

#include <string>

#include "cache/verification_cache.h"
#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"
#include "repair/incomplete_name.h"
#include "repair/keep_old.h"
#include "repair/recycle_path.h"
#include "repair/repair_lines.h"
#include "repair/repair_paths.h"
#include "repair/replace_file.h"
#include "set/recovery_set.h"
#include "verify/partial_use.h"
#include "verify/verify_file.h"

namespace {

// The full check of the work file: its size, head CRC, every slice
// checksum and the MD5. kFileIntact, or why not.
int check_work_file(recovery_set& set, int32_t f, const std::u16string& work) {
  platform::File opened;
  int64_t size = 0;
  if (!opened.open(work, platform::OpenMode::read) || !opened.size(size)) return kFileReadFailed;
  // Bytes past the recorded size would be installed unchecked.
  if (size != set.files[size_t(f)].size) return kFileCheckFailed;
  return verify_file(f, nullptr, input_path(set, f), opened, set);
}

// Keeps what was rebuilt of a file that failed under its incomplete name.
void keep_incomplete(const std::u16string& path, const std::u16string& work, KeepOld keep) {
  std::u16string incomplete;
  incomplete_name(path, incomplete);
  platform::delete_file(incomplete);
  if (platform::move_file(work, incomplete) && keep == KeepOld::recycle)
    recycle_path(display_path(incomplete));
}

}  // namespace

int32_t verify_repaired_files(recovery_set& set) {
  const KeepOld keep = keep_old_option(settings.option_bits);
  const bool keep_incompletes = partial_use_threshold() > 0 && keep != KeepOld::none;
  int32_t recovered = 0;
  for (int32_t f = 0; f < static_cast<int32_t>(set.files.size()); ++f) {
    file_entry& file = set.files[size_t(f)];
    if (file.size <= 0 || (file.state & kStateRebuild) == 0) continue;
    const std::u16string path = input_path(set, f), work = work_path(set, f);
    const int checked = check_work_file(set, f, work);
    if (checked == kFileCheckCancelled) return -2;
    if (checked != kFileIntact) {
      if (keep_incompletes) {
        keep_incomplete(path, work, keep);
        file.state = 2;
      }
      print_repair_line(kRepairFailed, set, f);
      continue;
    }
    if (replace_file(path, work, keep) != 0) {
      print_repair_line(kRepairLocked, set, f);
      continue;
    }
    cache_mark_repaired(cache_of(set), f, path);
    file.state = 0;
    const int64_t slices = (file.size + set.parameters.slice_size - 1) / set.parameters.slice_size;
    for (int64_t i = 0; i < slices; ++i) {
      slice_entry& slice = set.slices[size_t(file.first_slice + i)];
      if ((slice.state & kSliceHowMask) == 0) ++recovered;
      slice.state = kSliceInCompleteFile;
    }
    print_repair_line(kRepairRepaired, set, f);
  }
  return recovered;
}
