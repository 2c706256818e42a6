#include "repair/repair_paths.h"

#include "set/recovery_set.h"

std::u16string data_path(const recovery_set& set, int32_t file) {
  const int32_t state = set.files[size_t(file)].state;
  if ((state & kStateRebuild) != 0) return work_path(set, file);
  if ((state & kStateFoundElsewhere) != 0) return found_path(set, file);
  return input_path(set, file);
}
