#include <cstring>

#include "checksum/burst.h"
#include "common/file_access.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "verify/found_slice.h"
#include "verify/search_additional_files.h"

namespace {

// Where the slice lies in its own file: a short file's only slice at 0,
// else the second slice.
int64_t own_place(const recovery_set& set, const slice_entry& slice) {
  return set.files[size_t(slice.file)].size <= int64_t(set.parameters.slice_size)
             ? 0
             : int64_t(set.parameters.slice_size);
}

}  // namespace

int search_short_slices(uint8_t* buffer, platform::File& searched, int64_t size,
                        work_files* owners, recovery_set& set, const check_context& context) {
  const int64_t slice_size = set.parameters.slice_size;
  if (size > 2 * slice_size) return 0;
  // Zeros after the end let the burst repair restore a slice whose last
  // bytes were cut off.
  if (file_read_data(searched, 0, buffer, size_t(size), context.out) != 0) return 0;
  std::memset(buffer + size, 0, kRestorableLength);
  search_marks marks{set, 0, searched, nullptr, context, 0, owners};
  for (size_t j = 0; j < set.slices.size(); ++j) {
    const slice_entry& slice = set.slices[j];
    const int64_t length = slice.length;
    if (length <= int64_t(kRestorableLength) || length >= slice_size ||
        set.files[size_t(slice.file)].size >= 2 * slice_size || size + 8 < length)
      continue;
    // An error ends the search (a write failed).
    bool found = false;
    const auto try_at = [&](int64_t at) {
      size_t burst = 0;
      uint8_t pattern[8];
      if (at + length > size + int64_t(kRestorableLength)) return run_status::ok;
      const int kind = slice_burst_repair(buffer + at, size_t(length), burst, pattern, slice.checksum);
      if (kind < 0) return run_status::ok;
      const run_status marked = mark_found(marks, int32_t(j), at, kind, buffer + at);
      if (kind == kFoundBurstRepaired) burst_apply(buffer + at, size_t(length), burst, pattern);
      found = true;
      return marked;
    };
    run_status tried = try_at(own_place(set, slice));
    for (int64_t at = size - length;
         tried == run_status::ok && !found && size > length && at <= size - length + 8; ++at)
      tried = try_at(at);
    if (tried != run_status::ok) break;
  }
  return marks.count;
}
