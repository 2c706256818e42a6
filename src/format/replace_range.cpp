/*
 * Counts the slice's 16-bit words, splits them into ceil(words / 65535) groups and returns
 * ceil(words / groups).
 */
#include "format/replace_range.h"

uint32_t compute_replace_range(uint32_t slice_size) {
  const uint32_t words = slice_size / 2;
  if (words == 0) return 0;
  const uint32_t groups = words / 65535 + (words % 65535 != 0);
  return words / groups + (words % groups != 0);
}
