/*
 * Builds the list of PAR files for a run. search_par_files lists the recovery file's folder with a
 * pattern made from its stem and extension, keeps files larger than the smallest packet-bearing
 * size, sorts them, then appends external files ending in ".pa3" or the recovery file's extension.
 * Each addition goes through add_par_file, which raises par_count with the list. drop_par_file
 * does the reverse, and par_file_bytes sums the sizes of the listed files it can examine.
 */
#include "set/par_files.h"

#include <string>
#include <system_error>
#include <vector>

#include "common/console.h"
#include "common/paths.h"
#include "platform/platform.h"

namespace {

// A file this small holds no packet with a body.
constexpr int64_t kSmallestParFile = 28;

run_status add_par_file(ParFileList& par, std::u16string_view path) {
  const int capacity = par.paths.capacity;
  if (add_file_path(par.paths, path) != 0) {
    // The byte count printed is the grown capacity in UTF-16 units times two. An empty list
    // reports malloc, a grown one realloc.
    const int bytes = static_cast<int>((capacity + kNameListStep) * sizeof(char16_t));
    print(capacity == 0 ? "malloc, %d\n" : "realloc, %d\n", bytes);
    return run_status::error;
  }
  ++par.par_count;
  return run_status::ok;
}

// External files that name recovery files of the set: ".pa3", or the
// extension of the named recovery file.
run_status add_external_files(ParFileList& par, const NameList& external,
                              std::u16string_view extension) {
  for (int at = 0; at < external.length; at = next_name(external, at)) {
    const std::u16string_view path = name_at(external, at);
    // Paths already found by the folder search are not added twice.
    if (name_in_list(par.paths, path)) continue;
    // The length tests keep a name that is only ".pa3", or only the extension, from matching.
    const bool pa3 = path.size() > 4 && ends_with_ignore_case(path, u".pa3");
    const bool same = !extension.empty() && path.size() > extension.size() &&
                      ends_with_ignore_case(path, extension);
    if ((pa3 || same) && add_par_file(par, path) != run_status::ok) return run_status::error;
  }
  return run_status::ok;
}

}  // namespace

uint64_t par_file_bytes(const ParFileList& par) {
  uint64_t bytes = 0;
  for (int at = 0; at < par.paths.length; at = next_name(par.paths, at)) {
    platform::FileInfo info;
    if (platform::file_info(name_at(par.paths, at), info) && !info.is_directory)
      bytes += uint64_t(info.size);
  }
  return bytes;
}

void drop_par_file(ParFileList& par, int offset) {
  remove_name(par.paths, offset);
  --par.par_count;
}

run_status search_par_files(ParFileList& par, const run_context& run) {
  const std::u16string& recovery = run.recovery_path;
  std::u16string dir, stem, extension, name;
  dir_part(recovery, dir);
  split_recovery_name(recovery, stem, extension);
  copy_file_name(stem, name);
  const std::u16string pattern =
      extension.empty() ? name + u"*" : name + u".*" + extension.substr(1);

  std::vector<platform::DirEntry> entries;
  const bool listed = platform::list_directory(dir, pattern, entries);
  if (!listed || entries.empty()) {
    // An empty listing is no system failure; report it as the system
    // reports a pattern that matches nothing (ENOENT, ERROR_FILE_NOT_FOUND:
    // both 2).
    if (listed) platform::set_last_error(static_cast<int>(std::errc::no_such_file_or_directory));
    print_system_error();
    print_with_path("cannot find recovery file, %s\n", display_path(dir + pattern));
    return run_status::error;
  }
  for (const platform::DirEntry& entry : entries) {
    // A file of exactly kSmallestParFile bytes is skipped too, without error.
    if (entry.is_directory || entry.size <= kSmallestParFile) continue;
    if (dir.size() + entry.name.size() >= size_t(kPathLimit)) {
      print("filename is too long\n");
      return run_status::error;
    }
    if (add_par_file(par, dir + entry.name) != run_status::ok) return run_status::error;
  }
  // Sorting comes before the external files are appended, so those stay behind the folder's files.
  sort_name_list(par.paths);
  return add_external_files(par, run.external_files, extension);
}
