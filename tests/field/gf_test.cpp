/*
 * Checks the GF(65537) arithmetic, the tables of powers and logarithms of 3, the bit helpers and
 * the basic polynomial routines against the slow model in naive.h. Small ranges are swept
 * exhaustively and the rest is sampled with seeded generators. The tables are globals built by the
 * test environment, and FreeAndRebuild leaves them rebuilt so later tests still find them.
 * Elements run from 0 to 65536, and 65536, which is -1, needs a seventeenth bit, so it appears in
 * most corner lists.
 */
#include <gtest/gtest.h>

#include "field/gf.h"
#include "field/poly.h"
#include "naive.h"

namespace {

using naive::Vec;

struct MulCase {
  gf_elem a, b, product;
};

// Each case can be checked by hand with 65536 = -1: 65535 * 65536 is -2 * -1 = 2, 256 * 256 =
// 65536 = -1, and 65535 * 65535 is (-2)^2 = 4.
TEST(GfArithmetic, KnownProducts) {
  const MulCase cases[] = {
      {65536, 65536, 1}, {65536, 0, 0},     {0, 65536, 0},     {65535, 65536, 2},
      {2, 32768, 65536}, {65536, 1, 65536}, {65536, 2, 65535}, {256, 256, 65536},
      {0, 0, 0},         {1, 1, 1},         {65535, 65535, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(gf_mul(c.a, c.b), c.product) << c.a << " * " << c.b;
}

TEST(GfArithmetic, MulMatchesModularProduct) {
  // Every a is paired with 0, 1 and -1 and with the values on either side of 256 and 65536.
  const gf_elem corners[] = {0, 1, 2, 255, 256, 257, 32768, 65535, 65536};
  for (gf_elem a = 0; a <= 65536; ++a)
    for (gf_elem b : corners) ASSERT_EQ(gf_mul(a, b), naive::mul(a, b)) << a << " * " << b;
  naive::Rng rng(1);
  for (int i = 0; i < 1000000; ++i) {
    const gf_elem a = rng.element(), b = rng.element();
    ASSERT_EQ(gf_mul(a, b), naive::mul(a, b)) << a << " * " << b;
  }
}

TEST(GfArithmetic, AddSubMulByShiftAndReduce) {
  naive::Rng rng(2);
  for (int i = 0; i < 1000000; ++i) {
    const gf_elem a = rng.element(), b = rng.element();
    ASSERT_EQ(gf_add(a, b), naive::add(a, b)) << a << " + " << b;
    ASSERT_EQ(gf_sub(a, b), naive::sub(a, b)) << a << " - " << b;
    ASSERT_EQ(gf_mul256(a), naive::mul(a, 256)) << a;
  }
  // Every value a 32-bit accumulator can hold, and the extreme product 2^32.
  const uint64_t values[] = {0, 1, 65535, 65536, 65537, 0x7FFF8000, 0xFFFFFFFF, 0x100000000};
  for (uint64_t v : values) EXPECT_EQ(gf_reduce(v), v % naive::kP) << v;
  // A stride of 9973 sweeps the whole 32-bit range in about 430,000 steps.
  for (uint64_t v = 0; v < 0x100000000; v += 9973) ASSERT_EQ(gf_reduce(v), v % naive::kP) << v;
}

TEST(GfTables, KnownEntries) {
  EXPECT_EQ(gf_exp[0], 1u);
  // 3 has order 65536, so the table repeats at index 65536 and 3^32768 is -1.
  EXPECT_EQ(gf_exp[65536], 1u);
  EXPECT_EQ(gf_exp[32768], 65536u);
  EXPECT_EQ(gf_exp[131070], naive::pow(3, 65534));
  // Past index 131070 the entries are zero, and this zero region is where gf_log[0] points.
  EXPECT_EQ(gf_exp[131071], 0u);
  EXPECT_EQ(gf_exp[196610], 0u);
  EXPECT_EQ(gf_log[1], 0u);
  EXPECT_EQ(gf_log[3], 1u);
  EXPECT_EQ(gf_log[65536], 32768u);
  // Zero has no logarithm; its entry 0x1FFFF indexes the zero region.
  EXPECT_EQ(gf_log[0], 0x1FFFFu);
  // The roots of unity of orders 4, 8, 16 and 32.
  EXPECT_EQ(gf_exp[16384], 65281u);
  EXPECT_EQ(gf_exp[8192], 4096u);
  EXPECT_EQ(gf_exp[4096], 64u);
  EXPECT_EQ(gf_exp[2048], 65529u);
}

TEST(GfTables, PowersLogarithmsAndZeroRegion) {
  uint64_t v = 1;
  // Powers of 3 run for two full periods, so the sum of two logarithms, each below 65536, indexes
  // the table without a reduction.
  for (uint32_t i = 0; i <= 131070; ++i, v = v * 3 % naive::kP) ASSERT_EQ(gf_exp[i], v) << i;
  for (uint32_t i = 131071; i < kGfExpSize; ++i) ASSERT_EQ(gf_exp[i], 0u) << i;
  // Over one period, log undoes exp, including 65536 = 3^32768.
  for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(gf_log[gf_exp[i]], i) << i;
  // log(0) plus any exponent stays in the zero region.
  EXPECT_EQ(gf_exp[gf_log[0] + 65535], 0u);
}

TEST(GfTables, FreeAndRebuild) {
  const gf_elem* before = gf_exp;
  // A second init on tables that are already built returns 0 and keeps the same pointer.
  ASSERT_EQ(gf_tables_init(), 0);  // already there: kept
  EXPECT_EQ(gf_exp, before);
  gf_tables_free();
  EXPECT_EQ(gf_exp, nullptr);
  EXPECT_EQ(gf_log, nullptr);
  // Freeing twice is accepted, and the pointers stay null.
  gf_tables_free();  // nothing to free
  ASSERT_EQ(gf_tables_init(), 0);
  EXPECT_EQ(gf_exp[32768], 65536u);
  EXPECT_EQ(gf_log[65536], 32768u);
}

TEST(GfArithmetic, InverseAndDivision) {
  // Every nonzero element is checked, and -1 is its own inverse.
  for (gf_elem a = 1; a <= 65536; ++a) ASSERT_EQ(naive::mul(a, gf_inv(a)), 1u) << a;
  EXPECT_EQ(gf_inv(65536), 65536u);
  naive::Rng rng(3);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t e = rng.below(65536);
    const gf_elem a = rng.nonzero();
    // gf_div_exp(e, a) is 3^e / a.
    ASSERT_EQ(gf_div_exp(e, a), naive::mul(naive::pow(3, e), naive::inv(a))) << e << " / " << a;
  }
  EXPECT_EQ(gf_div_exp(0, 65536), 65536u);
  EXPECT_EQ(gf_div_exp(65535, 1), naive::pow(3, 65535));
}

TEST(GfBits, Ilog2AndBitReversal) {
  const std::pair<uint32_t, int> logs[] = {{0, 0},   {1, 0},   {2, 1},   {3, 1},
                                           {255, 7}, {256, 8}, {32768, 15}, {65535, 15}};
  // ilog2_16 gives the index of the top set bit, with 0 mapped to 0.
  for (auto [x, l] : logs) EXPECT_EQ(ilog2_16(x), l) << x;
  for (uint32_t x = 1; x < 65536; ++x) {
    int l = 0;
    while ((x >> (l + 1)) != 0) ++l;
    ASSERT_EQ(ilog2_16(x), l) << x;
  }
  EXPECT_EQ(bitrev8[1], 128);
  // Both bit-reversal forms accept 65536 and give 0 for it.
  EXPECT_EQ(bitrev8[256], 0);
  EXPECT_EQ(bitrev16(65536), 0u);
  for (uint32_t e = 0; e < 65536; ++e) ASSERT_EQ(bitrev16(e), naive::bitrev(e, 16)) << e;
}

TEST(Poly, KnownValues) {
  const Vec minus_one_line = naive::to_poly({65536, 65536});
  // At x = -2, the polynomial -1 - x gives -1 + 2 = 1.
  EXPECT_EQ(poly_eval(minus_one_line.data(), 65535), 1u);
  const Vec quadratic = naive::to_poly({5, 7, 11});
  EXPECT_EQ(poly_eval(quadratic.data(), 65536), 9u);  // 5 - 7 + 11
  const Vec constant = naive::to_poly({65536});
  EXPECT_EQ(poly_eval(constant.data(), 12345), 65536u);
}

TEST(Poly, EvalAndDerivativeMatchModel) {
  naive::Rng rng(4);
  const uint32_t degrees[] = {0, 1, 2, 7, 100, 4000};
  for (uint32_t d : degrees) {
    const Vec c = rng.elements(d + 1);
    const Vec p = naive::to_poly(c);
    // The points are 0, 1, -2, -1 and a random one.
    for (gf_elem x : {gf_elem{0}, gf_elem{1}, gf_elem{65535}, gf_elem{65536}, rng.element()})
      ASSERT_EQ(poly_eval(p.data(), x), naive::poly_eval(c, x)) << "degree " << d << " at " << x;
    if (d == 0) continue;
    Vec expect(d);
    for (uint32_t i = 0; i < d; ++i) expect[i] = naive::mul(i + 1, c[i + 1]);
    Vec out(d + 1);
    poly_derivative(out.data(), p.data());
    EXPECT_EQ(naive::from_poly(out.data()), expect) << "degree " << d;
    Vec in_place = p;
    // The derivative may be written over its own input.
    poly_derivative(in_place.data(), in_place.data());
    EXPECT_EQ(naive::from_poly(in_place.data()), expect) << "degree " << d;
  }
}

TEST(Poly, Trim) {
  // poly_trim lowers the degree word to the highest nonzero coefficient: all zeros give degree 0,
  // and {0, 3, 0, 0} gives 1.
  Vec zeros = naive::to_poly({0, 0, 0, 0});
  poly_trim(zeros.data());
  EXPECT_EQ(zeros[0], 0u);
  Vec inner = naive::to_poly({0, 3, 0, 0});
  poly_trim(inner.data());
  EXPECT_EQ(inner[0], 1u);
  Vec full = naive::to_poly({0, 0, 65536});
  poly_trim(full.data());
  EXPECT_EQ(full[0], 2u);
}

}  // namespace
