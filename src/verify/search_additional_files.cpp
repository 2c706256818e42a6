/*
 * Searches files beyond the input files for slices still lost: first the run's external files,
 * then, at levels with kLevelBaseDirectory, plain files directly in the base directory.
 * additional_search keeps the index of every full slice, the running count of held slices and, in
 * repair, the work files of all input files. run picks candidates through wanted, and process
 * opens each one and lists it. search either replays the cache or runs the fast and short-slice
 * searches, and partial-slice inference follows each file with finds. The walk ends once held
 * slices plus recovery blocks reach the slice count.
 */
#include "verify/search_additional_files.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <string>
#include <vector>

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "set/work_files.h"
#include "verify/check_flags.h"
#include "verify/input_names.h"
#include "verify/partial_slices.h"
#include "verify/report_lines.h"
#include "verify/search_scope.h"
#include "verify/slice_index.h"

namespace {

constexpr int kLevelBaseDirectory = 0x02;   // levels 2 and 3 search the base directory too

// The shortest lost slice worth looking for: the shortest lost tail above
// 8 bytes, or a whole slice. 0 when nothing longer than 8 bytes is lost.
int64_t shortest_lost(const recovery_set& set) {
  const uint32_t slice_size = set.parameters.slice_size;
  int64_t shortest = 0;
  for (const slice_entry& slice : set.slices.span()) {
    // Slices of kRestorableLength bytes or less are not counted as worth a search.
    if (slice.state.available() || slice.length <= kRestorableLength) continue;
    if (shortest == 0 || slice.length < shortest) shortest = slice.length;
  }
  // A shortest lost tail of 300 bytes with slices of 1024 gives 300.
  return shortest == 0 ? 0 : std::min<int64_t>(shortest, slice_size);
}

class additional_search {
 public:
  additional_search(uint8_t* buffer, int32_t recovery_avail, int flags, recovery_set& set,
                    search_scope& scope, const reporter& out)
      : buffer_(buffer),
        recovery_avail_(recovery_avail),
        flags_(flags),
        set_(set),
        scope_(scope),
        context_{out},
        externals_(set.run->external_files) {
    // Work files for every input file exist only in a repair run.
    if ((flags & kRepairRun) != 0) owners_.emplace(set);
  }

  // total_ once the search is over; empty when there was nothing to look for.
  run_status run(std::optional<int32_t>& total);

 private:
  // For example, 100 slices with 95 held and 5 intact recovery blocks are enough.
  bool enough() const { return total_ + recovery_avail_ >= set_.parameters.slice_count; }
  // Whether a file found on disk is one to search (by size and name).
  bool wanted(const std::u16string& path, int64_t size, int taken_modes) const;
  run_status process(const std::u16string& path);
  run_status search(platform::File& file, const std::u16string& path, int64_t size, int& count);

  uint8_t* const buffer_;
  const int32_t recovery_avail_;
  const int flags_;
  recovery_set& set_;
  search_scope& scope_;
  const check_context context_;
  const NameIndex externals_;
  std::optional<work_files> owners_;
  slice_index index_;
  int64_t shortest_ = 0;
  int32_t total_ = 0;
  bool headed_ = false;
};

run_status additional_search::run(std::optional<int32_t>& total) {
  shortest_ = shortest_lost(set_);
  // If there is nothing worth looking for, or the index could not be built, total stays empty.
  if (shortest_ == 0 || index_.build_full_slices(set_, context_.out) != 0) return run_status::ok;
  total_ = count_slices(set_, &slice_state::held);
  total = total_;
  const NameList& externals = set_.run->external_files;
  for (int at = 0; at < externals.length; at = next_name(externals, at)) {
    const std::u16string path(name_at(externals, at));
    platform::FileInfo info;
    // Files whose information cannot be read, or that are not wanted, are passed over.
    if (!platform::file_info(path, info) || !wanted(path, info.size, kTakenByWorkFile)) continue;
    const run_status processed = process(path);
    total = total_;
    // This is checked after each file, so the walk stops as soon as the set can be covered.
    if (processed != run_status::ok || enough()) return processed;
  }
  if ((flags_ & kLevelBaseDirectory) == 0) return run_status::ok;
  std::vector<platform::DirEntry> entries;
  if (!platform::list_directory(set_.run->base_dir, u"*", entries)) return run_status::ok;
  for (const platform::DirEntry& entry : entries) {
    // A link may lead out of the base directory: only what the user names
    // is read there.
    if (entry.is_directory || entry.is_link) continue;
    const std::u16string path = set_.run->base_dir + entry.name;
    // Base-directory files also skip names taken by a piece, and external files already searched
    // above.
    if (!wanted(path, entry.size, kTakenByWorkFile | kTakenByPiece) || externals_.contains(path))
      continue;
    const run_status processed = process(path);
    total = total_;
    if (processed != run_status::ok || enough()) return processed;
  }
  return run_status::ok;
}

bool additional_search::wanted(const std::u16string& path, int64_t size, int taken_modes) const {
  // A file shorter than the shortest lost slice by more than kRestorableLength cannot hold it, and
  // recovery files are always skipped.
  if (size < shortest_ - int64_t(kRestorableLength) || scope_.recovery_files().contains(path))
    return false;
  // Outside the base directory every file qualifies; inside it, only names that are not input
  // names under taken_modes.
  return !starts_with_dir(path, set_.run->base_dir) ||
         !is_input_name(scope_.input_names(),
                        std::u16string_view(path).substr(set_.run->base_dir.size()), taken_modes);
}

run_status additional_search::process(const std::u16string& path) {
  if (!headed_) {
    context_.out.print("\nadditional file :\n");
    context_.out.print("         size  slice :  file name\n");
    headed_ = true;
  }
  platform::File file;
  int64_t size = 0;
  // A file that cannot be opened or sized is skipped without a message, and the search goes on.
  if (!file.open(path, platform::OpenMode::read) || !file.size(size)) return run_status::ok;
  progress_end();
  int count = 0;
  if (const run_status searched = search(file, path, size, count); searched != run_status::ok)
    return searched;
  if (count > 0) {
    // found_now is cleared on every slice, so the index search of the next file does not skip the
    // slices found here. total_ is recounted before inference adds its classes to count.
    for (slice_entry& slice : set_.slices.span()) slice.state.found_now = false;
    total_ = count_slices(set_, &slice_state::held);
    count += infer_partial_slices_all(file, size, owners_ ? &*owners_ : nullptr, set_,
                                      context_.out);
  }
  file.close();
  // The file is listed when it held slices or when a progress line is open.
  if (count > 0 || progress_line_open()) {
    // A file of the base directory by its name, any other by its path.
    const std::u16string shown = compare_directories(path, set_.run->base_dir) == 0
                                     ? path.substr(file_name_part(path))
                                     : std::u16string(display_path(path));
    progress_end();
    const std::string text = console_text(shown);
    context_.out.print("%13" PRId64 " %6d : \"%.*s\"\n", size, count,
                       static_cast<int>(text.size()), text.data());
    console_flush();
  }
  return run_status::ok;
}

// The slices in the open file: replayed by the cache, or searched; count
// receives their number.
run_status additional_search::search(platform::File& file, const std::u16string& path,
                                     int64_t size, int& count) {
  verification_cache& cache = cache_of(set_);
  const int cache_flags = kCacheAnySlices | ((flags_ & kRepairRun) != 0 ? kCacheRepair : 0);
  platform::FileIdentity id;
  // A return of 1 means the cache replayed this file's earlier result into count.
  if (cache_search_lookup(cache, file, nullptr, -1, id, cache_flags, count, set_) == 1) {
    // A replay that failed (reported) counts nothing.
    if (count < 0) count = 0;
    return run_status::ok;
  }
  work_files* owners = owners_ ? &*owners_ : nullptr;
  const int64_t slice_size = set_.parameters.slice_size;
  run_status status = run_status::ok;
  // The fast search needs at least a whole slice. The short-slice search runs only when that found
  // nothing and the file is at most two slices: with slices of 1024, a file of 1500 gets both and
  // one of 3000 gets only the first.
  if (size >= slice_size)
    status = search_all_slices(buffer_, index_, path, file, size, owners, set_, context_, count);
  if (status == run_status::ok && count == 0 && size <= 2 * slice_size)
    count = search_short_slices(buffer_, file, size, owners, set_, context_);
  // A search called off keeps no record.
  cache_search_finish(cache, -1, id, cache_flags, status == run_status::ok ? count : -1);
  return status;
}

}  // namespace

// A fresh search object is made per call, so no index, count or work file outlives it.
run_status search_additional_files(uint8_t* buffer, int32_t recovery_avail, int flags,
                                   recovery_set& set, search_scope& scope, const reporter& out,
                                   std::optional<int32_t>& total) {
  additional_search search(buffer, recovery_avail, flags, set, scope, out);
  return search.run(total);
}
