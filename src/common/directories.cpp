/*
 * Creates the folders a path needs, parents first by recursion, and walks the folders of a path
 * below a base to find a symbolic link.
 */
#include "common/directories.h"

#include <string>

#include "common/paths.h"
#include "platform/platform.h"

int create_directory(std::u16string_view path) {
  std::u16string dir;
  dir_part(path, dir);
  if (!dir.empty()) dir.pop_back();
  if (dir.empty()) return 0;
  platform::FileInfo info;
  // A Windows drive root ("C:") is only found with its separator.
  if (platform::file_info(dir, info) ||
      (platform::kWindows && platform::file_info(dir + platform::kSeparator, info)))
    return info.is_directory ? 0 : 2;
  // Passing dir as a file path makes the recursion handle its parent first: for a/b/c.txt, a is
  // made before a/b.
  if (int parent = create_directory(dir); parent != 0) return parent;
  return platform::make_directory(dir) ? 0 : 1;
}

bool leads_through_link(std::u16string_view base, std::u16string_view path) {
  for (size_t i = base.size(); i < path.size(); ++i) {
    // A separator at index 0 would leave an empty prefix, so it is passed over.
    if (!is_separator(path[i]) || i == 0) continue;
    platform::FileInfo entry;
    if (!platform::entry_info(path.substr(0, i), entry)) return false;
    if (entry.is_link) return true;
  }
  return false;
}
