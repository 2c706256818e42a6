#include "field/error_decode.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "field/erasure.h"
#include "field/ntt.h"
#include "field/poly_mul.h"

namespace {

// Up to this many errors the roots of the locator are found by trial, above
// it by one transform of the codeword length.
constexpr uint32_t kTrialRootLimit = 20;

// Divides p by (x - a), a being a root of p.
void deflate(gf_elem* p, gf_elem a) {
  const uint32_t d = p[0];
  gf_elem carry = p[1 + d];
  for (uint32_t k = d; k-- > 0;) {
    const gf_elem c = p[1 + k];
    p[1 + k] = carry;
    carry = gf_add(c, gf_mul(a, carry));
  }
  p[0] = d - 1;
}

// Exponents of the L roots of sigma among the codeword positions, into
// roots; false when sigma does not have L of them. Destroys sigma.
bool find_error_positions(gf_elem* sigma, uint32_t L, int t, gf_elem* roots,
                          gf_elem* scratch) {
  uint32_t found = 0;
  const uint32_t step = 1u << (16 - t);
  if (L <= kTrialRootLimit) {
    for (uint32_t e = 0; e < kGfOrder && found < L; e += step) {
      const gf_elem x = gf_exp[kGfOrder - e];
      if (poly_eval(sigma, x) == 0) {
        roots[found++] = e;
        deflate(sigma, x);
      }
    }
  } else {
    // Storage position j of the transform holds sigma(3^bitrev16(j)), which
    // is the inverse locator of exponent 65536 - bitrev16(j).
    ntt_forward_short(scratch, sigma + 1, t, L + 1);
    for (uint32_t j = 0; j < (1u << t) && found < L; ++j)
      if (scratch[j] == 0) roots[found++] = (kGfOrder - bitrev16(j)) & 0xFFFF;
  }
  return found == L;
}

gf_elem value_at_inverse(const gf_elem* p, bool transformed, uint32_t e) {
  return transformed ? p[1 + bitrev16(kGfOrder - e)] : poly_eval(p, gf_exp[kGfOrder - e]);
}

}  // namespace

uint32_t berlekamp_massey(gf_elem* sigma, gf_elem* omega, const gf_elem* syn, uint32_t n,
                          uint32_t count, gf_elem* work, field_workspace& ws) {
  const uint32_t top = syn[0];
  auto coef = [&](uint32_t i) -> gf_elem { return i <= top ? syn[1 + i] : 0; };
  // C is the current locator, B the one before the last length change.
  gf_elem* c = sigma;
  gf_elem* b = work;
  c[0] = 0, c[1] = 1;
  b[0] = 0, b[1] = 1;
  uint32_t L = 0, m = 1;
  gf_elem last = kGfOrder;  // -1 / (last non-zero discrepancy), starting at -1
  for (uint32_t i = count + 1; i <= n; ++i) {
    // Terms with i - k above the syndromes' degree are 0.
    const uint32_t first = i > top ? std::max(1u, i - top) : 1;
    const uint32_t last_k = std::min(L, c[0]);
    uint32_t sum = coef(i);
    for (uint32_t k = first; k <= last_k; ++k) sum += gf_mul(c[1 + k], syn[1 + i - k]);
    const gf_elem d = gf_reduce(sum);
    if (d == 0) {
      ++m;
      continue;
    }
    const gf_elem q = gf_mul(d, last);
    const uint32_t dc = c[0], db = b[0];
    const uint32_t degree = std::max(dc, m + db);
    if (2 * L < i - count) {
      // New locator C + q x^m B built in B's buffer, top down so that B's
      // coefficients are read before they are overwritten; then the buffers
      // swap roles.
      for (uint32_t k = degree + 1; k-- > 0;) {
        gf_elem v = k <= dc ? c[1 + k] : 0;
        if (k >= m && k - m <= db) v = gf_add(v, gf_mul(q, b[1 + k - m]));
        b[1 + k] = v;
      }
      b[0] = degree;
      std::swap(b, c);
      L = i - count - L;
      last = gf_sub(0, gf_inv(d));
      m = 1;
    } else {
      for (uint32_t k = dc + 1; k <= degree; ++k) c[1 + k] = 0;
      for (uint32_t k = 0; k <= db; ++k) c[1 + m + k] = gf_add(c[1 + m + k], gf_mul(q, b[1 + k]));
      c[0] = degree;
      ++m;
    }
  }
  // The locator's degree never exceeds L; its degree word is L.
  for (uint32_t k = c[0] + 1; k <= L; ++k) c[1 + k] = 0;
  c[0] = L;
  if (c != sigma) std::memcpy(sigma, c, (L + 2) * sizeof(gf_elem));
  poly_mul_trunc(omega, sigma, syn, n, ws);
  return L;
}

int error_erasure_solve(gf_elem* codeword, const gf_elem* exps, const gf_elem* lambda,
                        uint32_t count, uint32_t n, int t, field_workspace& ws) {
  if (n < count) return -1;
  gf_elem* syn = ws.solve[0];
  syndrome_poly(syn, codeword, n, t);
  if (std::all_of(syn + 2, syn + 2 + n, [](gf_elem v) { return v == 0; })) return 0;
  // Modified syndromes: the erasures' share removed by their locator.
  if (count > 0) poly_mul_trunc(syn, lambda, syn, n, ws);

  gf_elem* sigma = ws.solve[1];
  gf_elem* psi = ws.solve[2];
  gf_elem* omega = ws.solve[3];
  gf_elem* psi_derivative = ws.solve[4];
  const uint32_t L = berlekamp_massey(sigma, omega, syn, n, count, psi, ws);

  // Combined locator of erasures and errors, and its derivative.
  const gf_elem* combined = count == 0 ? sigma : L == 0 ? lambda : psi;
  if (count > 0 && L > 0) poly_mul(psi, sigma, lambda, ws);
  poly_derivative(psi_derivative, combined);

  // The syndromes are no longer needed: their buffer takes the root search.
  gf_elem* roots = psi;
  if (L > 0 && !find_error_positions(sigma, L, t, roots, syn)) return -1;

  const uint32_t total = count + L;
  const bool transformed = total > (1u << t) / 64;
  if (transformed) {
    ntt_forward_short(omega + 1, omega + 1, t, omega[0] + 1);
    ntt_forward_short(psi_derivative + 1, psi_derivative + 1, t, psi_derivative[0] + 1);
  }
  // Corrections X * omega(X^-1) / psi'(X^-1), all computed before any is
  // applied: psi' vanishes only where an error root coincides with an
  // erasure, which is beyond the correction capacity and fails the word.
  gf_elem* correction = syn;
  for (uint32_t i = 0; i < total; ++i) {
    const uint32_t e = i < count ? exps[i] : roots[i - count];
    const gf_elem denominator = value_at_inverse(psi_derivative, transformed, e);
    if (denominator == 0) return -1;
    correction[i] = gf_mul(value_at_inverse(omega, transformed, e), gf_div_exp(e, denominator));
  }
  for (uint32_t i = 0; i < total; ++i) {
    gf_elem& symbol = codeword[(i < count ? exps[i] : roots[i - count]) >> (16 - t)];
    symbol = gf_add(symbol, correction[i]);
  }
  return static_cast<int>(total);
}
