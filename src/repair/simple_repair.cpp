#include "repair/simple_repair.h"

#include <string>

#include "cache/verification_cache.h"
#include "common/directories.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "common/test_hook.h"
#include "platform/platform.h"
#include "repair/copy_in.h"
#include "repair/keep_old.h"
#include "repair/move_aside.h"
#include "repair/repair_lines.h"
#include "repair/repair_paths.h"
#include "repair/replace_file.h"
#include "repair/shorten_file.h"
#include "set/recovery_set.h"

namespace {

// Tries create once more after making the folders above path when the
// first try failed for a missing folder.
template <typename Create>
bool with_folders(std::u16string_view path, Create create) {
  if (create()) return true;
  if (platform::error_kind(platform::last_error()) != platform::ErrorKind::not_found) return false;
  return create_directory(path) == 0 && create();
}

// A new empty file. A link at the name (one that leads nowhere, or the
// check would have found the file) goes first: nothing is created through it.
bool create_empty_file(std::u16string_view path, KeepOld keep) {
  platform::FileInfo entry;
  if (platform::entry_info(path, entry) && entry.is_link) move_aside(path, keep);
  return with_folders(path, [&] {
    platform::File file;
    return file.open(path, platform::OpenMode::create_new);
  });
}

bool create_folder(std::u16string path, KeepOld keep) {
  if (!path.empty() && is_separator(path.back())) path.pop_back();
  const auto make = [&] {
    if (platform::make_directory(path)) return true;
    if (platform::error_kind(platform::last_error()) != platform::ErrorKind::exists) return false;
    platform::FileInfo entry;
    if (platform::entry_info(path, entry) && entry.is_directory) return true;
    // A file (or a link) holds the name: it makes way.
    move_aside(path, keep);
    return platform::make_directory(path);
  };
  return with_folders(path, make);
}

// Puts the complete copy of file f found elsewhere in its place: moved
// there when the name is free, else copied in, so that nothing the user
// keeps under the name or under the copy's is taken away. A folder moves.
// Ok, or cancelled; done tells whether it is in its place.
run_status bring_back(recovery_set& set, int32_t f, const std::u16string& path, KeepOld keep,
                      bool& done) {
  platform::FileInfo entry;
  const bool taken = platform::entry_info(path, entry) ||
                     platform::error_kind(platform::last_error()) != platform::ErrorKind::not_found;
  if (taken && set.files[size_t(f)].state == file_state::moved) return copy_in(set, f, keep, done);
  done = replace_file(path, found_path(set, f), keep) == 0;
  return run_status::ok;
}

// Whether mend_file has something to do for an entry in this state.
bool mendable(file_state state) {
  return state == file_state::appended || found_elsewhere(state) ||
         state == file_state::missing || state == file_state::folder_missing;
}

// Mends entry f, whose state is mendable. Ok, or cancelled; done tells
// whether it is in its place now.
run_status mend_file(recovery_set& set, int32_t f, KeepOld keep, bool& done) {
  file_entry& file = set.files[size_t(f)];
  const std::u16string path = input_path(set, f);
  const bool moved = found_elsewhere(file.state);
  // Nothing is changed where a linked folder leads, outside the base
  // directory or not.
  const bool linked = leads_through_link(set.run->base_dir, path) ||
                      (moved && leads_through_link(set.run->base_dir, found_path(set, f)));
  done = false;
  run_status status = run_status::ok;
  switch (file.state) {
    case file_state::appended:
      done = !linked && shorten_file(path, file.size, keep) == 0;
      break;
    case file_state::moved:
    case file_state::folder_moved:
      if (!linked) status = bring_back(set, f, path, keep, done);
      break;
    case file_state::missing:   // an empty file: non-empty ones are rebuilt
      done = !linked && create_empty_file(path, keep);
      break;
    case file_state::folder_missing:
      done = !linked && create_folder(path, keep);
      break;
    default:
      break;
  }
  if (status != run_status::ok || !done) return status;
  // Empty entries have nothing the cache keeps.
  if (file.size > 0) cache_mark_repaired(cache_of(set), f, path);
  file.state = once_in_place(file.state);
  return run_status::ok;
}

}  // namespace

run_status simple_repair(recovery_set& set, uint32_t& count) {
  count = 0;
  const KeepOld keep = set.run->keep_old;
  for (int32_t f = 0; f < static_cast<int32_t>(set.files.size()); ++f) {
    const file_entry& file = set.files[size_t(f)];
    if (file.size > 0 && needs_rebuild(file.state)) {
      ++count;
      continue;
    }
    reach_step("mending");
    if (!mendable(file.state)) continue;
    bool done = false;
    if (const run_status mended = mend_file(set, f, keep, done); mended != run_status::ok)
      return mended;
    print_repair_line(done ? kRepairRestored : kRepairFailed, set, f);
  }
  return run_status::ok;
}
