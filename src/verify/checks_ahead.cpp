#include "verify/checks_ahead.h"

#include <cstdint>

#include "common/hashing_crew.h"
#include "common/progress.h"
#include "common/settings.h"
#include "set/recovery_set.h"
#include "verify/verify_file.h"

int check_ahead(const recovery_set& set, std::span<ahead_check> checks,
                const std::function<int(size_t)>& finished) {
  const auto job = [&](size_t i, const std::function<int()>& stop) {
    ahead_check& check = checks[i];
    if (check.file < 0) return;
    const int64_t wanted = set.files[size_t(check.file)].size;
    platform::File opened;
    int64_t size = 0;
    if (!opened.open(check.path, platform::OpenMode::read) || !opened.size(size) ||
        !platform::file_identity(opened, check.id) ||
        (check.exact_size ? size != wanted : size < wanted))
      return;
    if (check.start_writeback) opened.start_writeback();
    const int result = check_file_bytes(set, check.file, check.counting, check.leading, opened,
                                        check.done, stop);
    // A failed read gets its second chance, and its report, on the main thread.
    if (result == kFileIntact || result == kFileCheckFailed) check.result = result;
  };
  progress_pace pace;
  size_t shown = checks.size();
  const auto tick = [&](size_t i) {
    const ahead_check& check = checks[i];
    if (check.file < 0 || !pace.due()) return 0;
    const int percent = percent_done(check.done.load(), set.files[size_t(check.file)].size);
    const int result = shown == i ? progress_update(percent) : progress_file(percent, check.title);
    shown = i;
    return result != 0 ? 2 : 0;
  };
  return hash_in_order(checks.size(), settings.cpu_count, job, finished, tick);
}
