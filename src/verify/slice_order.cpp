/*
 * Orders slice numbers by the CRC-32 of the slices they name and binary-searches such lists; every
 * number must index a slice of the set.
 */
#include "verify/slice_order.h"

#include <algorithm>

#include "set/recovery_set.h"

void sort_by_crc32(int32_t* numbers, size_t count, const recovery_set& set) {
  std::sort(numbers, numbers + count, [&set](int32_t a, int32_t b) {
    return set.slices[size_t(a)].checksum.crc32 < set.slices[size_t(b)].checksum.crc32;
  });
}

size_t first_with_crc32(const int32_t* numbers, size_t count, uint32_t crc,
                        const recovery_set& set) {
  const int32_t* found = std::partition_point(numbers, numbers + count, [&](int32_t n) {
    return set.slices[size_t(n)].checksum.crc32 < crc;
  });
  return size_t(found - numbers);
}
