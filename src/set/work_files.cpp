/*
 * Keeps at most one work file open. A request for the same input file reuses it; a request for
 * another input file closes it first.
 */
#include "set/work_files.h"

#include <string>

#include "common/console.h"
#include "common/paths.h"
#include "set/set_paths.h"

platform::File* work_files::open(int32_t file) {
  if (file == open_for_) return &opened_;
  opened_.close();
  open_for_ = -1;
  const std::u16string& path = work_path(set_, file);
  if (!opened_.open(path, platform::OpenMode::read_write)) {
    print_with_path("cannot open file, %s\n", display_path(path));
    return nullptr;
  }
  open_for_ = file;
  return &opened_;
}
