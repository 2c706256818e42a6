#include "verify/check_input_file.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "cache/verification_cache.h"
#include "common/file_access.h"
#include "common/memory_budget.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/check_flags.h"
#include "verify/checks_ahead.h"
#include "verify/damaged_file_search.h"
#include "verify/find_elsewhere.h"
#include "verify/found_slice.h"
#include "verify/partial_slices.h"
#include "verify/report_lines.h"
#include "verify/search_scope.h"
#include "verify/search_similar_files.h"
#include "verify/verify_file.h"

namespace {

struct input_check {
  recovery_set& set;
  int32_t file;
  int flags;
  work_file_maker make_work;   // repair's, or null
  std::string_view shown;
  std::u16string path;
  int64_t size;       // recorded
  int32_t slices;     // n
  uint32_t tail;      // length of the last slice
  platform::File work;
  // The file's identity as the cache read it; with a failed read of the
  // file the search of it is not kept (the read may succeed next time).
  platform::FileIdentity id;
  bool read_failed = false;
  // What the check says and counts: in turn, or kept by a search ahead.
  check_context context;
  uint8_t* buffer = nullptr;   // the fast search's 3 slices, or null
  bool linked = false;         // a folder on the path is a link: nothing is read there

  file_entry& entry() { return set.files[size_t(file)]; }
  slice_entry& slice(int32_t i) { return set.slices[size_t(entry().first_slice + i)]; }

  // Repair's work file, made once; its name goes into the set's slot of
  // the file, which only the file's check touches. A failure is told to out.
  run_status make_work_file(const reporter& out) {
    if (make_work == nullptr || work.is_open()) return run_status::ok;
    std::u16string made;
    work = make_work(set.run->base_dir, path, size, made, out);
    if (work.is_open()) {
      set.work_names[size_t(file)] = std::move(made);
      return run_status::ok;
    }
    out.print_with_path("cannot create file, %s\n", display_path(made));
    return run_status::error;
  }
};

// The work file made for the file goes, open or not.
void drop_work_file(platform::File& work, recovery_set& set, int32_t file) {
  work.close();
  std::u16string& name = set.work_names[size_t(file)];
  if (name.empty()) return;
  platform::delete_file(name);
  name.clear();
}

// The leading slices verified in place count as found at their places, so
// that the slices placed by their neighbours can lean on them; repair copies
// them into the work file as they are.
run_status record_leading_slices(input_check& check, platform::File& input, int32_t leading) {
  const uint32_t slice_size = check.set.parameters.slice_size;
  for (int32_t i = 0; i < leading; ++i) {
    const int64_t at = int64_t(i) * slice_size;
    const int32_t number = check.entry().first_slice + i;
    check.slice(i).found_at = at;
    note_found(check.set, check.context, {number, kFoundExact, at, false});
    if (!check.work.is_open()) continue;
    if (file_copy_data(input, at, check.work, at, check.slice(i).length, check.context.out) !=
        0) {
      check.context.out.print("file_copy_data, %d\n", number);
      return run_status::error;
    }
  }
  return run_status::ok;
}

// The leading slices recorded and the others searched for; found receives
// the slices found.
run_status search_slices(input_check& check, uint8_t* buffer, platform::File& input,
                         int64_t actual, int32_t leading, int& found) {
  if (const run_status recorded = record_leading_slices(check, input, leading);
      recorded != run_status::ok)
    return recorded;
  platform::File* work = check.work.is_open() ? &check.work : nullptr;
  return search_damaged_file(buffer, check.file, check.tail, check.path, input, work, actual,
                             leading, check.flags, check.set, check.context, found);
}

// Whether the file has slices to search for at all.
bool searchable(const input_check& check, int64_t actual) {
  return check.set.parameters.slice_size > kRestorableLength &&
         actual + kRestorableLength >= check.tail;
}

// The slices of a damaged file that can be had from it, into found. ahead
// is the search made ahead, taken.
run_status find_slices(input_check& check, uint8_t* buffer, platform::File& input,
                       int64_t actual, int32_t leading, const ahead_search* ahead, int& found) {
  found = 0;
  if (check.set.parameters.slice_size <= kRestorableLength) {
    found = check.slices;
    return run_status::ok;
  }
  if (!searchable(check, actual)) return run_status::ok;
  verification_cache& cache = cache_of(check.set);
  platform::File* work = check.work.is_open() ? &check.work : nullptr;
  const int flags = ((check.flags & kSimpleSearch) != 0 ? kCacheSimpleSearch : 0) |
                    ((check.flags & kRepairRun) != 0 ? kCacheRepair : 0);
  // An earlier search of the unchanged file is replayed.
  const bool keep = !check.read_failed;
  if (keep && cache_search_lookup(cache, input, work, check.file, check.id, flags, found,
                                  check.set) == 1) {
    if (found < 0) return run_status::error;   // the replay printed why
  } else {
    run_status searched = run_status::ok;
    if (ahead != nullptr) {
      hand_on_notes(ahead->notes, check.set);
      if (!ahead->report.empty()) check.context.out.print("%s", ahead->report.c_str());
      found = ahead->found;
      searched = ahead->status;
    } else {
      searched = search_slices(check, buffer, input, actual, leading, found);
    }
    // A failed search is not kept: the cache drops the record.
    if (keep) cache_search_finish(cache, check.file, check.id, flags,
                                  searched == run_status::ok ? found : -1);
    if (searched != run_status::ok) return searched;
  }
  found = add_partial_slices(found, check.file, input, work, actual, check.set,
                             check.context.out);
  return run_status::ok;
}

void mark_all_slices(input_check& check, slice_how how) {
  for (int32_t i = 0; i < check.slices; ++i) check.slice(i).state = {how};
}

// A complete copy was found at name: its slices are all there, and repair
// moves it into place instead of rebuilding.
run_status settle_copy(input_check& check, bool damaged, int32_t found,
                       const std::u16string& name, search_scope& scope) {
  mark_all_slices(check, slice_how::in_complete_file);
  drop_work_file(check.work, check.set, check.file);
  const reporter& out = check.context.out;
  if (const run_status added = scope.add_found_name(check.file, name, out);
      added != run_status::ok)
    return added;
  check.entry().state = file_state::moved;
  if (damaged) {
    print_input_line(out, check.size, found, check.slices, kStatusDamaged, check.shown);
  } else {
    print_input_line(out, check.size, 0, check.slices, kStatusMissing, check.shown);
  }
  const std::u16string_view own = name_at(check.set.names, check.entry().name);
  print_input_line(out, check.size, check.slices, check.slices,
                   compare_directories(own, name) == 0 ? kStatusMisnamed : kStatusMoved,
                   console_text(name));
  return run_status::ok;
}

// A file that is not complete where it belongs: damaged (open) or missing.
run_status settle_incomplete(input_check& check, bool damaged, int32_t found,
                             search_scope& scope) {
  const uint32_t slice_size = check.set.parameters.slice_size;
  const reporter& out = check.context.out;
  if (damaged && found == check.slices) {
    check.entry().state = file_state::damaged;
    print_input_line(out, check.size, found, check.slices, kStatusDamaged, check.shown);
    return run_status::ok;
  }
  std::u16string copy;
  if (const run_status located = locate_complete_copy(check.file, check.set, scope, copy);
      located != run_status::ok)
    return located;
  if (!copy.empty()) return settle_copy(check, damaged, found, copy, scope);
  check.entry().state = damaged ? file_state::damaged : file_state::missing;
  if (damaged) {
    print_input_line(out, check.size, found, check.slices, kStatusDamaged, check.shown);
    if ((check.flags & kSimpleSearch) != 0) return run_status::ok;
  } else if (slice_size <= kRestorableLength) {
    print_input_line(out, check.size, check.slices, check.slices, kStatusMissing, check.shown);
    return run_status::ok;
  } else {
    print_input_line(out, check.size, 0, check.slices, kStatusMissing, check.shown);
  }
  if (check.size > kRestorableLength && !check.linked) {
    const run_status similar = search_similar_files(
        check.buffer, check.file, check.flags, check.work,
        [&check, &out] { return check.make_work_file(out); }, check.set, scope, check.context);
    if (similar != run_status::ok) return similar;
  }
  if (const run_status made = check.make_work_file(out); made != run_status::ok) return made;
  check.work.close();
  return run_status::ok;
}

// The paths are given: a checking thread must not read the set's names,
// which the main thread adds to.
input_check start_check(recovery_set& set, int32_t file, int flags, work_file_maker make_work,
                        std::string_view shown, std::u16string path,
                        const check_context& context) {
  const file_entry& entry = set.files[size_t(file)];
  const uint32_t slice_size = set.parameters.slice_size;
  const uint32_t rest = uint32_t(uint64_t(entry.size) % slice_size);
  return input_check{set,
                     file,
                     flags,
                     make_work,
                     shown,
                     std::move(path),
                     entry.size,
                     int32_t(slice_count(uint64_t(entry.size), slice_size)),
                     rest == 0 ? slice_size : rest,
                     {},
                     {},
                     false,
                     context};
}

// The file's slices as they were before the search made ahead, and no work
// file: the file is checked in turn as if nothing had been done ahead.
void give_back(ahead_search& ahead, input_check& check) {
  const std::span<slice_entry> own = file_slices(check.set, check.file);
  std::copy(ahead.before.begin(), ahead.before.end(), own.begin());
  drop_work_file(ahead.work, check.set, check.file);
  ahead.notes.clear();
  ahead.report.clear();
  ahead.status = run_status::ok;
  ahead.found = kNotSearched;
}

// On a checking thread, once the file's check ahead has failed: the search
// find_slices would make in turn, kept with what it said for the turn,
// whether it succeeded or not. The search changes only the file's own
// slice entries and work file name, which nothing else touches before the
// file's turn. Without a buffer or a work file nothing is searched here:
// the turn searches, and says why when it cannot either.
void search_ahead(ahead_check& failed, platform::File& input, int flags,
                  work_file_maker make_work, const std::function<run_status()>& stop,
                  ahead_search& ahead, recovery_set& set) {
  ahead_notes notes{failed.done, stop, ahead.notes};
  input_check check =
      start_check(set, failed.file, flags, make_work, {}, failed.path,
                  {reporter(ahead.report), &notes});
  // The size the check read the file at, which its turn takes it at too.
  const int64_t actual = failed.id.size;
  if (!searchable(check, actual)) return;
  const size_t bytes = 3 * size_t(set.parameters.slice_size);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
  if (!buffer) return;
  std::string unsaid;   // the turn tries again and says it
  if (check.make_work_file(reporter(unsaid)) != run_status::ok) return;
  const std::span<slice_entry> own = file_slices(set, check.file);
  ahead.before.assign(own.begin(), own.end());
  mark_leading_slices(check.file, failed.leading, set);
  int found = 0;
  ahead.status = search_slices(check, buffer.get(), input, actual, failed.leading, found);
  ahead.work = std::move(check.work);
  ahead.found = found;
}

}  // namespace

bool may_search_ahead(const recovery_set& set, int flags) {
  const uint64_t buffers =
      3 * uint64_t(set.parameters.slice_size) * uint64_t(set.run->machine.cpu_count + 1);
  return (flags & kSimpleSearch) == 0 && !cache_of(set).on &&
         buffers <= memory_budget(set.run->machine.memory_eighths);
}

void plan_input_check(int32_t file, int flags, work_file_maker make_work, bool searches_ahead,
                      recovery_set& set, ahead_check& check, ahead_search& search) {
  const file_entry& entry = set.files[size_t(file)];
  if (entry.size <= 0 || behind_linked_folder(set, file)) return;
  std::u16string path = input_path(set, file);
  platform::File input;
  int64_t actual = 0;
  platform::FileIdentity id;
  file_state known = file_state::unchecked;
  if (!input.open(path, platform::OpenMode::read) || !input.size(actual) || actual < entry.size ||
      cache_lookup_state(cache_of(set), file, known, id, input) < 0 ||
      known != file_state::unchecked)
    return;
  check.file = file;
  check.title = path;
  check.path = std::move(path);
  check.counting = true;
  if (!searches_ahead) return;
  check.after_failure = [&set, &search, flags, make_work](ahead_check& failed,
                                                          platform::File& opened,
                                                          const std::function<run_status()>& stop) {
    search_ahead(failed, opened, flags, make_work, stop, search, set);
  };
}

run_status check_input_file(uint8_t* buffer, std::string_view shown, int32_t file, int flags,
                            work_file_maker make_work, const ahead_check& early,
                            recovery_set& set, search_scope& scope, const reporter& out,
                            ahead_search* ahead) {
  input_check check =
      start_check(set, file, flags, make_work, shown, input_path(set, file), {out});
  check.buffer = buffer;
  check.linked = behind_linked_folder(set, file);
  if (check.linked) print_linked_folder(out, check.path);
  platform::File input;
  int64_t actual = 0;
  // The state a stored result of the unchanged file gives, or unchecked.
  file_state known = file_state::unchecked;
  const bool opened = !check.linked && input.open(check.path, platform::OpenMode::read) &&
                      input.size(actual) &&
                      cache_lookup_state(cache_of(set), file, known, check.id, input) >= 0;
  const bool unknown = known == file_state::unchecked;
  const bool early_counts =
      opened && unknown && early.result != kNotChecked && early.id == check.id;
  // A search made ahead of a file that has changed since is given back
  // before anything else looks at the file's slices.
  if (ahead != nullptr && ahead->found != kNotSearched && !early_counts) give_back(*ahead, check);
  if (ahead != nullptr && ahead->found == kNotSearched) ahead = nullptr;
  if (!opened) {
    input.close();
    return settle_incomplete(check, false, 0, scope);
  }
  int32_t leading = 0;
  if (known == file_state::complete || known == file_state::appended ||
      (unknown && actual >= check.size)) {
    int result = kFileIntact;
    if (early_counts) {
      result = early.result;
      leading = early.leading;
      mark_leading_slices(file, leading, set);
    } else if (unknown) {
      result = verify_file(file, &leading, check.path, input, set);
    }
    if (result == kFileCheckCancelled) return run_status::cancelled;
    check.read_failed = result == kFileReadFailed;
    if (result == kFileIntact) {
      input.close();
      mark_all_slices(check, slice_how::in_complete_file);
      const file_state state = actual > check.size ? file_state::appended : file_state::complete;
      if (unknown) cache_store_state(cache_of(set), file, state, check.id);
      check.entry().state = state;
      print_input_line(out, check.size, check.slices, check.slices,
                       state == file_state::appended ? kStatusAppended : kStatusComplete, shown);
      return run_status::ok;
    }
  }
  if (ahead != nullptr) check.work = std::move(ahead->work);
  if (const run_status made = check.make_work_file(out); made != run_status::ok) return made;
  int found = 0;
  const run_status searched = find_slices(check, buffer, input, actual, leading, ahead, found);
  input.close();
  // What was copied goes to the disk while the other files are searched:
  // the rebuilt file is flushed before it replaces this one.
  if (check.work.is_open()) check.work.start_writeback();
  if (searched != run_status::ok) return searched;
  return settle_incomplete(check, true, found, scope);
}
