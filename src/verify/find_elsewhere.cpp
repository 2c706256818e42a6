/*
 * Looks in the base directory's tree for a complete copy of an input file, or for an empty file or
 * folder of the wanted name in another folder. locate_complete_copy first asks the cache for a
 * known copy under another name, then verifies each tree file of equal size through check_copy and
 * verify_file, storing the first intact one in the cache. find_empty_entry matches entries by
 * their last name component and skips those already claimed by input names.
 */
#include "verify/find_elsewhere.h"

#include "cache/verification_cache.h"
#include "common/directories.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/input_names.h"
#include "verify/search_scope.h"
#include "verify/verify_file.h"

namespace {

// Whether the file of the tree at name is a complete copy (is_copy);
// ok, or cancelled.
run_status check_copy(const std::u16string& name, int32_t file, recovery_set& set,
                      search_scope& scope, bool& is_copy) {
  // is_copy stays false on every early return.
  is_copy = false;
  // A copy found for another input file is taken.
  if (is_input_name(scope.input_names(), name, kTakenByWorkFile)) return run_status::ok;
  const std::u16string path = set.run->base_dir + name;
  platform::File copy;
  // A candidate that will not open is simply not a copy.
  if (!copy.open(path, platform::OpenMode::read)) return run_status::ok;
  const int checked = verify_file(file, nullptr, path, copy, set);
  if (checked == kFileCheckCancelled) return run_status::cancelled;
  // Any result other than intact or cancelled only rules this candidate out.
  if (checked != kFileIntact) return run_status::ok;
  cache_store_misnomer(cache_of(set), file, name, copy);
  is_copy = true;
  return run_status::ok;
}

}  // namespace

run_status locate_complete_copy(int32_t file, recovery_set& set, search_scope& scope,
                                std::u16string& name) {
  const int64_t size = set.files[size_t(file)].size;
  // A folder on the way the cache knows may have become a link since.
  if (cache_lookup_misnomer(cache_of(set), file, size, name) == 1 &&
      !leads_through_link(set.run->base_dir, set.run->base_dir + name))
    return run_status::ok;
  // Cleared so that an empty name means no copy was found.
  name.clear();
  for (const tree_listing::entry* copy : scope.tree().files_of_size(size)) {
    bool is_copy = false;
    // check_copy returns something other than ok only when cancelled.
    if (check_copy(copy->name, file, set, scope, is_copy) != run_status::ok)
      return run_status::cancelled;
    if (is_copy) {
      name = copy->name;
      break;
    }
  }
  return run_status::ok;
}

file_state find_empty_entry(bool folder, int32_t file, const recovery_set& set, search_scope& scope,
                     std::u16string& name) {
  // The last component; a folder's keeps its trailing separator.
  const std::u16string_view wanted = name_at(set.names, set.files[size_t(file)].name);
  const std::u16string_view leaf = wanted.substr(file_name_part(wanted));
  // A folder's leaf ends with a separator, which the tree's names lack; for example "docs/" is
  // looked up as "docs".
  const std::u16string_view bare = folder ? leaf.substr(0, leaf.size() - 1) : leaf;
  for (const tree_listing::entry* entry : scope.tree().entries_named(bare)) {
    // A file entry is only a match when it is empty.
    if (entry->folder != folder || (!folder && entry->size != 0)) continue;
    // The found entry's folder part followed by the wanted leaf, keeping a folder's trailing
    // separator.
    std::u16string found = entry->name.substr(0, entry->leaf);
    found += leaf;
    // A folder is taken when it holds the recovery path or prefixes an input name; a file when its
    // name is already taken by a work file.
    const bool taken = folder
                           ? starts_with_dir(set.run->recovery_path, set.run->base_dir + found) ||
                                 is_input_name(scope.input_names(), found, kTakenByPrefix)
                           : is_input_name(scope.input_names(), found, kTakenByWorkFile);
    if (taken) continue;
    name = std::move(found);
    return folder ? file_state::folder_moved : file_state::moved;
  }
  // Nothing unclaimed of that name was found.
  return folder ? file_state::folder_missing : file_state::missing;
}
