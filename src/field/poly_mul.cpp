#include "field/poly_mul.h"

#include <algorithm>
#include <cstring>

#include "field/ntt.h"

namespace {

// The transform pays off once both factors have degree above 128.
bool use_transform(uint32_t da, uint32_t db) {
  return int64_t{da} * db > 64 * (int64_t{da} + db);
}

// Coefficient k of A * B truncated to degrees da and db. Only taken when one
// factor has degree 128 or less, so the sum of reduced products stays far
// below 2^32 and is reduced once.
gf_elem schoolbook_coef(const gf_elem* a, uint32_t da, const gf_elem* b, uint32_t db,
                        uint32_t k) {
  const uint32_t lo = k > db ? k - db : 0;
  const uint32_t hi = std::min(da, k);
  uint32_t sum = 0;
  for (uint32_t i = lo; i <= hi; ++i) sum += gf_mul(a[1 + i], b[1 + k - i]);
  return gf_reduce(sum);
}

// Pointwise product of two transforms of length 2^t, scaled by 2^-t so that
// the unscaled inverse yields the coefficients.
void multiply_scaled(gf_elem* x, const gf_elem* y, int t) {
  const uint32_t len = 1u << t;
  const gf_elem scale = gf_inv(len);
  for (uint32_t i = 0; i < len; ++i) x[i] = gf_mul(gf_mul(x[i], y[i]), scale);
}

}  // namespace

void poly_mul(gf_elem* dst, const gf_elem* a, const gf_elem* b, field_workspace& ws) {
  const uint32_t da = a[0], db = b[0], degree = da + db;
  if (use_transform(da, db)) {
    const int t = ilog2_16(std::min(degree - 1, 32768u)) + 1;
    gf_elem* fa = ws.product[0];
    gf_elem* fb = ws.product[1];
    ntt_forward_short(fa, a + 1, t, da + 1);
    ntt_forward_short(fb, b + 1, t, db + 1);
    multiply_scaled(fa, fb, t);
    ntt_inverse(fa, t);
    if ((1u << t) == degree) {
      // The top coefficient has wrapped onto the constant term.
      const gf_elem c0 = gf_mul(a[1], b[1]);
      fa[degree] = gf_sub(fa[0], c0);
      fa[0] = c0;
    }
    std::memcpy(dst + 1, fa, (degree + 1) * sizeof(gf_elem));
  } else {
    for (uint32_t k = degree + 1; k-- > 0;) dst[1 + k] = schoolbook_coef(a, da, b, db, k);
  }
  dst[0] = degree;
  poly_trim(dst);
}

void poly_mul_trunc(gf_elem* dst, const gf_elem* a, const gf_elem* b, uint32_t n,
                    field_workspace& ws) {
  const uint32_t da = std::min(a[0], n), db = std::min(b[0], n);
  if (use_transform(da, db)) {
    const int t = ilog2_16(std::min(da + db, 32768u)) + 1;
    gf_elem* fb = ws.product[0];
    // B first: dst may be B's storage.
    ntt_forward_short(fb, b + 1, t, db + 1);
    ntt_forward_short(dst + 1, a + 1, t, da + 1);
    multiply_scaled(dst + 1, fb, t);
    ntt_inverse(dst + 1, t);
    // The transform holds degrees up to da + db only; the rest up to n is 0.
    if (n > da + db) std::fill(dst + 2 + da + db, dst + 2 + n, 0);
  } else {
    // From the top down, so that coefficient k of B is read before dst == B
    // overwrites it.
    for (uint32_t k = n + 1; k-- > 0;) dst[1 + k] = schoolbook_coef(a, da, b, db, k);
  }
  dst[0] = n;
  poly_trim(dst);
}
