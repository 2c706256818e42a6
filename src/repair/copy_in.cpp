/*
 * Fills a new work file for input f with the bytes of the copy found elsewhere. It then checks
 * that file in full and, if it passes, puts it in place of the input through replace_file. Only
 * cancellation is returned as a distinct status. Every other failure returns ok with done false.
 */
#include "repair/copy_in.h"

#include <string>

#include "common/file_access.h"
#include "platform/platform.h"
#include "repair/check_rebuilt_file.h"
#include "repair/replace_file.h"
#include "repair/work_file.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/verify_file.h"

namespace {

bool copy_into(const std::u16string& from, platform::File& to, int64_t size) {
  platform::File source;
  return source.open(from, platform::OpenMode::read) && file_copy_data(source, 0, to, 0, size) == 0;
}

}  // namespace

run_status copy_in(recovery_set& set, int32_t f, KeepOld keep, bool& done) {
  done = false;
  const int64_t size = set.files[size_t(f)].size;
  const std::u16string path = input_path(set, f);
  // A reference into set.work_names, so the name created here stays recorded for the end-of-run
  // cleanup unless it is cleared.
  std::u16string& work = set.work_names[size_t(f)];
  {
    platform::File target = create_work_file(set.run->base_dir, path, size, work, reporter());
    if (!target.is_open()) {
      work.clear();
      return run_status::ok;
    }
    if (!copy_into(found_path(set, f), target, size)) {
      target.close();
      platform::delete_file(work);
      work.clear();
      return run_status::ok;
    }
  }
  // An empty file has nothing to check.
  const int checked = size > 0 ? check_rebuilt_file(set, f, work) : kFileIntact;
  if (checked == kFileCheckCancelled) return run_status::cancelled;
  // What is left goes with the other work files at the end.
  if (checked != kFileIntact || replace_file(path, work, keep) != 0) return run_status::ok;
  work.clear();
  done = true;
  return run_status::ok;
}
