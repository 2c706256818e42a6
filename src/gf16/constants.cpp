/*
 * Builds the list of exponents coprime to 65535 in increasing order, once and thread-safely
 * through function-local statics. A constant is then read from the field's exp table at its
 * exponent.
 */
#include "gf16/constants.h"

#include "gf16/gf16.h"

namespace {

struct constant_logs {
  uint16_t n[kGf16Constants];
};

const constant_logs& logs() {
  static constant_logs table;
  static const bool built = [] {
    uint32_t count = 0;
    // The first exponents are 1, 2, 4, 7 and 8, so constant 0 is 2 and constant 3 is 2^7.
    for (uint32_t n = 1; count < kGf16Constants; ++n)
      if (n % 3 && n % 5 && n % 17 && n % 257) table.n[count++] = static_cast<uint16_t>(n);
    return true;
  }();
  (void)built;
  return table;
}

}  // namespace

uint16_t gf16_constant_log(uint32_t i) { return logs().n[i]; }

uint16_t gf16_constant(uint32_t i) { return gf16_exp2(gf16_constant_log(i)); }
