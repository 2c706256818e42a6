#include "verify/find_elsewhere.h"

#include <vector>

#include "cache/verification_cache.h"
#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/file_states.h"
#include "verify/input_names.h"
#include "verify/verify_file.h"

namespace {

constexpr size_t kPathRoom = size_t(kPathLimit) - 1;   // characters, without the terminator

std::u16string_view relative(std::u16string_view path) {
  return path.substr(settings.base_dir.size());
}

std::vector<platform::DirEntry> entries_of(std::u16string_view dir) {
  std::vector<platform::DirEntry> entries;
  if (!platform::list_directory(dir, u"*", entries)) entries.clear();
  return entries;
}

// The subfolders of dir that a search enters: real folders, not links.
template <typename Search>
int search_subfolders(std::u16string_view dir, const std::vector<platform::DirEntry>& entries,
                      Search search) {
  for (const platform::DirEntry& entry : entries) {
    if (!entry.is_directory || entry.is_link) continue;
    std::u16string sub(dir);
    sub.append(entry.name) += platform::kSeparator;
    if (sub.size() >= kPathRoom) continue;
    if (const int found = search(sub)) return found;
  }
  return 0;
}

// 1 the file at path is a complete copy, 0 not, 2 cancelled.
int is_complete_copy(const std::u16string& path, int32_t file, recovery_set& set) {
  if (name_in_list(set.par.paths, path) != 0 ||
      is_input_name(set.names, relative(path), kTakenByWorkFile))
    return 0;
  platform::File copy;
  if (!copy.open(path, platform::OpenMode::read)) return 0;
  const int checked = verify_file(file, nullptr, path, copy, set);
  if (checked == kFileCheckCancelled) return 2;
  if (checked != kFileIntact) return 0;
  cache_store_misnomer(cache_of(set), file, relative(path), copy);
  return 1;
}

}  // namespace

int find_complete_copy(std::u16string_view dir, int32_t file, recovery_set& set,
                       std::u16string& name) {
  const std::vector<platform::DirEntry> entries = entries_of(dir);
  const int64_t size = set.files[size_t(file)].size;
  for (const platform::DirEntry& entry : entries) {
    if (entry.is_directory || entry.is_link || entry.size != size) continue;
    std::u16string path(dir);
    path += entry.name;
    if (path.size() >= kPathRoom) continue;
    const int found = is_complete_copy(path, file, set);
    if (found == 1) name = relative(path);
    if (found != 0) return found;
  }
  return search_subfolders(dir, entries, [&](const std::u16string& sub) {
    return find_complete_copy(sub, file, set, name);
  });
}

int locate_complete_copy(int32_t file, recovery_set& set, std::u16string& name) {
  if (cache_lookup_misnomer(cache_of(set), file, set.files[size_t(file)].size, name) == 1) return 1;
  return find_complete_copy(settings.base_dir, file, set, name);
}

int find_empty_entry(std::u16string_view dir, bool folder, int32_t file, const recovery_set& set,
                     std::u16string& name) {
  // The last component; a folder's keeps its trailing separator.
  const std::u16string_view wanted = name_at(set.names, set.files[size_t(file)].name);
  std::u16string candidate(dir);
  candidate.append(wanted.substr(file_name_part(wanted)));
  if (candidate.size() >= kPathRoom) return 0;
  platform::FileInfo info;
  if (platform::entry_info(candidate, info) && !info.is_link) {
    const std::u16string_view found = relative(candidate);
    if (folder && info.is_directory && !starts_with_dir(settings.recovery_path, candidate) &&
        !is_input_name(set.names, found, kTakenByPrefix)) {
      name = found;
      return kFolderMoved;
    }
    if (!folder && !info.is_directory && !info.is_special && info.size == 0 &&
        !is_input_name(set.names, found, kTakenByWorkFile)) {
      name = found;
      return kFileMoved;
    }
  }
  return search_subfolders(dir, entries_of(dir), [&](const std::u16string& sub) {
    return find_empty_entry(sub, folder, file, set, name);
  });
}
