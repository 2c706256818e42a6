/*
 * Builds the shared power and logarithm tables of GF(65537) in one zero-filled allocation, which
 * gf_tables_free releases through gf_exp, its start.
 */
#include "field/gf.h"

#include <new>

gf_elem* gf_exp = nullptr;
gf_elem* gf_log = nullptr;

int gf_tables_init() {
  if (gf_exp) return 0;
  // Value-initialised, so the zero region of the power table is in place.
  gf_elem* block = new (std::nothrow) gf_elem[kGfExpSize + kGfLogSize]();
  if (!block) return -1;
  gf_elem* power = block;
  gf_elem* log = block + kGfExpSize;
  gf_elem v = 1;
  for (uint32_t i = 0; i <= 2 * kGfOrder - 2; ++i) {
    power[i] = v;
    log[v] = i & 0xFFFF;
    v = gf_reduce(uint64_t{v} * 3);
  }
  // Powers of 3 are never 0, so the loop leaves this entry unset.
  log[0] = kGfLogZero;
  gf_exp = power;
  gf_log = log;
  return 0;
}

void gf_tables_free() {
  delete[] gf_exp;
  gf_exp = nullptr;
  gf_log = nullptr;
}
