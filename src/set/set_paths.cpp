/*
 * Builds the paths of an input file by joining the run's base directory with an entry of the set's
 * name table. input_path and found_path differ only in which name index of the file entry they
 * take.
 */
#include "set/set_paths.h"

#include "common/directories.h"
#include "common/name_list.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "set/recovery_set.h"

namespace {

std::u16string below_base(const recovery_set& set, int32_t name) {
  std::u16string path = set.run->base_dir;
  path += name_at(set.names, name);
  return path;
}

}  // namespace

std::u16string input_path(const recovery_set& set, int32_t file) {
  return below_base(set, set.files[size_t(file)].name);
}

const std::u16string& work_path(const recovery_set& set, int32_t file) {
  return set.work_names[size_t(file)];
}

std::u16string found_path(const recovery_set& set, int32_t file) {
  return below_base(set, set.files[size_t(file)].found_name);
}

bool behind_linked_folder(const recovery_set& set, int32_t file) {
  std::u16string path = input_path(set, file);
  // A folder entry's path ends in a separator; it is dropped so that the link test sees the
  // folder's own path.
  if (!path.empty() && is_separator(path.back())) path.pop_back();
  return leads_through_link(set.run->base_dir, path);
}
