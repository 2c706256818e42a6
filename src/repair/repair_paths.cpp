/*
 * Picks where a file's slice data is read from by its state; the rebuild check is made first.
 */
#include "repair/repair_paths.h"

#include "set/recovery_set.h"

std::u16string data_path(const recovery_set& set, int32_t file) {
  const file_state state = set.files[size_t(file)].state;
  if (needs_rebuild(state)) return work_path(set, file);
  if (found_elsewhere(state)) return found_path(set, file);
  return input_path(set, file);
}
