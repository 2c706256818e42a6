// Until the slice search is part of the build: a damaged file keeps only
// the slices verified in place.
#include "verify/damaged_file_search.h"

int search_damaged_file(uint8_t*, int32_t, uint32_t, std::u16string_view, platform::File&,
                        platform::File*, int64_t, int32_t leading, int, recovery_set&) {
  return leading;
}
