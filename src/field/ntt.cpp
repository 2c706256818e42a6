#include "field/ntt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Lengths up to 2^kFixedBits run as fully unrolled kernels whose twiddle
// factors are compile-time constants (all of them plus or minus powers of 2).
constexpr int kFixedBits = 5;

constexpr gf_elem pow3(uint32_t e) {
  uint64_t r = 1, base = 3;
  for (; e; e >>= 1, base = base * base % kGfPrime)
    if (e & 1) r = r * base % kGfPrime;
  return static_cast<gf_elem>(r);
}

// w^j and w^-j of length 2^T, the same values the power table holds.
template <int T>
constexpr auto kRootPowers = [] {
  std::array<gf_elem, (1u << T)> powers{};
  for (uint32_t j = 0; j < powers.size(); ++j) powers[j] = pow3(j << (16 - T));
  return powers;
}();
template <int T>
constexpr auto kRootInversePowers = [] {
  std::array<gf_elem, (1u << T)> powers{};
  for (uint32_t j = 0; j < powers.size(); ++j) powers[j] = pow3(kGfOrder - (j << (16 - T)));
  return powers;
}();

void butterfly2(gf_elem* dst, const gf_elem* src) {
  gf_elem a = src[0], b = src[1];
  dst[0] = gf_add(a, b);
  dst[1] = gf_sub(a, b);
}

// One butterfly of a forward stage on length 4m: the half gets x(i) + x(i+2m)
// and x(i+m) + x(i+3m), the quarters w^(m+i) (256u + v) and w^(m+3i) (256u - v)
// with u = x(i) - x(i+2m), v = x(i+m) - x(i+3m). dst may equal src.
inline void forward_butterfly(gf_elem* dst, const gf_elem* src, uint32_t i, uint32_t m,
                              gf_elem w1, gf_elem w3) {
  gf_elem a = src[i], b = src[i + m], c = src[i + 2 * m], d = src[i + 3 * m];
  gf_elem u256 = gf_mul256(gf_sub(a, c));
  gf_elem v = gf_sub(b, d);
  dst[i] = gf_add(a, c);
  dst[i + m] = gf_add(b, d);
  dst[i + 2 * m] = gf_mul(w1, gf_add(u256, v));
  dst[i + 3 * m] = gf_mul(w3, gf_sub(u256, v));
}

// One butterfly of an inverse stage on length 4m, after the half and the
// quarters have been inverted: a = y(i+2m) w^-i, b = y(i+3m) w^-3i.
inline void inverse_butterfly(gf_elem* x, uint32_t i, uint32_t m, gf_elem w1, gf_elem w3) {
  gf_elem a = gf_mul(x[i + 2 * m], w1);
  gf_elem b = gf_mul(x[i + 3 * m], w3);
  gf_elem sum = gf_add(a, b);
  gf_elem diff = gf_mul256(gf_sub(a, b));
  gf_elem y0 = x[i], y1 = x[i + m];
  x[i] = gf_add(y0, sum);
  x[i + 2 * m] = gf_sub(y0, sum);
  x[i + m] = gf_add(y1, diff);
  x[i + 3 * m] = gf_sub(y1, diff);
}

template <int T>
void forward_fixed(gf_elem* x) {
  if constexpr (T == 1) {
    butterfly2(x, x);
  } else if constexpr (T >= 2) {
    constexpr uint32_t m = 1u << (T - 2);
    for (uint32_t i = 0; i < m; ++i)
      forward_butterfly(x, x, i, m, kRootPowers<T>[m + i], kRootPowers<T>[m + 3 * i]);
    forward_fixed<T - 1>(x);
    forward_fixed<T - 2>(x + 2 * m);
    forward_fixed<T - 2>(x + 3 * m);
  }
}

template <int T>
void inverse_fixed(gf_elem* x) {
  if constexpr (T == 1) {
    butterfly2(x, x);
  } else if constexpr (T >= 2) {
    constexpr uint32_t m = 1u << (T - 2);
    inverse_fixed<T - 1>(x);
    inverse_fixed<T - 2>(x + 2 * m);
    inverse_fixed<T - 2>(x + 3 * m);
    for (uint32_t i = 0; i < m; ++i)
      inverse_butterfly(x, i, m, kRootInversePowers<T>[i], kRootInversePowers<T>[3 * i]);
  }
}

using Kernel = void (*)(gf_elem*);
constexpr Kernel kForwardFixed[kFixedBits + 1] = {forward_fixed<0>, forward_fixed<1>,
                                                  forward_fixed<2>, forward_fixed<3>,
                                                  forward_fixed<4>, forward_fixed<5>};
constexpr Kernel kInverseFixed[kFixedBits + 1] = {inverse_fixed<0>, inverse_fixed<1>,
                                                  inverse_fixed<2>, inverse_fixed<3>,
                                                  inverse_fixed<4>, inverse_fixed<5>};

// First stage of a forward transform of length 2^t (t >= 2), src to dst.
void forward_stage(gf_elem* dst, const gf_elem* src, int t) {
  const uint32_t m = 1u << (t - 2);
  for (uint32_t i = 0; i < m; ++i)
    forward_butterfly(dst, src, i, m, ntt_root_power(t, m + i), ntt_root_power(t, m + 3 * i));
}

void forward_in_place(gf_elem* x, int t) {
  // The last quarter continues in this loop instead of a third call.
  for (; t > kFixedBits; t -= 2) {
    const uint32_t m = 1u << (t - 2);
    forward_stage(x, x, t);
    forward_in_place(x, t - 1);
    forward_in_place(x + 2 * m, t - 2);
    x += 3 * m;
  }
  kForwardFixed[t](x);
}

}  // namespace

void ntt_forward(gf_elem* dst, const gf_elem* src, int t) {
  if (t == 1) {
    butterfly2(dst, src);
    return;
  }
  const uint32_t m = 1u << (t - 2);
  forward_stage(dst, src, t);
  forward_in_place(dst, t - 1);
  forward_in_place(dst + 2 * m, t - 2);
  forward_in_place(dst + 3 * m, t - 2);
}

void ntt_forward(gf_elem* x, int t) { forward_in_place(x, t); }

void ntt_inverse(gf_elem* x, int t) {
  if (t <= kFixedBits) {
    kInverseFixed[t](x);
    return;
  }
  const uint32_t m = 1u << (t - 2);
  ntt_inverse(x, t - 1);
  ntt_inverse(x + 2 * m, t - 2);
  ntt_inverse(x + 3 * m, t - 2);
  for (uint32_t i = 0; i < m; ++i)
    inverse_butterfly(x, i, m, ntt_root_inverse_power(t, i), ntt_root_inverse_power(t, 3 * i));
}

void ntt_forward_short(gf_elem* dst, const gf_elem* src, int t, uint32_t count) {
  // The long transform splits into 2^(t-b) transforms of length 2^b >= count:
  // block i is the transform of c(j) * 3^(j * s(i)), s(i) being the 16-bit
  // reversal of i shifted right by b, and sits at positions i*2^b onwards.
  const int b = std::min(t, ilog2_16(count - 1) + 1);
  const uint32_t len = 1u << b;
  const uint32_t blocks = 1u << (t - b);
  // Block 0 comes last: it may share storage with the source.
  for (uint32_t i = blocks - 1; i >= 1; --i) {
    gf_elem* out = dst + i * len;
    const uint32_t step = bitrev16(i) >> b;
    uint32_t e = 0;
    for (uint32_t j = 0; j < count; ++j) {
      out[j] = gf_mul(src[j], gf_exp[e]);
      e = (e + step) & 0xFFFF;
    }
    std::fill(out + count, out + len, 0);
    ntt_forward(out, b);
  }
  if (dst != src) std::memmove(dst, src, count * sizeof(gf_elem));
  std::fill(dst + count, dst + len, 0);
  ntt_forward(dst, b);
}

void bitrev_permute(gf_elem* x, uint32_t n, int t) {
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t j = bitrev16(i) >> (16 - t);
    if (j > i) std::swap(x[i], x[j]);
  }
}
