#include "verify/find_elsewhere.h"

#include "cache/verification_cache.h"
#include "common/directories.h"
#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/input_names.h"
#include "verify/search_scope.h"
#include "verify/verify_file.h"

namespace {

// 1 the file of the tree at name is a complete copy, 0 not, 2 cancelled.
int is_complete_copy(const std::u16string& name, int32_t file, recovery_set& set,
                     search_scope& scope) {
  // A copy found for another input file is taken.
  if (is_input_name(scope.input_names(), name, kTakenByWorkFile)) return 0;
  const std::u16string path = settings.base_dir + name;
  platform::File copy;
  if (!copy.open(path, platform::OpenMode::read)) return 0;
  const int checked = verify_file(file, nullptr, path, copy, set);
  if (checked == kFileCheckCancelled) return 2;
  if (checked != kFileIntact) return 0;
  cache_store_misnomer(cache_of(set), file, name, copy);
  return 1;
}

}  // namespace

int locate_complete_copy(int32_t file, recovery_set& set, search_scope& scope,
                         std::u16string& name) {
  const int64_t size = set.files[size_t(file)].size;
  // A folder on the way the cache knows may have become a link since.
  if (cache_lookup_misnomer(cache_of(set), file, size, name) == 1 &&
      !leads_through_link(settings.base_dir, settings.base_dir + name))
    return 1;
  for (const tree_listing::entry* copy : scope.tree().files_of_size(size)) {
    const int found = is_complete_copy(copy->name, file, set, scope);
    if (found == 1) name = copy->name;
    if (found != 0) return found;
  }
  return 0;
}

file_state find_empty_entry(bool folder, int32_t file, const recovery_set& set, search_scope& scope,
                     std::u16string& name) {
  // The last component; a folder's keeps its trailing separator.
  const std::u16string_view wanted = name_at(set.names, set.files[size_t(file)].name);
  const std::u16string_view leaf = wanted.substr(file_name_part(wanted));
  const std::u16string_view bare = folder ? leaf.substr(0, leaf.size() - 1) : leaf;
  for (const tree_listing::entry* entry : scope.tree().entries_named(bare)) {
    if (entry->folder != folder || (!folder && entry->size != 0)) continue;
    std::u16string found = entry->name.substr(0, entry->leaf);
    found += leaf;
    const bool taken =
        folder ? starts_with_dir(settings.recovery_path, settings.base_dir + found) ||
                     is_input_name(scope.input_names(), found, kTakenByPrefix)
               : is_input_name(scope.input_names(), found, kTakenByWorkFile);
    if (taken) continue;
    name = std::move(found);
    return folder ? file_state::folder_moved : file_state::moved;
  }
  return folder ? file_state::folder_missing : file_state::missing;
}
