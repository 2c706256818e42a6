/*
 * Collects the distinct folders of the set's named input files and lists in each the entries
 * matching "*" + kWorkStemEnd + ".*". Those that is_dead_runs_file accepts are deleted. Folders
 * reached through a link, and folders that cannot be listed, are skipped. So are subfolders,
 * links, and names that belong to input files.
 */
#include "repair/clear_leftovers.h"

#include <set>
#include <string>
#include <vector>

#include "common/directories.h"
#include "common/name_index.h"
#include "common/own_files.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/input_names.h"

void clear_leftovers(const recovery_set& set) {
  std::set<std::u16string> folders;
  std::u16string folder;
  for (const file_entry& file : set.files.span()) {
    // A negative name index means the file has no name to take a folder from.
    if (file.name < 0) continue;
    dir_part(name_at(set.names, file.name), folder);
    folders.insert(folder);
  }
  std::u16string pattern(u"*");
  pattern += kWorkStemEnd;
  pattern += u".*";
  const NameIndex names(set.names);
  std::vector<platform::DirEntry> entries;
  for (const std::u16string& relative : folders) {
    const std::u16string dir = set.run->base_dir + relative;
    if (leads_through_link(set.run->base_dir, dir) ||
        !platform::list_directory(dir, pattern, entries))
      continue;
    for (const platform::DirEntry& entry : entries) {
      if (entry.is_directory || entry.is_link || is_input_name(names, relative + entry.name, 0))
        continue;
      const std::u16string path = dir + entry.name;
      if (is_dead_runs_file(path)) platform::delete_file(path);
    }
  }
}
