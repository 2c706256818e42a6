#include <gtest/gtest.h>

#include "field/erasure.h"
#include "field/error_decode.h"
#include "field/poly_mul.h"
#include "naive.h"

namespace {

using naive::Vec;

class ErrorDecodeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ws_); }
  std::unique_ptr<field_workspace> ws_ = field_workspace_new();
  naive::Rng rng_{13};

  // A random codeword of length 2^t whose syndromes 1..n vanish.
  Vec codeword(int t, uint32_t n) {
    const uint32_t len = 1u << t;
    Vec exps, lambda(n + 2), factors(n), transform(erasure_transform_length(n));
    for (uint32_t j = 0; j < n; ++j) exps.push_back((len - n + j) << (16 - t));
    erasure_setup(exps.data(), lambda.data(), factors.data(), transform.data(), n, t, *ws_);
    Vec word = rng_.elements(len);
    for (uint32_t j = len - n; j < len; ++j) word[j] = 0;
    erasure_solve(word.data(), exps.data(), lambda.data(), factors.data(), transform.data(), n, t,
                  *ws_);
    return word;
  }

  // Decodes with the given erased positions; returns the result.
  int decode(Vec& word, const Vec& erased, uint32_t n, int t) {
    Vec exps;
    for (uint32_t p : erased) exps.push_back(p << (16 - t));
    Vec lambda(erased.size() + 2);
    erasure_locator(lambda.data(), exps.data(), static_cast<uint32_t>(exps.size()), *ws_);
    return error_erasure_solve(word.data(), exps.data(), lambda.data(),
                               static_cast<uint32_t>(exps.size()), n, t, *ws_);
  }

  // Erases c positions (garbage or 0 in them) and adds L errors elsewhere;
  // position 0 is among the damaged ones when with_zero is set.
  Vec damage(Vec& word, uint32_t c, uint32_t L, bool with_zero) {
    const uint32_t len = static_cast<uint32_t>(word.size());
    Vec places = rng_.distinct(c + L, len);
    if (with_zero && std::find(places.begin(), places.end(), 0u) == places.end()) places[0] = 0;
    const Vec erased(places.begin(), places.begin() + c);
    for (uint32_t p : erased) word[p] = rng_.below(2) ? 0 : rng_.element();
    for (uint32_t i = c; i < c + L; ++i) word[places[i]] = naive::add(word[places[i]], rng_.nonzero());
    return erased;
  }
};

struct Capacity {
  int t;
  uint32_t n, erasures, errors;
};

// Every pattern with erasures + 2 errors <= syndromes is corrected: trial and
// transform root searches (up to 20 errors and above), direct and transform
// evaluation (erasures + errors against N/64), tight and loose capacity.
TEST_F(ErrorDecodeTest, CorrectsWithinCapacity) {
  const Capacity cases[] = {
      {2, 2, 0, 1},    {4, 2, 0, 1},     {4, 4, 0, 2},     {4, 6, 2, 2},      {5, 10, 10, 0},
      {8, 10, 4, 3},   {8, 20, 3, 4},    {8, 40, 0, 20},   {8, 42, 0, 21},    {10, 64, 10, 27},
      {12, 100, 10, 45}, {16, 8, 2, 3},  {16, 64, 4, 30},  {16, 300, 100, 100}, {16, 3000, 1000, 1000},
  };
  for (const auto& c : cases) {
    for (bool with_zero : {false, true}) {
      const Vec good = codeword(c.t, c.n);
      Vec word = good;
      const Vec erased = damage(word, c.erasures, c.errors, with_zero);
      const int result = decode(word, erased, c.n, c.t);
      const std::string label = "N " + std::to_string(1u << c.t) + " n " + std::to_string(c.n) +
                                " erasures " + std::to_string(c.erasures) + " errors " +
                                std::to_string(c.errors);
      EXPECT_EQ(result, static_cast<int>(c.erasures + c.errors)) << label;
      EXPECT_EQ(word, good) << label;
    }
  }
}

TEST_F(ErrorDecodeTest, IntactWordIsLeftAlone) {
  const Vec good = codeword(6, 8);
  Vec word = good;
  EXPECT_EQ(decode(word, {}, 8, 6), 0);
  EXPECT_EQ(word, good);
  // Erased positions that still hold their right values: nothing to do.
  EXPECT_EQ(decode(word, {0, 5, 63}, 8, 6), 0);
  EXPECT_EQ(word, good);
}

TEST_F(ErrorDecodeTest, MoreErasuresThanSyndromesFails) {
  const Vec good = codeword(5, 4);
  Vec word = good;
  word[3] = naive::add(word[3], 1);
  EXPECT_EQ(decode(word, {1, 2, 3, 4, 5}, 4, 5), -1);
  word[3] = good[3];
  EXPECT_EQ(word, good);
}

// Beyond capacity the word either fails untouched or is changed by a
// locator whose roots all lie among the positions; with a short codeword
// most patterns fail.
TEST_F(ErrorDecodeTest, BeyondCapacityFailsWithoutChangingTheWord) {
  const Capacity cases[] = {{4, 2, 0, 2}, {4, 4, 0, 3}, {4, 5, 1, 3}, {5, 6, 2, 4}};
  for (const auto& c : cases) {
    int failures = 0;
    for (int trial = 0; trial < 100; ++trial) {
      Vec word = codeword(c.t, c.n);
      const Vec erased = damage(word, c.erasures, c.errors, false);
      const Vec damaged = word;
      const int result = decode(word, erased, c.n, c.t);
      if (result == -1) {
        ++failures;
        ASSERT_EQ(word, damaged) << "N " << (1u << c.t) << " trial " << trial;
      } else {
        EXPECT_GT(result, 0);
      }
    }
    EXPECT_GT(failures, 50) << "N " << (1u << c.t) << " n " << c.n;
  }
}

// Two errors shaped so that the error locator's single root is the erased
// position: the combined locator has a double root there and its derivative
// vanishes, so the word fails instead of dividing by zero.
TEST_F(ErrorDecodeTest, ErrorRootOnAnErasureFails) {
  const int t = 4;
  const uint32_t n = 3, erased_pos = 5, q1 = 1, q2 = 2;
  const uint32_t w = naive::root(t);
  const uint32_t xp = naive::pow(w, erased_pos), x1 = naive::pow(w, q1), x2 = naive::pow(w, q2);
  // Modified syndromes T(i) = a1 X1^(i-1) + a2 X2^(i-1) with a = e (X - XP);
  // T(3) = XP T(2) makes the locator 1 - XP x.
  const uint32_t e1 = 1, a1 = naive::sub(x1, xp);
  const uint32_t a2 = naive::sub(0, naive::mul(naive::mul(a1, naive::mul(x1, naive::sub(x1, xp))),
                                               naive::inv(naive::mul(x2, naive::sub(x2, xp)))));
  const uint32_t e2 = naive::mul(a2, naive::inv(naive::sub(x2, xp)));
  ASSERT_NE(naive::add(naive::mul(a1, x1), naive::mul(a2, x2)), 0u);

  const Vec good = codeword(t, n);
  Vec word = good;
  word[q1] = naive::add(word[q1], e1);
  word[q2] = naive::add(word[q2], e2);
  const Vec damaged = word;

  // The locator found is indeed the erased position's.
  const gf_elem exp = erased_pos << (16 - t);
  Vec lambda(3), syn(kPolyRoom), sigma(kPolyRoom), omega(kPolyRoom), work(kPolyRoom);
  erasure_locator(lambda.data(), &exp, 1, *ws_);
  syndrome_poly(syn.data(), word.data(), n, t);
  poly_mul_trunc(syn.data(), lambda.data(), syn.data(), n, *ws_);
  ASSERT_EQ(berlekamp_massey(sigma.data(), omega.data(), syn.data(), n, 1, work.data(), *ws_), 1u);
  EXPECT_EQ(naive::from_poly(sigma.data()), (Vec{1, naive::sub(0, xp)}));

  EXPECT_EQ(decode(word, {erased_pos}, n, t), -1);
  EXPECT_EQ(word, damaged);
}

}  // namespace
