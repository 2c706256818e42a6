#include "field/poly.h"

gf_elem poly_eval(const gf_elem* p, gf_elem x) {
  uint32_t d = p[0];
  gf_elem r = p[1 + d];
  for (uint32_t k = d; k-- > 0;) r = gf_add(p[1 + k], gf_mul(x, r));
  return r;
}

void poly_derivative(gf_elem* dst, const gf_elem* src) {
  uint32_t d = src[0];
  // Ascending order reads c(i+1) before writing position i, so dst == src works.
  for (uint32_t i = 0; i + 1 <= d; ++i) dst[1 + i] = gf_mul(i + 1, src[2 + i]);
  dst[0] = d - 1;
}

void poly_trim(gf_elem* p) {
  while (p[0] > 0 && p[1 + p[0]] == 0) --p[0];
}
