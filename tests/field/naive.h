// A slow, obviously correct model of GF(65537) arithmetic, transforms,
// products and parity checks, against which the field module is tested.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "field/gf.h"

namespace naive {

constexpr uint64_t kP = 65537;
using Vec = std::vector<uint32_t>;

inline uint32_t add(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b) % kP); }
inline uint32_t sub(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + kP - b % kP) % kP); }
inline uint32_t mul(uint64_t a, uint64_t b) { return static_cast<uint32_t>(a * b % kP); }
inline uint32_t pow(uint64_t base, uint64_t e) {
  uint64_t r = 1;
  base %= kP;
  for (; e; e >>= 1, base = base * base % kP)
    if (e & 1) r = r * base % kP;
  return static_cast<uint32_t>(r);
}
inline uint32_t inv(uint64_t a) { return pow(a, kP - 2); }
// Primitive root of unity of length 2^t.
inline uint32_t root(int t) { return pow(3, 65536u >> t); }
inline uint32_t bitrev(uint32_t i, int t) {
  uint32_t r = 0;
  for (int b = 0; b < t; ++b) r |= ((i >> b) & 1u) << (t - 1 - b);
  return r;
}

// X(k) = sum of x(p) w^(pk) (w^-1 when inverse), O(N).
inline uint32_t dft_at(const Vec& x, uint32_t k, int t, bool inverse = false) {
  const uint32_t w = inverse ? inv(root(t)) : root(t);
  const uint32_t step = pow(w, k);
  uint64_t sum = 0;
  uint32_t power = 1;
  for (uint32_t v : x) {
    sum = (sum + uint64_t{v} * power) % kP;
    power = mul(power, step);
  }
  return static_cast<uint32_t>(sum);
}

// Coefficients low to high, trimmed to the highest non-zero one (the zero
// polynomial is {0}).
inline Vec trimmed(Vec c) {
  while (c.size() > 1 && c.back() == 0) c.pop_back();
  return c;
}

inline Vec poly_mul(const Vec& a, const Vec& b) {
  Vec r(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) r[i + j] = add(r[i + j], mul(a[i], b[j]));
  return trimmed(r);
}

inline uint32_t poly_eval(const Vec& c, uint32_t x) {
  uint64_t r = 0;
  for (size_t k = c.size(); k-- > 0;) r = (r * x + c[k]) % kP;
  return static_cast<uint32_t>(r);
}

// The field module's form: degree word, then the coefficients.
inline Vec to_poly(const Vec& c, size_t room = 0) {
  Vec p(std::max(room, c.size() + 1), 0);
  p[0] = static_cast<uint32_t>(c.size() - 1);
  std::copy(c.begin(), c.end(), p.begin() + 1);
  return p;
}
inline Vec from_poly(const uint32_t* p) { return Vec(p + 1, p + 2 + p[0]); }

// Solves a square system M v = rhs modulo the prime (M non-singular).
inline Vec gauss_solve(std::vector<Vec> m, Vec rhs) {
  const size_t n = rhs.size();
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    while (m[pivot][col] == 0) ++pivot;
    std::swap(m[pivot], m[col]);
    std::swap(rhs[pivot], rhs[col]);
    const uint32_t scale = inv(m[col][col]);
    for (size_t j = col; j < n; ++j) m[col][j] = mul(m[col][j], scale);
    rhs[col] = mul(rhs[col], scale);
    for (size_t row = 0; row < n; ++row) {
      if (row == col || m[row][col] == 0) continue;
      const uint32_t f = m[row][col];
      for (size_t j = col; j < n; ++j) m[row][j] = sub(m[row][j], mul(f, m[col][j]));
      rhs[row] = sub(rhs[row], mul(f, rhs[col]));
    }
  }
  return rhs;
}

// Values of the listed positions that make the syndromes 1..r vanish, the
// other positions of word kept: the parity checks solved directly.
inline Vec solve_parity(const Vec& word, const Vec& positions, int t) {
  const size_t r = positions.size();
  const uint32_t w = root(t);
  std::vector<bool> erased(word.size(), false);
  for (uint32_t p : positions) erased[p] = true;
  std::vector<Vec> m(r, Vec(r));
  Vec rhs(r);
  for (size_t j = 1; j <= r; ++j) {
    uint64_t known = 0;
    for (uint32_t p = 0; p < word.size(); ++p)
      if (!erased[p]) known = (known + uint64_t{word[p]} * pow(w, uint64_t{p} * j)) % kP;
    rhs[j - 1] = sub(0, known);
    for (size_t i = 0; i < r; ++i) m[j - 1][i] = pow(w, uint64_t{positions[i]} * j);
  }
  return gauss_solve(m, rhs);
}

// Random elements with 0 and 65536 (the value that does not fit 16 bits)
// far more often than chance would give them.
class Rng {
 public:
  explicit Rng(uint32_t seed) : gen_(seed) {}
  uint32_t element() {
    const uint32_t pick = below(16);
    if (pick == 0) return 65536;
    if (pick == 1) return 0;
    return below(65537);
  }
  uint32_t nonzero() {
    uint32_t v;
    while ((v = element()) == 0) {}
    return v;
  }
  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(gen_); }
  Vec elements(size_t n) {
    Vec v(n);
    for (auto& x : v) x = element();
    return v;
  }
  // n distinct values below limit, in random order.
  Vec distinct(uint32_t n, uint32_t limit) {
    Vec all(limit);
    for (uint32_t i = 0; i < limit; ++i) all[i] = i;
    for (uint32_t i = 0; i < n; ++i) std::swap(all[i], all[i + below(limit - i)]);
    all.resize(n);
    return all;
  }

 private:
  std::mt19937 gen_;
};

}  // namespace naive
