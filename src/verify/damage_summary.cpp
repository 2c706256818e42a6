/*
 * Folds a checked input file into the damage summary word and tests whether some broken file could
 * be restored from its own slices alone. The low bits count files that need other work, and a high
 * bit marks that some file needs rebuilding.
 */
#include "verify/damage_summary.h"

#include "format/bodies.h"
#include "set/recovery_set.h"

namespace {

}  // namespace

void add_to_damage_summary(uint32_t& summary, const file_entry& file) {
  if (file.size == 0) {
    // An empty file adds to the count unless its state is settled.
    if (!is_settled(file.state)) ++summary;
  } else if (needs_rebuild(file.state)) {
    summary |= kDamageRebuild;
  } else if (file.state == file_state::appended || file.state == file_state::moved) {
    ++summary;
  }
}

bool has_self_restorable_file(const recovery_set& set) {
  const uint32_t slice_size = set.parameters.slice_size;
  for (const file_entry& file : set.files.span()) {
    if (file.size <= 0 || !needs_rebuild(file.state)) continue;
    const uint64_t first = uint64_t(file.first_slice);
    // last is one past the file's final slice.
    const uint64_t last = first + slice_count(uint64_t(file.size), slice_size);
    bool all = true;
    // The loop stops at the first slice that is not available.
    for (uint64_t s = first; s < last && all; ++s)
      all = set.slices[size_t(s)].state.available();
    if (all) return true;
  }
  return false;
}
