#include <string>
#include <vector>

#include "cli/input_gathering.h"
#include "cli/input_names.h"
#include "common/console.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace {

// The longest path a match may make.
constexpr size_t kSearchPathLimit = 1013;

// Names that are not UTF-8 cannot be carried in a recovery set; they are
// passed over, each with a line saying so.
void report_skipped(const std::vector<std::string>& skipped) {
  for (std::string name : skipped) {
    for (char& c : name)
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    print("filename is not UTF-8, skipped, %s\n", name.c_str());
  }
}

// A folder that is missing holds no match. One that exists but cannot be
// listed is an error: its files would silently go unprotected.
run_status listing_failed(const std::u16string& dir) {
  const int error = platform::last_error();
  platform::FileInfo info;
  if (!platform::file_info(dir, info) || !info.is_directory) return run_status::ok;
  platform::set_last_error(error);
  print_system_error();
  print_with_path("cannot search folder, %s\n", display_path(dir));
  return run_status::error;
}

// A pattern matches names ignoring case, as on Windows; a plain name selects
// the file of exactly that name, which on Linux is not the same as Data.bin.
bool selects(std::u16string_view pattern, std::u16string_view name) {
  return has_wildcard(pattern) || names_equal(pattern, name);
}

// The entries that pattern matches in folder dir; an error after the failure
// was reported. Linux looks a plain name up directly, since its names are
// exact: the thousands of names a shell's "*" hands over then cost no
// folder listing each. Windows lists the folder for the case the name is
// stored in.
run_status find_entries(const std::u16string& dir, const std::u16string& pattern,
                        std::vector<platform::DirEntry>& entries) {
  if (platform::kWindows || has_wildcard(pattern)) {
    std::vector<std::string> skipped;
    if (!platform::list_directory(dir, pattern, entries, &skipped)) return listing_failed(dir);
    report_skipped(skipped);
    return run_status::ok;
  }
  entries.clear();
  platform::FileInfo info;
  if (!platform::file_info(dir + pattern, info)) {
    if (platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found)
      return run_status::ok;
    return listing_failed(dir);
  }
  if (!info.is_special) entries.push_back({pattern, info.is_directory, info.is_link, info.size});
  return run_status::ok;
}

// A folder given with a trailing separator: recorded alone, without content.
run_status add_folder_alone(create_plan& plan, NameIndex& known, const std::u16string& path) {
  platform::FileInfo info;
  if (!platform::file_info(path, info) || !info.is_directory) return run_status::ok;
  const std::u16string_view relative = std::u16string_view(path).substr(plan.run->base_dir.size());
  if (known.contains(relative)) return run_status::ok;
  return add_input_name(plan, known, relative);
}

run_status search_tree(create_plan& plan, NameIndex& known, std::u16string& path, size_t dir_len,
                       bool files_only, int64_t& taken);

// A folder found by a search: its whole tree, or a folder entry when the
// tree holds nothing to take (an empty folder). path holds the folder's path.
run_status add_folder_tree(create_plan& plan, NameIndex& known, std::u16string& path,
                           int64_t& taken) {
  path += platform::kSeparator;
  const size_t folder_len = path.size();
  if (known.contains(std::u16string_view(path).substr(plan.run->base_dir.size()))) {
    ++taken;
    return run_status::ok;
  }
  plan.split_size = 0;
  int64_t inside = 0;
  path += u'*';
  if (search_tree(plan, known, path, folder_len, false, inside) != run_status::ok) {
    print("cannot search inner folder\n");
    return run_status::error;
  }
  taken += inside + 1;
  // A tree whose files were all named before is not empty either.
  if (inside != 0) return run_status::ok;
  path.resize(folder_len);
  return add_input_name(plan, known, std::u16string_view(path).substr(plan.run->base_dir.size()));
}

// taken counts the names the search found, whether new or already held.
run_status search_tree(create_plan& plan, NameIndex& known, std::u16string& path, size_t dir_len,
                       bool files_only, int64_t& taken) {
  if (!path.empty() && is_separator(path.back())) return add_folder_alone(plan, known, path);

  std::vector<platform::DirEntry> entries;
  const std::u16string dir = path.substr(0, dir_len);
  const std::u16string pattern = path.substr(dir_len);
  if (find_entries(dir, pattern, entries) != run_status::ok) return run_status::error;
  for (const platform::DirEntry& entry : entries) {
    if (!selects(pattern, entry.name)) continue;
    if (dir_len + entry.name.size() > kSearchPathLimit) {
      print("filename is too long\n");
      return run_status::error;
    }
    path.resize(dir_len);
    path += entry.name;
    if (entry.is_directory) {
      // A link to a folder could loop or lead out of the base directory.
      if (files_only || entry.is_link) continue;
      if (add_folder_tree(plan, known, path, taken) != run_status::ok) return run_status::error;
      continue;
    }
    ++taken;
    const std::u16string_view relative =
        std::u16string_view(path).substr(plan.run->base_dir.size());
    if (known.contains(relative)) continue;
    if (add_input_name(plan, known, relative) != run_status::ok) return run_status::error;
    plan.total_size += entry.size;
    if (plan.split_size != 0 && relative.find(platform::kSeparator) != relative.npos)
      plan.split_size = 0;
  }
  return run_status::ok;
}

}  // namespace

run_status search_files(create_plan& plan, NameIndex& known, std::u16string& path, size_t dir_len,
                        bool files_only, int64_t& found) {
  return search_tree(plan, known, path, dir_len, files_only, found);
}
