#include <gtest/gtest.h>

#include "field/erasure.h"
#include "field/ntt.h"
#include "naive.h"

namespace {

using naive::Vec;

// The erasure pattern as the encoder and decoders keep it.
struct Pattern {
  int t;
  Vec exps, lambda, factors, transform;
};

class ErasureTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ws_); }
  std::unique_ptr<field_workspace> ws_ = field_workspace_new();
  naive::Rng rng_{11};

  Pattern setup(const Vec& positions, int t) {
    Pattern p{t, {}, {}, {}, {}};
    const uint32_t r = static_cast<uint32_t>(positions.size());
    for (uint32_t pos : positions) p.exps.push_back(pos << (16 - t));
    p.lambda.assign(r + 2, 0);
    p.factors.assign(r, 0);
    p.transform.assign(erasure_transform_length(r), 0);
    erasure_setup(p.exps.data(), p.lambda.data(), p.factors.data(), p.transform.data(), r, t,
                  *ws_);
    return p;
  }

  // Random symbols with the erased positions set to 0, solved in place.
  Vec solve(const Pattern& p, Vec word) {
    for (uint32_t e : p.exps) word[e >> (16 - p.t)] = 0;
    erasure_solve(word.data(), p.exps.data(), p.lambda.data(), p.factors.data(),
                  p.transform.data(), static_cast<uint32_t>(p.exps.size()), p.t, *ws_);
    return word;
  }

  // Erasure positions: the top r (the encoder's layout) or random ones that
  // include position 0.
  Vec positions(int t, uint32_t r, bool top) {
    const uint32_t n = 1u << t;
    Vec pos;
    if (top) {
      for (uint32_t j = 0; j < r; ++j) pos.push_back(n - r + j);
      return pos;
    }
    pos = rng_.distinct(r, n);
    if (std::find(pos.begin(), pos.end(), 0u) == pos.end()) pos[rng_.below(r)] = 0;
    return pos;
  }
};

struct EncodeCase {
  gf_elem s0, s1, recovery;
};

// Two source words and one recovery word: the codeword length is 4 and the
// recovery word is s1 + 256 s0.
TEST_F(ErasureTest, TwoSourcesOneRecovery) {
  const EncodeCase cases[] = {{1, 0, 256}, {0, 1, 1}, {65535, 65535, 65023}, {1, 65280, 65536}};
  const Pattern p = setup({3}, 2);
  for (const auto& c : cases) {
    const Vec word = solve(p, {c.s0, c.s1, 0, 0});
    EXPECT_EQ(word, (Vec{c.s0, c.s1, 0, c.recovery})) << c.s0 << ", " << c.s1;
  }
}

TEST_F(ErasureTest, ThreeSourcesThreeRecoveryOfEight) {
  const Pattern p = setup({5, 6, 7}, 3);
  const Vec word = solve(p, {rng_.element(), rng_.element(), rng_.element(), 0, 0, 9, 9, 9});
  for (uint32_t j = 1; j <= 3; ++j) EXPECT_EQ(naive::dft_at(word, j, 3), 0u) << "syndrome " << j;
}

// For short codewords the erased values must be exactly the solution of the
// parity checks, found by Gaussian elimination.
TEST_F(ErasureTest, MatchesGaussianEliminationOnShortCodewords) {
  for (int t = 1; t <= 8; ++t) {
    const uint32_t n = 1u << t;
    Vec counts = {1, n / 2, n - 1, 1 + rng_.below(n - 1)};
    if (t == 8) counts = {3, 5, 129, 200};  // both sides of every switch
    for (uint32_t r : counts) {
      for (bool top : {true, false}) {
        const Vec pos = positions(t, r, top);
        const Pattern p = setup(pos, t);
        const Vec before = rng_.elements(n);
        const Vec word = solve(p, before);
        const Vec expect = naive::solve_parity(before, pos, t);
        for (size_t i = 0; i < pos.size(); ++i)
          ASSERT_EQ(word[pos[i]], expect[i]) << "N " << n << " r " << r << " position " << pos[i];
        for (uint32_t q = 0; q < n; ++q)
          if (std::find(pos.begin(), pos.end(), q) == pos.end()) {
            ASSERT_EQ(word[q], before[q]) << "N " << n << " r " << r << " kept " << q;
          }
      }
    }
  }
}

struct GridCase {
  int t;
  uint32_t r;
};

// Longer codewords: every solved word has syndromes 1..r equal to 0 (checked
// through the tested transform, and a few directly), with the rest kept.
// The counts sit on both sides of every switch: the locator product (128),
// the evaluation of the evaluator (N/64) and of the derivative (N/32), the
// largest locator transform (16384), and r >= N/2 up to the recovery limit.
TEST_F(ErasureTest, SyndromesVanishForManyLengthsAndCounts) {
  const GridCase cases[] = {
      {9, 8},       {9, 9},       {9, 16},      {9, 17},     {9, 256},     {9, 511},
      {12, 64},     {12, 65},     {12, 128},    {12, 129},   {12, 2048},   {12, 4000},
      {16, 1},      {16, 128},    {16, 1024},   {16, 1025},  {16, 2048},   {16, 2049},
      {16, 16384},  {16, 16385},  {16, 32767},  {15, 16384}, {15, 32767},  {14, 10000},
  };
  for (const auto& c : cases) {
    const uint32_t n = 1u << c.t;
    for (bool top : {true, false}) {
      const Vec pos = positions(c.t, c.r, top);
      const Pattern p = setup(pos, c.t);
      // The same pattern serves several words, as it does in the coder.
      for (int round = 0; round < 2; ++round) {
        const Vec before = rng_.elements(n);
        const Vec word = solve(p, before);
        Vec spectrum = word;
        ntt_forward(spectrum.data(), c.t);
        for (uint32_t j = 1; j <= c.r; ++j)
          ASSERT_EQ(spectrum[naive::bitrev(j, c.t)], 0u)
              << "N " << n << " r " << c.r << (top ? " top" : " random") << " syndrome " << j;
        for (uint32_t j : {1u, c.r, 1 + rng_.below(c.r)})
          ASSERT_EQ(naive::dft_at(word, j, c.t), 0u) << "N " << n << " r " << c.r << " j " << j;
        std::vector<bool> erased(n, false);
        for (uint32_t q : pos) erased[q] = true;
        for (uint32_t q = 0; q < n; ++q)
          if (!erased[q]) {
            ASSERT_EQ(word[q], before[q]) << "N " << n << " r " << c.r;
          }
      }
    }
  }
}

TEST_F(ErasureTest, LocatorMatchesProductOfFactors) {
  for (uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 200u, 1000u}) {
    const Vec pos = rng_.distinct(count, 65536);
    Vec expect = {1};
    for (uint32_t e : pos) expect = naive::poly_mul(expect, {1, naive::sub(0, naive::pow(3, e))});
    Vec lambda(count + 2, 0xBAD);
    erasure_locator(lambda.data(), pos.data(), count, *ws_);
    EXPECT_EQ(naive::from_poly(lambda.data()), expect) << count;
  }
}

TEST_F(ErasureTest, LargeLocatorVanishesAtEveryPosition) {
  const uint32_t count = 32767;
  const Vec pos = rng_.distinct(count, 65536);
  Vec lambda(count + 2);
  erasure_locator(lambda.data(), pos.data(), count, *ws_);
  ASSERT_EQ(lambda[0], count);
  EXPECT_EQ(lambda[1], 1u);
  const Vec c = naive::from_poly(lambda.data());
  for (int i = 0; i < 20; ++i) {
    const uint32_t e = pos[rng_.below(count)];
    EXPECT_EQ(naive::poly_eval(c, naive::pow(3, 65536 - e)), 0u) << e;
  }
  std::vector<bool> listed(65536, false);
  for (uint32_t e : pos) listed[e] = true;
  for (uint32_t e = 0, checked = 0; checked < 5; ++e) {
    if (listed[e]) continue;
    ++checked;
    EXPECT_NE(naive::poly_eval(c, naive::pow(3, 65536 - e)), 0u) << e;
  }
}

TEST_F(ErasureTest, SyndromePolynomialMatchesModel) {
  const int t = 5;
  const Vec word = rng_.elements(32);
  for (uint32_t n : {0u, 1u, 7u, 31u}) {
    Vec s(33, 0xBAD);
    syndrome_poly(s.data(), word.data(), n, t);
    ASSERT_EQ(s[0], n);
    EXPECT_EQ(s[1], 1u);
    for (uint32_t j = 1; j <= n; ++j) EXPECT_EQ(s[1 + j], naive::dft_at(word, j, t)) << j;
  }
}

TEST(ErasureTransformLength, FollowsTheCount) {
  EXPECT_EQ(erasure_transform_length(1), 0u);
  EXPECT_EQ(erasure_transform_length(128), 0u);
  EXPECT_EQ(erasure_transform_length(129), 512u);
  EXPECT_EQ(erasure_transform_length(256), 1024u);
  EXPECT_EQ(erasure_transform_length(16384), 65536u);
  EXPECT_EQ(erasure_transform_length(32767), 65536u);
}

}  // namespace
