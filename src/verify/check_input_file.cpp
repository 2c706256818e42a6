#include "verify/check_input_file.h"

#include <string>

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"
#include "format/bodies.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/checks_ahead.h"
#include "verify/damaged_file_search.h"
#include "verify/file_states.h"
#include "verify/find_elsewhere.h"
#include "verify/found_slice.h"
#include "verify/partial_slices.h"
#include "verify/report_lines.h"
#include "verify/search_similar_files.h"
#include "verify/verify_file.h"
#include "verify/work_file.h"

namespace {

struct input_check {
  recovery_set& set;
  int32_t file;
  int flags;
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
  uint8_t* buffer = nullptr;   // the fast search's 3 slices, or null

  file_entry& entry() { return set.files[size_t(file)]; }
  slice_entry& slice(int32_t i) { return set.slices[size_t(entry().first_slice + i)]; }
  bool repairing() const { return (flags & kRepairRun) != 0; }

  // Repair's work file, created once. 0, or 1 after the message.
  int make_work_file() {
    if (!repairing() || work.is_open()) return 0;
    const std::u16string name = work_path(set, file);
    work = create_work_file(name, size);
    if (work.is_open()) return 0;
    print_with_path("cannot create file, %s\n", display_path(name));
    return 1;
  }
};

// The leading slices verified in place count as found at their places, so
// that the slices placed by their neighbours can lean on them; repair copies
// them into the work file as they are. 0, or 1 after the message.
int record_leading_slices(input_check& check, platform::File& input, int32_t leading) {
  const uint32_t slice_size = check.set.parameters.slice_size;
  for (int32_t i = 0; i < leading; ++i) {
    const int64_t at = int64_t(i) * slice_size;
    const int32_t number = check.entry().first_slice + i;
    check.slice(i).found_at = at;
    cache_search_add_slice(cache_of(check.set), number, kFoundExact, at);
    if (!check.repairing()) continue;
    if (file_copy_data(input, at, check.work, at, check.slice(i).length) != 0) {
      print("file_copy_data, %d\n", number);
      return 1;
    }
  }
  return 0;
}

// The slices of a damaged file that can be had from it: found (>= 0), or
// the negated result of the check.
int find_slices(input_check& check, uint8_t* buffer, platform::File& input, int64_t actual,
                int32_t leading) {
  if (check.set.parameters.slice_size <= kRestorableLength) return check.slices;
  if (actual + kRestorableLength < check.tail) return 0;
  verification_cache& cache = cache_of(check.set);
  platform::File* work = check.work.is_open() ? &check.work : nullptr;
  const int flags = ((check.flags & kSimpleSearch) != 0 ? kCacheSimpleSearch : 0) |
                    (check.repairing() ? kCacheRepair : 0);
  // An earlier search of the unchanged file is replayed.
  int found = 0;
  const bool keep = !check.read_failed;
  if (!keep || cache_search_lookup(cache, input, work, check.file, check.id, flags, found,
                                   check.set) != 1) {
    found = record_leading_slices(check, input, leading) != 0
                ? -1
                : search_damaged_file(buffer, check.file, check.tail, check.path, input, work,
                                      actual, leading, check.flags, check.set);
    if (keep) cache_search_finish(cache, check.file, check.id, flags, found);
  }
  return add_partial_slices(found, check.file, input, work, actual, check.set);
}

void mark_all_slices(input_check& check, int32_t state) {
  for (int32_t i = 0; i < check.slices; ++i) check.slice(i).state = state;
}

// A complete copy was found at name: its slices are all there, and repair
// moves it into place instead of rebuilding. 0, or 1 after the message.
int settle_copy(input_check& check, bool damaged, int32_t found, const std::u16string& name) {
  mark_all_slices(check, kSliceInCompleteFile);
  if (check.work.is_open()) {
    check.work.close();
    platform::delete_file(work_path(check.set, check.file));
  }
  const int32_t offset = check.set.names.length;
  if (add_file_path(check.set.names, name) != 0) {
    print("add_file_path\n");
    return 1;
  }
  check.entry().found_name = offset;
  check.entry().state = kFileMoved;
  if (damaged) {
    print_input_line(check.size, found, check.slices, kStatusDamaged, check.shown);
  } else {
    print_input_line(check.size, 0, check.slices, kStatusMissing, check.shown);
  }
  const std::u16string_view own = name_at(check.set.names, check.entry().name);
  print_input_line(check.size, check.slices, check.slices,
                   compare_directories(own, name) == 0 ? kStatusMisnamed : kStatusMoved,
                   console_text(name));
  return 0;
}

// A file that is not complete where it belongs: damaged (open) or missing.
int settle_incomplete(input_check& check, bool damaged, int32_t found) {
  const uint32_t slice_size = check.set.parameters.slice_size;
  if (damaged && found == check.slices) {
    check.entry().state = kFileDamaged;
    print_input_line(check.size, found, check.slices, kStatusDamaged, check.shown);
    return 0;
  }
  std::u16string copy;
  const int located = locate_complete_copy(check.file, check.set, copy);
  if (located == 2) return 2;
  if (located == 1) return settle_copy(check, damaged, found, copy);
  check.entry().state = damaged ? kFileDamaged : kFileMissing;
  if (damaged) {
    print_input_line(check.size, found, check.slices, kStatusDamaged, check.shown);
    if ((check.flags & kSimpleSearch) != 0) return 0;
  } else if (slice_size <= kRestorableLength) {
    print_input_line(check.size, check.slices, check.slices, kStatusMissing, check.shown);
    return 0;
  } else {
    print_input_line(check.size, 0, check.slices, kStatusMissing, check.shown);
  }
  if (check.size > kRestorableLength) {
    const int similar = search_similar_files(check.buffer, check.file, check.flags, check.work,
                                             [&check] { return check.make_work_file(); }, check.set);
    if (similar != 0) return similar;
  }
  if (check.make_work_file() != 0) return 1;
  check.work.close();
  return 0;
}

}  // namespace

void plan_input_check(int32_t file, recovery_set& set, ahead_check& check) {
  const file_entry& entry = set.files[size_t(file)];
  if (entry.size <= 0) return;
  std::u16string path = input_path(set, file);
  platform::File input;
  int64_t actual = 0;
  platform::FileIdentity id;
  int32_t known = -1;
  if (!input.open(path, platform::OpenMode::read) || !input.size(actual) || actual < entry.size ||
      cache_lookup_state(cache_of(set), file, known, id, input) < 0 || known >= 0)
    return;
  check.file = file;
  check.title = path;
  check.path = std::move(path);
  check.counting = true;
}

int check_input_file(uint8_t* buffer, std::string_view shown, int32_t file, int flags,
                     const ahead_check& early, recovery_set& set) {
  const file_entry& entry = set.files[size_t(file)];
  const uint32_t slice_size = set.parameters.slice_size;
  const uint32_t rest = uint32_t(uint64_t(entry.size) % slice_size);
  input_check check{set,        file,
                    flags,      shown,
                    input_path(set, file),
                    entry.size, int32_t(slice_count(uint64_t(entry.size), slice_size)),
                    rest == 0 ? slice_size : rest, {},
                    {},         false};

  check.buffer = buffer;
  platform::File input;
  int64_t actual = 0;
  // The state a stored result of the unchanged file gives, or -1.
  int32_t known = -1;
  if (!input.open(check.path, platform::OpenMode::read) || !input.size(actual) ||
      cache_lookup_state(cache_of(set), file, known, check.id, input) < 0) {
    input.close();
    return settle_incomplete(check, false, 0);
  }
  int32_t leading = 0;
  if (known == kFileComplete || known == kFileAppended || (known < 0 && actual >= check.size)) {
    int result = kFileIntact;
    if (known < 0 && early.result != kNotChecked && early.id == check.id) {
      result = early.result;
      leading = early.leading;
      mark_leading_slices(file, leading, set);
    } else if (known < 0) {
      result = verify_file(file, &leading, check.path, input, set);
    }
    if (result == kFileCheckCancelled) return 2;
    check.read_failed = result == kFileReadFailed;
    if (result == kFileIntact) {
      input.close();
      mark_all_slices(check, kSliceInCompleteFile);
      const bool appended = actual > check.size;
      if (known < 0)
        cache_store_state(cache_of(set), file, appended ? kFileAppended : kFileComplete, check.id);
      check.entry().state = appended ? kFileAppended : kFileComplete;
      print_input_line(check.size, check.slices, check.slices,
                       appended ? kStatusAppended : kStatusComplete, shown);
      return 0;
    }
  }
  if (check.make_work_file() != 0) return 1;
  const int found = find_slices(check, buffer, input, actual, leading);
  input.close();
  // What was copied goes to the disk while the other files are searched:
  // the rebuilt file is flushed before it replaces this one.
  if (check.work.is_open()) check.work.start_writeback();
  if (found < 0) return -found;
  return settle_incomplete(check, true, found);
}
