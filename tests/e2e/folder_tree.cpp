/*
 * Walks a folder tree recursively: snapshot keys each entry by its path relative to the root, with
 * its kind and a regular file's bytes, so two snapshots compare equal only if nothing changed;
 * leftovers lists entries whose names match a run's work-file pattern.
 */
#include "e2e/folder_tree.h"

#include <regex>

#include "e2e/run_trelka.h"

namespace fs = std::filesystem;

std::map<fs::path, std::string> snapshot(const fs::path& root) {
  std::map<fs::path, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The link's own status, so a link is recorded as a link and its target is never read.
    const fs::file_status status = entry.symlink_status();
    std::string& seen = entries[fs::relative(entry.path(), root)];
    seen = std::to_string(int(status.type()));
    if (fs::is_regular_file(status)) {
      seen += ':';
      seen += read_all(entry.path());
    }
  }
  return entries;
}

std::vector<fs::path> leftovers(const fs::path& root) {
  // Names ending in "_par." or "_rcv.", hex fields joined by dashes, then ".tmp" or ".new".
  static const std::regex own(R"(_(par|rcv)\.[0-9a-f]{1,8}-[0-9a-f]{8}(-[0-9a-f]{8})?\.(tmp|new)$)");
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (std::regex_search(entry.path().filename().string(), own)) found.push_back(entry.path());
  return found;
}
