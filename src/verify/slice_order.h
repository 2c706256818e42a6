// Lists of slice numbers ordered by the slice CRC-32 of their checksums, so
// that the slices a window's CRC-32 may be are found by binary search.
#pragma once

#include <cstddef>
#include <cstdint>

struct recovery_set;

// Sorts the slice numbers in place by their slice CRC-32; equal keys end up
// in any order.
void sort_by_crc32(int32_t* numbers, size_t count, const recovery_set& set);

// In a list sorted by sort_by_crc32: the position of the first slice whose
// CRC-32 is not below crc (count when there is none). The slices with that
// CRC-32, if any, follow from there.
size_t first_with_crc32(const int32_t* numbers, size_t count, uint32_t crc,
                        const recovery_set& set);
