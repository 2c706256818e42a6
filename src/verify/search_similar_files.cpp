/*
 * Searches the folder of one input file for other files whose names resemble its own, looking for
 * that file's slices. It skips directories, links, the set's recovery files, names the set already
 * takes, and files too small or too large to hold any of its slices. For each remaining candidate
 * it replays the search from the verification cache when the cache has a record, and otherwise
 * runs the search and records the result. It then adds the partial slices found and prints a Found
 * line. The work file is made before each search, and any status other than ok ends the scan.
 */
#include "verify/search_similar_files.h"

#include <string>
#include <vector>

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "verify/check_flags.h"
#include "verify/damaged_file_search.h"
#include "verify/input_names.h"
#include "verify/partial_slices.h"
#include "verify/report_lines.h"
#include "verify/search_scope.h"
#include "verify/similar_names.h"

namespace {

// The files of the folder named like name by the first pattern, or, when
// it lists nothing, by the second.
std::vector<platform::DirEntry> similar_entries(const std::u16string& folder,
                                                std::u16string_view name,
                                                folder_listings& folders) {
  // The first pattern's listing is used whenever it finds anything. The wide-character pattern is
  // tried only when that listing is empty and wide_char_pattern builds a pattern from the name and
  // the path's length; when it builds none, the list stays empty.
  std::vector<platform::DirEntry> entries = folders.matching(folder, similar_name_pattern(name));
  if (!entries.empty()) return entries;
  std::u16string pattern;
  if (wide_char_pattern(name, folder.size() + name.size(), pattern))
    entries = folders.matching(folder, pattern);
  return entries;
}

// The slices of input file `file` in the open candidate, replayed by the
// cache or searched, into count.
run_status search_candidate(uint8_t* buffer, int32_t file, uint32_t tail, int flags,
                            const std::u16string& path, platform::File& candidate, int64_t size,
                            platform::File& work, recovery_set& set,
                            const check_context& context, int& count) {
  verification_cache& cache = cache_of(set);
  platform::File* into = work.is_open() ? &work : nullptr;
  const int cache_flags = ((flags & kSimpleSearch) != 0 ? kCacheSimpleSearch : 0) |
                          ((flags & kRepairRun) != 0 ? kCacheRepair : 0);
  platform::FileIdentity id;
  int found = 0;
  // A return of 1 means the cache held a record and replayed it into found; a negative found then
  // means an error the replay has already reported.
  if (cache_search_lookup(cache, candidate, into, file, id, cache_flags, found, set) == 1) {
    if (found < 0) return run_status::error;   // the replay printed why
  } else {
    const run_status searched = search_damaged_file(buffer, file, tail, path, candidate, into,
                                                    size, 0, flags, set, context, found, true);
    // A failed search is not kept: the cache drops the record.
    cache_search_finish(cache, file, id, cache_flags, searched == run_status::ok ? found : -1);
    if (searched != run_status::ok) return searched;
  }
  // Both routes, cache replay and fresh search, end here, so the found slices are added to the set
  // the same way.
  count = add_partial_slices(found, file, candidate, into, size, set, context.out);
  return run_status::ok;
}

}  // namespace

run_status search_similar_files(uint8_t* buffer, int32_t file, int flags, platform::File& work,
                                const std::function<run_status()>& make_work_file,
                                recovery_set& set, search_scope& scope,
                                const check_context& context) {
  const file_entry& entry = set.files[size_t(file)];
  const uint32_t slice_size = set.parameters.slice_size;
  const int64_t size = entry.size;
  // tail is the length of the last slice. For example, a 10000-byte file with 4096-byte slices
  // gives rest 1808; a size that divides evenly gives rest 0, so the tail is a whole slice.
  const uint32_t rest = uint32_t(uint64_t(size) % slice_size);
  const uint32_t tail = rest == 0 ? slice_size : rest;
  const int32_t slices = int32_t(slice_count(uint64_t(size), slice_size));
  const std::u16string relative(name_at(set.names, entry.name));
  const size_t name_at_part = file_name_part(relative);
  const std::u16string name = relative.substr(name_at_part);
  const std::u16string folder = set.run->base_dir + relative.substr(0, name_at_part);
  console_flush();
  for (const platform::DirEntry& found : similar_entries(folder, name, scope.folders())) {
    if (found.is_directory || found.is_link || !is_similar_name(found.name, name)) continue;
    const std::u16string path = folder + found.name;
    const std::u16string_view candidate_name =
        std::u16string_view(path).substr(set.run->base_dir.size());
    // Paths at or over the limit, the set's own recovery files, and names that is_input_name
    // reports as taken under kTakenByWorkFile are passed over.
    if (path.size() >= size_t(kPathLimit) || scope.recovery_files().contains(path) ||
        is_input_name(scope.input_names(), candidate_name, kTakenByWorkFile))
      continue;
    // Of a size that may hold some of its slices: from its tail (less a
    // byte) to the whole file and a slice more.
    platform::File candidate;
    int64_t z = 0;
    // For the 10000-byte file with 4096-byte slices and a tail of 1808, sizes from 1807 to 14096
    // pass.
    if (!candidate.open(path, platform::OpenMode::read) || !candidate.size(z) ||
        z < int64_t(tail) - 1 || z > size + int64_t(slice_size))
      continue;
    // Called for each candidate that passes the filters, just before its search; a failure ends
    // the whole scan with error.
    if (make_work_file() != run_status::ok) return run_status::error;
    progress_end();
    int count = 0;
    if (const run_status searched =
            search_candidate(buffer, file, tail, flags, path, candidate, z, work, set, context,
                             count);
        searched != run_status::ok)
      return searched;
    // A candidate that held no slices still gets its line when a progress line is open.
    if (count > 0 || progress_line_open()) {
      print_input_line(context.out, z, count, slices, kStatusFound,
                       console_text(candidate_name));
      console_flush();
    }
  }
  return run_status::ok;
}
