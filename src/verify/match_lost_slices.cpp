/*
 * Makes lost slices available without reading data. A slice with an all-zero checksum becomes
 * zero, a short slice becomes restorable, and any other is looked up by CRC-32 among the available
 * slices sorted by it. The first candidate with equal length and full checksum becomes its
 * identical twin.
 */
#include "verify/match_lost_slices.h"

#include <algorithm>
#include <memory>
#include <new>

#include "set/slice_tables.h"

namespace {

bool is_available(const slice_entry& slice) { return slice.state.available(); }

bool is_all_zero(const slice_checksum& sum) {
  return sum.crc32 == 0 && sum.crc64_lo == 0 && sum.crc64_hi == 0;
}

}  // namespace

int32_t match_lost_slices(int32_t lost, std::span<slice_entry> slices) {
  // Without memory for the list, only zero and short slices are matched.
  size_t count = 0;
  for (const slice_entry& slice : slices) count += is_available(slice);
  std::unique_ptr<int32_t[]> list(new (std::nothrow) int32_t[count]);
  const std::span<int32_t> available(list.get(), list ? count : 0);
  size_t at = 0;
  for (size_t s = 0; s < slices.size() && at < available.size(); ++s)
    if (is_available(slices[s])) available[at++] = int32_t(s);
  const auto crc_of = [&](int32_t s) { return slices[size_t(s)].checksum.crc32; };
  std::sort(available.begin(), available.end(),
            [&](int32_t a, int32_t b) { return crc_of(a) < crc_of(b); });

  int32_t made = 0;
  // Stops once `lost` slices were made available. A slice with no twin is skipped without
  // counting, so the result may be less than lost.
  for (size_t s = 0; s < slices.size() && made < lost; ++s) {
    slice_entry& slice = slices[s];
    if (is_available(slice)) continue;
    if (is_all_zero(slice.checksum)) {
      slice.state = {slice_how::zero};
    } else if (slice.length <= kRestorableLength) {
      slice.state = {slice_how::restorable};
    } else {
      auto twin = std::lower_bound(available.begin(), available.end(), slice.checksum.crc32,
                                   [&](int32_t a, uint32_t crc) { return crc_of(a) < crc; });
      for (; twin != available.end() && crc_of(*twin) == slice.checksum.crc32; ++twin) {
        const slice_entry& other = slices[size_t(*twin)];
        if (other.length == slice.length && other.checksum == slice.checksum) break;
      }
      // After the walk, twin is on a match only if the loop broke; reaching the end or a different
      // CRC means there is none.
      if (twin == available.end() || crc_of(*twin) != slice.checksum.crc32) continue;
      slice.state = {slice_how::identical};
      // file holds the number of the twin slice here.
      slice.file = *twin;
    }
    ++made;
  }
  return made;
}
