/*
 * Checks the number-theoretic transform of length 2^t over GF(65537) for every t from 1 to 16
 * against the O(N) sum in naive.h. ntt_forward leaves X(k) at position bitrev(k), and ntt_inverse
 * takes that order back to natural order without the 1/N scale, so a round trip multiplies by N.
 * The short form transforms only the first count coefficients as if the rest were zero, and it is
 * checked together with the bit-reversal permutation.
 */
#include <gtest/gtest.h>

#include <string>

#include "field/ntt.h"
#include "naive.h"

namespace {

using naive::Vec;

// Output positions compared with the O(N) model sum: all of them for short
// transforms, a spread sample for long ones.
Vec checked_positions(int t, naive::Rng& rng) {
  const uint32_t n = 1u << t;
  Vec positions;
  // Up to 1024 outputs the model's O(N) cost per position keeps a full check cheap; above that,
  // only the ends, the quarters and 40 random positions are checked.
  if (n <= 1024) {
    for (uint32_t j = 0; j < n; ++j) positions.push_back(j);
  } else {
    positions = {0, 1, n / 2, n / 4, 3 * n / 4, n - 1};
    for (int i = 0; i < 40; ++i) positions.push_back(rng.below(n));
  }
  return positions;
}

TEST(Ntt, LengthFourOfOneToFour) {
  gf_elem x[4] = {1, 2, 3, 4};
  // With t = 2, position 1 holds X(bitrev 1) = X(2) = 1 - 2 + 3 - 4 = -2, which is 65535, and
  // position 0 holds the plain sum 10.
  ntt_forward(x, 2);
  EXPECT_EQ(x[0], 10u);
  EXPECT_EQ(x[1], 65535u);
  EXPECT_EQ(x[2], 510u);
  EXPECT_EQ(x[3], 65023u);
}

class NttLength : public testing::TestWithParam<int> {};

TEST_P(NttLength, ForwardMatchesModelInBitReversedOrder) {
  const int t = GetParam();
  const uint32_t n = 1u << t;
  naive::Rng rng(100 + t);
  const Vec x = rng.elements(n);
  Vec y = x;
  ntt_forward(y.data(), t);
  for (uint32_t j : checked_positions(t, rng))
    ASSERT_EQ(y[j], naive::dft_at(x, naive::bitrev(j, t), t)) << "t " << t << " position " << j;

  // The out-of-place form gives the same and leaves its source alone.
  Vec out(n, 12345);
  // out starts as 12345, so any entry left unwritten would show.
  ntt_forward(out.data(), x.data(), t);
  EXPECT_EQ(out, y);
}

TEST_P(NttLength, InverseMatchesModelAndUndoesForward) {
  const int t = GetParam();
  const uint32_t n = 1u << t;
  naive::Rng rng(200 + t);
  const Vec x = rng.elements(n);
  // Inverse of a bit-reversed input: Y(k) sits at position bitrev(k).
  Vec natural(n);
  for (uint32_t j = 0; j < n; ++j) natural[naive::bitrev(j, t)] = x[j];
  Vec y = x;
  ntt_inverse(y.data(), t);
  for (uint32_t p : checked_positions(t, rng))
    ASSERT_EQ(y[p], naive::dft_at(natural, p, t, true)) << "t " << t << " position " << p;

  Vec round = x;
  ntt_forward(round.data(), t);
  ntt_inverse(round.data(), t);
  // Both transforms are unscaled, so forward then inverse gives N x, and multiplying by 1/N
  // restores x.
  const uint32_t scale = naive::inv(n);
  for (auto& v : round) v = naive::mul(v, scale);
  EXPECT_EQ(round, x) << "t " << t;
}

TEST_P(NttLength, UnitVectorsGiveRootPowers) {
  const int t = GetParam();
  const uint32_t n = 1u << t;
  naive::Rng rng(300 + t);
  const uint32_t w = naive::root(t);
  for (uint32_t p : {1u, rng.below(n)}) {
    Vec x(n, 0);
    x[p] = 1;
    ntt_forward(x.data(), t);
    // A 1 at position p transforms to w^(p k), where k is bitrev(j) at output position j.
    for (uint32_t j = 0; j < n; ++j)
      ASSERT_EQ(x[j], naive::pow(w, uint64_t{p} * naive::bitrev(j, t))) << "t " << t << " p " << p;
  }
  // All -1: the sum is -N at frequency 0, 0 elsewhere.
  Vec minus(n, 65536);
  ntt_forward(minus.data(), t);
  // The expected value is 0 - N mod 65537, which is 1 for N = 65536.
  EXPECT_EQ(minus[0], naive::sub(0, n));
  for (uint32_t j = 1; j < n; ++j) ASSERT_EQ(minus[j], 0u) << "t " << t;
}

TEST_P(NttLength, ShortFormEqualsPaddedTransform) {
  const int t = GetParam();
  const uint32_t n = 1u << t;
  naive::Rng rng(400 + t);
  Vec counts = {1, 2, 3, n - 1, n};
  // The counts include one past each smaller power of two.
  for (int b = 1; b < t; ++b) counts.push_back((1u << b) + 1);
  for (uint32_t count : counts) {
    // Counts above N are skipped, such as 3 when t = 1.
    if (count == 0 || count > n) continue;
    Vec padded = rng.elements(count);
    padded.resize(n, 0);
    Vec expect = padded;
    ntt_forward(expect.data(), t);

    // Filled with 777, so every output entry must be written.
    Vec out(n, 777);
    ntt_forward_short(out.data(), padded.data(), t, count);
    ASSERT_EQ(out, expect) << "t " << t << " count " << count;
    // In place: the source shares storage with block 0; nothing beyond the
    // coefficients is read.
    Vec same(n, 999);
    std::copy(padded.begin(), padded.begin() + count, same.begin());
    ntt_forward_short(same.data(), same.data(), t, count);
    ASSERT_EQ(same, expect) << "t " << t << " count " << count << " in place";
  }
}

TEST_P(NttLength, BitReversePermutation) {
  const int t = GetParam();
  const uint32_t n = 1u << t;
  Vec x(n);
  for (uint32_t j = 0; j < n; ++j) x[j] = naive::bitrev(j, t);
  Vec full = x;
  bitrev_permute(full.data(), n, t);
  for (uint32_t j = 0; j < n; ++j) ASSERT_EQ(full[j], j) << "t " << t;
  // About a third of N is used; only the first part entries are required to come out in order when
  // part is the count.
  const uint32_t part = n / 3 + 1;
  Vec first = x;
  bitrev_permute(first.data(), part, t);
  for (uint32_t j = 0; j < part; ++j) ASSERT_EQ(first[j], j) << "t " << t << " of " << part;
}

// t runs from 1 to 16, and each case is named by its length, from N2 up to N65536.
INSTANTIATE_TEST_SUITE_P(EveryLength, NttLength, testing::Range(1, 17),
                         [](const testing::TestParamInfo<int>& info) {
                           std::string name = std::to_string(1u << info.param);
                           name.insert(0, 1, 'N');
                           return name;
                         });

}  // namespace
