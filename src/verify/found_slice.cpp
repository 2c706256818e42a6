#include "verify/found_slice.h"

#include "cache/verification_cache.h"
#include "common/console.h"
#include "common/file_access.h"
#include "set/recovery_set.h"
#include "set/work_files.h"

namespace {

found_slice_hook found_hook = nullptr;

}  // namespace

void set_found_slice_hook(found_slice_hook hook) { found_hook = hook; }

int mark_found(search_marks& marks, int32_t slice, int64_t position, int kind,
               const uint8_t* bytes) {
  slice_entry& entry = marks.set.slices[size_t(slice)];
  if ((entry.state & kSliceHowMask) == kSliceLost) {
    platform::File* work = marks.work;
    int32_t first = marks.first;
    if (marks.owners != nullptr) {
      first = marks.set.files[size_t(entry.file)].first_slice;
      work = marks.owners->open(entry.file);
      if (work == nullptr) return -1;
    }
    if (work != nullptr) {
      const int64_t place = int64_t(slice - first) * marks.set.parameters.slice_size;
      if (bytes != nullptr) {
        if (file_write_data(*work, place, bytes, entry.length) != 0) {
          print("file_write_data, %d\n", slice);
          return -1;
        }
      } else if (file_copy_data(marks.searched, position, *work, place, entry.length) != 0) {
        print("file_copy_data, %d\n", slice);
        return -1;
      }
    }
    // Intact now, whatever damage class a guess at its place had given it.
    entry.state = kSliceFound;
  }
  if ((entry.state & kSliceFoundNow) == 0) {
    entry.found_at = position;
    ++marks.count;
    cache_search_add_slice(cache_of(marks.set), slice, uint8_t(kind), position);
    if (found_hook != nullptr) found_hook(slice, kind, position);
  }
  entry.state |= kSliceFoundNow;
  return 0;
}
