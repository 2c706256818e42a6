#include "repair/delete_work_files.h"

#include "platform/platform.h"
#include "repair/repair_paths.h"
#include "set/recovery_set.h"

void delete_work_files(const recovery_set& set, bool checks_finished) {
  for (int32_t f = 0; f < static_cast<int32_t>(set.files.size()); ++f) {
    const file_entry& file = set.files[size_t(f)];
    if (file.size > 0 && file.name >= 0 && (!checks_finished || (file.state & kStateRebuild) != 0))
      platform::delete_file(work_path(set, f));
  }
}
