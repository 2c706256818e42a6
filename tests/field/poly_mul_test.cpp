/*
 * Checks polynomial multiplication and truncated multiplication over GF(65537) against the
 * quadratic model in naive.h. The sizes fall on either side of the schoolbook/transform switch and
 * reach products of degree 65536. Polynomials travel in the field module's form, a degree word
 * followed by the coefficients, built with to_poly and read back with from_poly. Each test makes a
 * workspace with field_workspace_new and passes it to every call. Destinations are filled with
 * scrap values first, so any entry the routines fail to write shows up.
 */
#include <gtest/gtest.h>

#include "field/poly_mul.h"
#include "naive.h"

namespace {

using naive::Vec;

class PolyMulTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ws_); }
  std::unique_ptr<field_workspace> ws_ = field_workspace_new();
  naive::Rng rng_{7};

  // Random coefficients with a non-zero leading one; all -1 when minus_one.
  Vec coefficients(uint32_t degree, bool minus_one = false) {
    // With minus_one, every coefficient is -1, the leading one included, so the leading term stays
    // nonzero.
    Vec c = minus_one ? Vec(degree + 1, 65536) : rng_.elements(degree + 1);
    c[degree] = minus_one ? 65536 : rng_.nonzero();
    return c;
  }

  Vec product(const Vec& a, const Vec& b) {
    const Vec pa = naive::to_poly(a), pb = naive::to_poly(b);
    // Room for exactly one degree word plus a.size() + b.size() - 1 product coefficients, filled
    // with 0xDEAD first.
    Vec out(a.size() + b.size() + 1, 0xDEAD);
    poly_mul(out.data(), pa.data(), pb.data(), *ws_);
    return naive::from_poly(out.data());
  }
};

struct Degrees {
  uint32_t a, b;
};

// Both sides of the schoolbook/transform switch (a * b > 64 (a + b)), and
// products whose degree is exactly a transform length (the wrapped top
// coefficient).
const Degrees kModelCases[] = {
    {0, 0},     {0, 9},     {6, 0},     {1, 1},     {3, 4},    {128, 128}, {128, 5000},
    {129, 129}, {129, 130}, {256, 256}, {512, 512}, {300, 700}, {1000, 1048}, {4000, 4000},
};

TEST_F(PolyMulTest, MatchesModelOnBothSidesOfTheSwitch) {
  for (const auto& d : kModelCases) {
    for (bool minus_one : {false, true}) {
      const Vec a = coefficients(d.a, minus_one), b = coefficients(d.b, minus_one);
      EXPECT_EQ(product(a, b), naive::poly_mul(a, b))
          << d.a << " x " << d.b << (minus_one ? " all -1" : "");
    }
  }
}

// Products too large for the quadratic model: compared at random points.
TEST_F(PolyMulTest, LargestProductsAgreeAtRandomPoints) {
  const Degrees cases[] = {{32767, 32767}, {32768, 32768}, {20000, 45536}, {16384, 16383}};
  for (const auto& d : cases) {
    const Vec a = coefficients(d.a), b = coefficients(d.b);
    const Vec p = product(a, b);
    // The leading coefficients are nonzero and the field has no zero divisors, so the degree is
    // exactly a + b; both 32768 + 32768 and 20000 + 45536 reach 65536.
    ASSERT_EQ(p.size(), size_t{d.a} + d.b + 1) << d.a << " x " << d.b;
    // Evaluation respects products, so the result at each point must equal a(x) b(x); the points
    // include 0, 1 and -1.
    for (gf_elem x : {gf_elem{0}, gf_elem{1}, gf_elem{65536}, rng_.element(), rng_.element()})
      EXPECT_EQ(naive::poly_eval(p, x), naive::mul(naive::poly_eval(a, x), naive::poly_eval(b, x)))
          << d.a << " x " << d.b << " at " << x;
  }
}

TEST_F(PolyMulTest, ZeroFactorGivesZeroPolynomial) {
  for (uint32_t degree : {0u, 5u, 300u}) {
    // The product is trimmed to the zero polynomial {0}, whatever the degree of the other factor.
    EXPECT_EQ(product({0}, coefficients(degree)), Vec{0}) << degree;
    EXPECT_EQ(product(coefficients(degree), {0}), Vec{0}) << degree;
  }
}

// A factor with a zero leading coefficient still gives the true product.
TEST_F(PolyMulTest, UntrimmedFactor) {
  for (uint32_t degree : {4u, 200u}) {
    Vec a = coefficients(degree);
    // The model trims its result, so the expected degree is below the declared one.
    a[degree] = 0;
    const Vec b = coefficients(degree);
    EXPECT_EQ(product(a, b), naive::poly_mul(a, b)) << degree;
  }
}

struct TruncCase {
  uint32_t a, b, n;
};

TEST_F(PolyMulTest, TruncatedMatchesModel) {
  const TruncCase cases[] = {
      {0, 0, 0},       {3, 4, 2},        {3, 4, 20},      {50, 60, 20},    {128, 128, 128},
      {129, 129, 129}, {129, 300, 100},  {1000, 2000, 500}, {300, 300, 600}, {200, 300, 2000},
      {5, 7000, 6000}, {4000, 100, 4000}, {130, 32767, 32767},
  };
  for (const auto& c : cases) {
    const Vec a = coefficients(c.a), b = coefficients(c.b);
    Vec expect = naive::poly_mul(a, b);
    // The product is kept modulo x^(n+1), that is, coefficients 0..n, and then trimmed; for the
    // case {3, 4, 2} that keeps 3 of the 8 coefficients.
    if (expect.size() > c.n + 1) expect.resize(c.n + 1);
    expect = naive::trimmed(expect);
    const Vec pa = naive::to_poly(a);
    for (bool into_b : {false, true}) {
      // The destination is filled with scrap first: nothing may leak through.
      Vec out(kPolyRoom, 0xBEEF);
      // With into_b the result is written over b itself, so b gets kPolyRoom of room and the tail
      // past its degree word and c.b + 1 coefficients is filled with 0xBEEF.
      Vec pb = naive::to_poly(b, into_b ? kPolyRoom : 0);
      if (into_b) std::fill(pb.begin() + c.b + 2, pb.end(), 0xBEEF);
      gf_elem* dst = into_b ? pb.data() : out.data();
      poly_mul_trunc(dst, pa.data(), pb.data(), c.n, *ws_);
      EXPECT_EQ(naive::from_poly(dst), expect)
          << c.a << " x " << c.b << " mod x^" << c.n + 1 << (into_b ? " into B" : "");
    }
  }
}

TEST_F(PolyMulTest, TruncatedWithZeroAndMinusOne) {
  const Vec pa = naive::to_poly(coefficients(300, true)), zero = naive::to_poly({0});
  Vec out(kPolyRoom, 0xBEEF);
  // out still holds 0xBEEF, and a zero factor must give {0}.
  poly_mul_trunc(out.data(), pa.data(), zero.data(), 200, *ws_);
  EXPECT_EQ(naive::from_poly(out.data()), Vec{0});
  const Vec a = coefficients(300, true), b = coefficients(200, true);
  Vec expect = naive::poly_mul(a, b);
  // 300 + 200 is above 250, so the model is cut to 251 coefficients to match n = 250.
  expect.resize(251);
  const Vec pb = naive::to_poly(b);
  poly_mul_trunc(out.data(), pa.data(), pb.data(), 250, *ws_);
  EXPECT_EQ(naive::from_poly(out.data()), naive::trimmed(expect));
}

}  // namespace
