#include "verify/damage_summary.h"

#include "format/bodies.h"
#include "set/recovery_set.h"
#include "verify/file_states.h"

namespace {

// File states of a file that has to be rebuilt; 5 and 6 never occur but
// count as 1 and 2.
bool needs_rebuilding(int32_t state) {
  return state == kFileMissing || state == kFileDamaged || state == 5 || state == 6;
}

// Missing or damaged, or anything that is not a plain complete entry.
constexpr int32_t kUnsettledMask = 0x3F;
constexpr int32_t kAvailableMask = 0x07;

}  // namespace

void add_to_damage_summary(uint32_t& summary, const file_entry& file) {
  if (file.size == 0) {
    if ((file.state & kUnsettledMask) != 0) ++summary;
  } else if (needs_rebuilding(file.state)) {
    summary |= kDamageRebuild;
  } else if (file.state == kFileAppended || file.state == kFileMoved) {
    ++summary;
  }
}

bool has_self_restorable_file(const recovery_set& set) {
  const uint32_t slice_size = set.parameters.slice_size;
  for (const file_entry& file : set.files.span()) {
    if (file.size <= 0 || (file.state & kAvailableMask) == 0) continue;
    const uint64_t first = uint64_t(file.first_slice);
    const uint64_t last = first + slice_count(uint64_t(file.size), slice_size);
    bool all = true;
    for (uint64_t s = first; s < last && all; ++s)
      all = (set.slices[size_t(s)].state & kAvailableMask) != 0;
    if (all) return true;
  }
  return false;
}
