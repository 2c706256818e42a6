/*
 * Records slices that a search found. mark_found writes or copies a newly found slice into
 * repair's work file, marks it found and counts it once per search. note_found then sends it to
 * the verification cache and the test hook. While a search_ahead_scope lives on the thread, notes
 * go into that scope instead, and hand_on_notes replays them later in order.
 */
#include "verify/found_slice.h"

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/file_access.h"
#include "set/recovery_set.h"
#include "set/work_files.h"

namespace {

found_slice_hook found_hook = nullptr;
// Per thread, so a search made ahead on another thread diverts only its own notes; the destructor
// sets it back to null.
thread_local search_ahead_scope* ahead_scope = nullptr;

}  // namespace

void set_found_slice_hook(found_slice_hook hook) { found_hook = hook; }

search_ahead_scope::search_ahead_scope(std::atomic<int64_t>& done,
                                       const std::function<run_status()>& stop,
                                       std::vector<found_note>& notes, std::string& report)
    : report_(report), done_(done), stop_(stop), notes_(notes) {
  ahead_scope = this;
}

search_ahead_scope::~search_ahead_scope() { ahead_scope = nullptr; }

search_ahead_scope* search_ahead_scope::current() { return ahead_scope; }

void note_found(recovery_set& set, const found_note& found) {
  if (ahead_scope != nullptr) {
    ahead_scope->note(found);
    return;
  }
  cache_search_add_slice(cache_of(set), found.slice, uint8_t(found.kind), found.position);
  if (found.counted && found_hook != nullptr) found_hook(found.slice, found.kind, found.position);
}

void hand_on_notes(const std::vector<found_note>& notes, recovery_set& set) {
  for (const found_note& found : notes) note_found(set, found);
}

run_status mark_found(search_marks& marks, int32_t slice, int64_t position, int kind,
                      const uint8_t* bytes) {
  slice_entry& entry = marks.set.slices[size_t(slice)];
  if (!entry.state.available()) {
    platform::File* work = marks.work;
    int32_t first = marks.first;
    // With owners the slice may belong to any input file, so the work file and the first slice
    // come from the file that owns it.
    if (marks.owners != nullptr) {
      first = marks.set.files[size_t(entry.file)].first_slice;
      work = marks.owners->open(entry.file);
      if (work == nullptr) return run_status::error;
    }
    if (work != nullptr) {
      // The slice's offset in its input file: slice 12 with first 10 and slice size 4096 goes to
      // 8192.
      const int64_t place = int64_t(slice - first) * marks.set.parameters.slice_size;
      if (bytes != nullptr) {
        if (file_write_data(*work, place, bytes, entry.length) != 0) {
          print("file_write_data, %d\n", slice);
          return run_status::error;
        }
      } else if (file_copy_data(marks.searched, position, *work, place, entry.length) != 0) {
        print("file_copy_data, %d\n", slice);
        return run_status::error;
      }
    }
    // Intact now, whatever damage class a guess at its place had given it.
    entry.state = {slice_how::found};
  }
  // found_now keeps a slice found twice in one search from being counted or noted twice, and
  // found_at keeps its first position.
  if (!entry.state.found_now) {
    entry.found_at = position;
    ++marks.count;
    note_found(marks.set, {slice, kind, position, true});
  }
  entry.state.found_now = true;
  return run_status::ok;
}
