/*
 * Searches a damaged input file for its slices: first with the fast search when the flags allow it
 * and a buffer exists, then with the simple search when the fast one was skipped or failed.
 */
#include "verify/damaged_file_search.h"

#include "cache/verification_cache.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "verify/check_flags.h"
#include "verify/slice_search.h"

run_status search_damaged_file(uint8_t* buffer, int32_t file, uint32_t tail,
                               std::u16string_view path, platform::File& searched,
                               platform::File* work, int64_t size, int32_t leading, int flags,
                               recovery_set& set, const check_context& context, int& found,
                               bool other_file) {
  const std::span<slice_entry> own = file_slices(set, file);
  // error here also stands for "fast search not run", which sends the code on to the simple
  // search.
  run_status result = run_status::error;
  int searched_found = 0;
  if ((flags & kSimpleSearch) == 0 && buffer != nullptr) {
    result = search_fast(buffer, tail, file, path, searched, work, size, leading, set, context,
                         searched_found);
    // A failed fast search takes back its marks (the leading slices carry
    // none: it does not look for them).
    if (result == run_status::error) {
      // Only the slices this search marked with found_now lose their state, and the cache's search
      // restarts, so the simple search starts from the state before.
      for (slice_entry& slice : own)
        if (slice.state.found_now) slice.state = {};
      cache_search_restart(cache_of(set));
    }
  }
  if (result == run_status::error)
    result = search_simple(tail, file, path, searched, work, size, leading, other_file, set,
                           context, searched_found);
  if (result != run_status::ok) return result;
  // found adds back the slices verified in place; for example, 3 found by the search and 5 leading
  // give 8.
  found = searched_found + leading;
  if (found > 0)
    for (slice_entry& slice : own) slice.state.found_now = false;
  return run_status::ok;
}
