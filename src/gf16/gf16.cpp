/*
 * Steps x through the powers of 2 once inside a once-only static initializer, recording each power
 * in both halves of exp and its position in log.
 */
#include "gf16/gf16.h"

namespace {

void fill(gf16_log_tables& t) {
  uint16_t x = 1;
  for (uint32_t i = 0; i < kGf16Order; ++i) {
    t.exp[i] = t.exp[i + kGf16Order] = x;
    t.log[x] = static_cast<uint16_t>(i);
    x = gf16_mul2(x);
  }
}

}  // namespace

const gf16_log_tables& gf16_tables() {
  static gf16_log_tables tables;
  static const bool built = (fill(tables), true);
  (void)built;
  return tables;
}
