/*
 * Runs once for each gf16_path, skipping paths the processor lacks, and checks the region kernels
 * against expected(), which goes word by word through gf16_mul. Every test first fills a
 * gf16_factor with k.prepare for its constant, and then passes that factor to mul, mul_add,
 * mul_sum or mul_sum_split.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gf16/gf16.h"
#include "gf16/region.h"
#include "reference.h"

namespace {

// Word by word through the field's own multiplication.
std::vector<uint8_t> expected(const std::vector<uint8_t>& dst, const uint8_t* src, size_t at,
                              size_t bytes, uint16_t c, bool add) {
  // Only the bytes in [at, at + bytes) are rewritten, so the guard bytes around them must stay as
  // they were in dst. bytes is even.
  std::vector<uint8_t> out = dst;
  for (size_t i = 0; i < bytes; i += 2) {
    const auto w = static_cast<uint16_t>(src[i] | src[i + 1] << 8);
    const uint16_t p = gf16_mul(c, w);
    out[at + i] = static_cast<uint8_t>((add ? out[at + i] : 0) ^ (p & 0xFF));
    out[at + i + 1] = static_cast<uint8_t>((add ? out[at + i + 1] : 0) ^ (p >> 8));
  }
  return out;
}

class Gf16Region : public testing::TestWithParam<gf16_path> {
 protected:
  void SetUp() override {
    if (!gf16_path_supported(GetParam())) GTEST_SKIP() << "not supported on this processor";
  }
  const gf16_kernels& kernels() const { return gf16_kernels_for(GetParam()); }
};

TEST_P(Gf16Region, MatchesWordByWordProductsOnEveryLengthAndOffset) {
  const gf16_kernels& k = kernels();
  std::mt19937 rng(3);
  // Lengths around every vector width and round size, and long runs with tails.
  const size_t lengths[] = {0, 2, 14, 16, 30, 32, 34, 62, 64, 66, 126, 128, 130, 254, 256, 1002, 65536 + 62};
  const size_t offsets[] = {0, 1, 6};
  const uint16_t fixed[] = {0, 1, 2, 0x8000, 0xFFFF};
  gf16_factor f;
  for (size_t bytes : lengths)
    for (size_t at : offsets)
      for (int trial = 0; trial < 7; ++trial) {
        // The first five trials use the fixed constants, including 0 and 1. The last two use
        // random ones.
        const uint16_t c = trial < 5 ? fixed[trial] : static_cast<uint16_t>(rng());
        k.prepare(f, c);
        // Guard bytes on both sides must survive.
        const auto src = reference::random_bytes(rng, bytes + 2 * at + 8);
        const auto dst = reference::random_bytes(rng, bytes + 2 * at + 8);
        for (bool add : {true, false}) {
          std::vector<uint8_t> got = dst;
          (add ? gf16_region_mul_add : gf16_region_mul)(k, got.data() + at, src.data() + at + 1, bytes, f);
          ASSERT_EQ(got, expected(dst, src.data() + at + 1, at, bytes, c, add))
              << k.name << " add=" << add << " bytes=" << bytes << " at=" << at << " c=" << c;
        }
      }
}

TEST_P(Gf16Region, WorksInPlace) {
  const gf16_kernels& k = kernels();
  std::mt19937 rng(4);
  gf16_factor f;
  for (size_t bytes : {size_t{6}, size_t{200}, size_t{4096 + 10}}) {
    const uint16_t c = static_cast<uint16_t>(rng());
    k.prepare(f, c);
    const auto data = reference::random_bytes(rng, bytes);
    for (bool add : {true, false}) {
      std::vector<uint8_t> got = data;
      (add ? gf16_region_mul_add : gf16_region_mul)(k, got.data(), got.data(), bytes, f);
      // In place, adding c * x to x gives (c + 1) * x.
      ASSERT_EQ(got, expected(data, data.data(), 0, bytes, add ? c ^ 1 : c, false)) << k.name;
    }
  }
}

TEST_P(Gf16Region, SumsManySourcesInOnePass) {
  const gf16_kernels& k = kernels();
  std::mt19937 rng(5);
  for (uint32_t count : {0u, 1u, 3u, 17u})
    for (size_t bytes : {size_t{2}, size_t{126}, size_t{1024}, size_t{3000}}) {
      std::vector<std::vector<uint8_t>> srcs;
      std::vector<const uint8_t*> pointers;
      std::vector<gf16_factor> factors(count);
      std::vector<uint16_t> c(count);
      for (uint32_t i = 0; i < count; ++i) {
        srcs.push_back(reference::random_bytes(rng, bytes));
        pointers.push_back(srcs.back().data());
        c[i] = static_cast<uint16_t>(rng());
        k.prepare(factors[i], c[i]);
      }
      // gf16_split_size gives the size that k.split writes, and mul_sum_split reads sources in
      // that form.
      std::vector<std::vector<uint8_t>> split(count, std::vector<uint8_t>(gf16_split_size(k, bytes)));
      std::vector<const uint8_t*> split_pointers;
      for (uint32_t i = 0; i < count; ++i) {
        k.split(split[i].data(), srcs[i].data(), bytes);
        split_pointers.push_back(split[i].data());
      }
      const auto dst = reference::random_bytes(rng, bytes);
      for (bool add : {true, false}) {
        // When not adding, the sum starts from zero. With count 0 the destination becomes all
        // zeros, or stays as dst when adding.
        std::vector<uint8_t> want = add ? dst : std::vector<uint8_t>(bytes, 0);
        for (uint32_t i = 0; i < count; ++i) want = expected(want, srcs[i].data(), 0, bytes, c[i], true);
        std::vector<uint8_t> got = dst;
        k.mul_sum(got.data(), pointers.data(), factors.data(), count, bytes, add);
        ASSERT_EQ(got, want) << k.name << " count=" << count << " bytes=" << bytes << " add=" << add;
        // The same sources taken apart first.
        got = dst;
        k.mul_sum_split(got.data(), split_pointers.data(), factors.data(), count, bytes, add);
        ASSERT_EQ(got, want) << k.name << " split, count=" << count << " bytes=" << bytes << " add=" << add;
      }
    }
}

// Each instance is named after its kernel's name.
INSTANTIATE_TEST_SUITE_P(Paths, Gf16Region, testing::ValuesIn(kGf16Paths),
                         [](const testing::TestParamInfo<gf16_path>& info) {
                           return std::string(gf16_kernels_for(info.param).name);
                         });

}  // namespace
