#include "field/erasure.h"

#include <algorithm>
#include <cstring>

#include "field/ntt.h"
#include "field/poly_mul.h"

namespace {

// Locator of one or two positions (1 - X x)(1 - Y x); returns its size in elements.
uint32_t write_factor(gf_elem* dst, const gf_elem* exps, uint32_t n) {
  dst[0] = n;
  dst[1] = 1;
  if (n == 1) dst[2] = gf_sub(0, gf_exp[exps[0]]);
  if (n == 2) {
    const gf_elem x = gf_exp[exps[0]], y = gf_exp[exps[1]];
    dst[2] = gf_sub(0, gf_add(x, y));
    dst[3] = gf_mul(x, y);
  }
  return n + 2;
}

uint32_t poly_size(const gf_elem* p) { return p[0] + 2; }

int transform_bits(uint32_t count) { return ilog2_16(std::min(count, 16384u)) + 2; }

// Value of the polynomial at the inverse locator of exponent e, read from its
// forward transform of length 2^t or evaluated directly.
gf_elem value_at_inverse(const gf_elem* p, bool transformed, uint32_t e) {
  return transformed ? p[1 + bitrev16(kGfOrder - e)] : poly_eval(p, gf_exp[kGfOrder - e]);
}

}  // namespace

void erasure_locator(gf_elem* dst, const gf_elem* exps, uint32_t count, field_workspace& ws) {
  if (count <= 2) {
    write_factor(dst, exps, count);
    return;
  }
  // Pairs of positions, then neighbouring products level by level; an odd
  // last polynomial moves up unchanged. The last product lands in dst.
  int which = 0;
  gf_elem* level = ws.levels[which];
  uint32_t polys = 0;
  for (uint32_t i = 0, at = 0; i < count; i += 2, ++polys)
    at += write_factor(level + at, exps + i, std::min(2u, count - i));
  while (polys > 1) {
    gf_elem* target = polys == 2 ? dst : ws.levels[which ^ 1];
    const gf_elem* in = level;
    gf_elem* out = target;
    for (uint32_t p = 0; p + 1 < polys; p += 2) {
      const gf_elem* second = in + poly_size(in);
      poly_mul(out, in, second, ws);
      out += poly_size(out);
      in = second + poly_size(second);
    }
    if (polys % 2) std::memcpy(out, in, poly_size(in) * sizeof(gf_elem));
    polys = (polys + 1) / 2;
    level = target;
    which ^= 1;
  }
}

void syndrome_poly(gf_elem* dst, const gf_elem* codeword, uint32_t n, int t) {
  ntt_forward(dst + 1, codeword, t);
  bitrev_permute(dst + 1, n + 1, t);
  dst[0] = n;
  dst[1] = 1;
}

uint32_t erasure_transform_length(uint32_t count) {
  return count > 128 ? 1u << transform_bits(count) : 0;
}

void erasure_setup(const gf_elem* exps, gf_elem* lambda, gf_elem* factors,
                   gf_elem* lambda_transform, uint32_t count, int t, field_workspace& ws) {
  erasure_locator(lambda, exps, count, ws);
  if (count == 0) return;
  gf_elem* derivative = ws.solve[0];
  poly_derivative(derivative, lambda);
  const bool transformed = count > (2u << t) / 64;
  if (transformed) ntt_forward_short(derivative + 1, derivative + 1, t, count);
  for (uint32_t i = 0; i < count; ++i)
    factors[i] = gf_div_exp(exps[i], value_at_inverse(derivative, transformed, exps[i]));
  if (count > 128) {
    // Stored pre-scaled by 2^-s so that each solve needs only the inverse.
    const int s = transform_bits(count);
    const uint32_t len = 1u << s;
    ntt_forward_short(lambda_transform, lambda + 1, s, count + 1);
    const gf_elem scale = gf_inv(len);
    for (uint32_t i = 0; i < len; ++i) lambda_transform[i] = gf_mul(lambda_transform[i], scale);
  }
}

void erasure_solve(gf_elem* codeword, const gf_elem* exps, const gf_elem* lambda,
                   const gf_elem* factors, const gf_elem* lambda_transform, uint32_t count,
                   int t, field_workspace& ws) {
  if (count == 0) return;
  // Evaluator: locator times syndromes modulo x^(count+1).
  gf_elem* omega = ws.solve[0];
  syndrome_poly(omega, codeword, count, t);
  if (count <= 128) {
    poly_mul_trunc(omega, lambda, omega, count, ws);
  } else {
    const int s = transform_bits(count);
    const uint32_t len = 1u << s;
    ntt_forward_short(omega + 1, omega + 1, s, count + 1);
    for (uint32_t i = 0; i < len; ++i) omega[1 + i] = gf_mul(omega[1 + i], lambda_transform[i]);
    ntt_inverse(omega + 1, s);
    omega[0] = count;
    poly_trim(omega);
  }
  // Forney: the erased value is evaluator(X^-1) * X / locator'(X^-1).
  const bool transformed = count > (1u << t) / 64;
  if (transformed) ntt_forward_short(omega + 1, omega + 1, t, omega[0] + 1);
  for (uint32_t i = 0; i < count; ++i)
    codeword[exps[i] >> (16 - t)] =
        gf_mul(value_at_inverse(omega, transformed, exps[i]), factors[i]);
}
