// Where a slice that no search found probably lies in a searched file,
// judged from the nearest slices of its file that were found there, and how
// sure that guess is: the damage class (0x90 surest, 0x10 least sure) that
// option /ld compares with its threshold.
#pragma once

#include <cstdint>

// A slice of the same input file found in the searched file.
struct slice_anchor {
  int32_t index = -1;      // its number within the input file; -1 none
  int64_t found_at = -1;   // where it lies in the searched file
  bool exists() const { return index >= 0; }
};

// Bytes of the searched file taken as part of the slice.
struct placement_piece {
  int64_t from = 0;     // position in the searched file
  uint32_t at = 0;      // offset inside the slice
  uint32_t length = 0;
};

struct slice_placement {
  int32_t damage = 0;   // the class given; 0 none
  placement_piece pieces[2];
  int piece_count = 0;
};

struct placement_limits {
  uint32_t slice_size = 0;
  int64_t searched_size = 0;   // bytes in the searched file
  int32_t threshold = 0;       // least class accepted (0x10 to 0x90)
};

// The placement of slice `index` (within an input file of `count` slices,
// `length` bytes long, of damage class `present` now) between the nearest
// found slices before (`before`) and after (`after`) it, either of which may
// be missing. A class is given only when it reaches the threshold and beats
// the present one, and only to bytes that lie inside the searched file.
slice_placement place_partial_slice(int32_t index, int32_t count, uint32_t length,
                                    int32_t present, slice_anchor before, slice_anchor after,
                                    const placement_limits& limits);
