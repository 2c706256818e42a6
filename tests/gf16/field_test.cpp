/*
 * Checks the scalar field calls (gf16_mul, gf16_div, gf16_inv, gf16_pow and gf16_exp2) against
 * reference::mul and the field laws. Also checks the table behind gf16_constant and
 * gf16_constant_log.
 */
#include <gtest/gtest.h>

#include <random>

#include "gf16/constants.h"
#include "gf16/gf16.h"
#include "reference.h"

namespace {

TEST(Gf16Field, MultiplicationMatchesShiftAndAdd) {
  // Each value here is paired with every one of the 65536 values of a.
  const uint16_t corners[] = {0, 1, 2, 0x8000, 0x800B, 0xFFFF, 0x100B, 0x1234};
  for (uint32_t a = 0; a < 65536; ++a)
    for (uint16_t b : corners)
      ASSERT_EQ(gf16_mul(static_cast<uint16_t>(a), b), reference::mul(static_cast<uint16_t>(a), b))
          << a << " * " << b;
  std::mt19937 rng(1);
  for (int i = 0; i < 200000; ++i) {
    const auto a = static_cast<uint16_t>(rng()), b = static_cast<uint16_t>(rng());
    ASSERT_EQ(gf16_mul(a, b), reference::mul(a, b)) << a << " * " << b;
  }
}

TEST(Gf16Field, AxiomsOnSamples) {
  std::mt19937 rng(2);
  for (int i = 0; i < 100000; ++i) {
    const auto a = static_cast<uint16_t>(rng()), b = static_cast<uint16_t>(rng()),
               c = static_cast<uint16_t>(rng());
    ASSERT_EQ(gf16_mul(a, b), gf16_mul(b, a));
    ASSERT_EQ(gf16_mul(gf16_mul(a, b), c), gf16_mul(a, gf16_mul(b, c)));
    ASSERT_EQ(gf16_mul(a, b ^ c), gf16_mul(a, b) ^ gf16_mul(a, c));
    ASSERT_EQ(gf16_mul(a, 1), a);
    // Division is tried only when b is nonzero.
    if (b) {
      ASSERT_EQ(gf16_mul(gf16_div(a, b), b), a);
    }
  }
}

TEST(Gf16Field, EveryElementHasItsInverse) {
  for (uint32_t a = 1; a < 65536; ++a)
    ASSERT_EQ(gf16_mul(static_cast<uint16_t>(a), gf16_inv(static_cast<uint16_t>(a))), 1) << a;
}

TEST(Gf16Field, TwoGeneratesTheGroup) {
  // 2 has order 65535 exactly: no smaller power divides it back to 1.
  EXPECT_EQ(gf16_exp2(65535), 1);
  // 65535 = 3 × 5 × 17 × 257. If no 65535/p power gives 1 for any of these primes, the order of 2
  // is exactly 65535.
  for (uint32_t d : {65535 / 3, 65535 / 5, 65535 / 17, 65535 / 257}) EXPECT_NE(gf16_exp2(d), 1) << d;
}

TEST(Gf16Field, PowerMatchesRepeatedProducts) {
  struct power_case {
    uint16_t a;
    uint64_t e;
  };
  // With e = 0 the loop does not run, so even 0^0 is expected to be 1. The exponent 70000 goes
  // past 65535.
  const power_case cases[] = {{0, 0}, {0, 5}, {7, 0}, {2, 16}, {0x1234, 1}, {0x1234, 70000}, {0xFFFF, 65535}};
  for (const auto& c : cases) {
    uint16_t expected = 1;
    for (uint64_t i = 0; i < c.e; ++i) expected = reference::mul(expected, c.a);
    EXPECT_EQ(gf16_pow(c.a, c.e), expected) << c.a << "^" << c.e;
  }
  EXPECT_EQ(gf16_exp2(16), 0x100B);   // x^16 reduced by the polynomial
}

TEST(Gf16Constants, FirstValuesAndTheirExponents) {
  const uint16_t first[] = {2, 4, 16, 128, 256, 2048, 8192, 16384, 4107, 32856, 17132};
  for (uint32_t i = 0; i < std::size(first); ++i) EXPECT_EQ(gf16_constant(i), first[i]) << i;
  EXPECT_EQ(gf16_constant_log(0), 1);
  // These logs match the table above: constant(0) = 2^1 = 2 and constant(3) = 2^7 = 128.
  EXPECT_EQ(gf16_constant_log(3), 7);
  // Every constant is a generator: distinct, and none of small order.
  std::vector<bool> seen(65536);
  for (uint32_t i = 0; i < kGf16Constants; ++i) {
    const uint16_t n = gf16_constant_log(i);
    // A log with none of these four factors is coprime to 65535, so 2 raised to it has order
    // 65535.
    ASSERT_TRUE(n % 3 && n % 5 && n % 17 && n % 257) << i;
    ASSERT_FALSE(seen[gf16_constant(i)]) << i;
    seen[gf16_constant(i)] = true;
  }
  // The last log must stay below 65535, where powers of 2 would start to repeat.
  EXPECT_LT(gf16_constant_log(kGf16Constants - 1), 65535);
}

}  // namespace
