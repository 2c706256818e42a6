// The block coder against the word-by-word solver of the field module.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "codec/block_coder.h"
#include "field/erasure.h"
#include "field/naive.h"
#include "field/workspace.h"

namespace {

class BlockCoderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gf_tables_init(), 0); }
  void TearDown() override { gf_tables_free(); }
};

std::vector<simd_level> levels() {
  std::vector<simd_level> out;
  for (simd_level l : {simd_level::portable, simd_level::avx2, simd_level::avx512})
    if (simd_supported(l)) out.push_back(l);
  return out;
}

// Codewords of length 2^t: the given positions carry words (some 65536
// through escape bits), the erased ones are solved; checks every word
// against erasure_solve and every SIMD build.
void check_shape(int t, const std::vector<uint32_t>& given, const std::vector<uint32_t>& erased,
                 size_t words, uint32_t seed) {
  naive::Rng rng(seed);
  const uint32_t n = 1u << t, r = static_cast<uint32_t>(erased.size());
  // Inputs as 16-bit words and escape bits.
  std::vector<std::vector<uint16_t>> in(given.size(), std::vector<uint16_t>(words));
  std::vector<std::vector<uint32_t>> in_esc(given.size(), std::vector<uint32_t>((words + 31) / 32));
  std::vector<std::vector<gf_elem>> values(given.size(), std::vector<gf_elem>(words));
  for (size_t i = 0; i < given.size(); ++i)
    for (size_t w = 0; w < words; ++w) {
      const gf_elem v = rng.element();
      values[i][w] = v;
      in[i][w] = static_cast<uint16_t>(v);
      if (v == 65536) in_esc[i][w / 32] |= 1u << (w % 32);
    }
  // Expected: word by word.
  std::unique_ptr<field_workspace> ws = field_workspace_new();
  std::vector<gf_elem> exps(r), lambda(r + 2), factors(r),
      transform(std::max<uint32_t>(erasure_transform_length(r), 1));
  for (uint32_t i = 0; i < r; ++i) exps[i] = erased[i] << (16 - t);
  erasure_setup(exps.data(), lambda.data(), factors.data(), transform.data(), r, t, *ws);
  std::vector<std::vector<gf_elem>> expected(r, std::vector<gf_elem>(words));
  std::vector<gf_elem> codeword(n);
  for (size_t w = 0; w < words; ++w) {
    std::fill(codeword.begin(), codeword.end(), 0u);
    for (size_t i = 0; i < given.size(); ++i) codeword[given[i]] = values[i][w];
    erasure_solve(codeword.data(), exps.data(), lambda.data(), factors.data(), transform.data(), r,
                  t, *ws);
    for (uint32_t j = 0; j < r; ++j) expected[j][w] = codeword[erased[j]];
  }

  block_plan plan;
  ASSERT_EQ(block_plan_build(plan, t, given.data(), static_cast<uint32_t>(given.size()),
                             erased.data(), r, r, r),
            0);
  for (simd_level level : levels()) {
    block_scratch scratch;
    ASSERT_EQ(block_scratch_alloc(scratch, plan), 0);
    std::vector<std::vector<uint16_t>> out(r, std::vector<uint16_t>(words + 7, 0xABCD));
    std::vector<std::vector<uint32_t>> out_esc(r, std::vector<uint32_t>((words + 31) / 32, ~0u));
    std::vector<const uint16_t*> inputs;
    std::vector<const uint32_t*> input_escapes;
    std::vector<uint16_t*> outputs;
    std::vector<uint32_t*> output_escapes;
    for (size_t i = 0; i < given.size(); ++i) {
      inputs.push_back(in[i].data());
      input_escapes.push_back(in_esc[i].data());
    }
    for (uint32_t j = 0; j < r; ++j) {
      outputs.push_back(out[j].data());
      output_escapes.push_back(out_esc[j].data());
    }
    block_io io{inputs.data(), input_escapes.data(), outputs.data(), output_escapes.data()};
    // Two calls, split at a column boundary, as two threads would make them.
    const size_t split = words / 2 / kLanes * kLanes;
    block_solve(plan, kernels_for(level), scratch, io, 0, split);
    block_solve(plan, kernels_for(level), scratch, io, split, words);
    for (uint32_t j = 0; j < r; ++j) {
      for (size_t w = 0; w < words; ++w) {
        const bool escape = (out_esc[j][w / 32] >> (w % 32)) & 1;
        const gf_elem got = escape ? 65536 : out[j][w];
        ASSERT_EQ(got, expected[j][w]) << kernels_for(level).name << " t=" << t << " erasure " << j
                                       << " word " << w;
        if (escape) {
          ASSERT_EQ(out[j][w], 0);
        }
      }
      ASSERT_EQ(out[j][words], 0xABCD) << "wrote past the range";
    }
  }
}

std::vector<uint32_t> range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

// Encoder shapes: sources at 0..k-1, recovery at the top r positions.
void check_encoder_shape(uint32_t k, uint32_t r, size_t words, uint32_t seed) {
  uint32_t n = 2;
  int t = 1;
  while (n < k + r) n *= 2, ++t;
  check_shape(t, range(0, k), range(n - r, n), words, seed);
}

TEST_F(BlockCoderTest, EncoderShapes) {
  const struct { uint32_t k, r; size_t words; } shapes[] = {
      {2, 1, 40},      // N = 4
      {3, 3, 33},      // N = 8
      {60, 4, 70},     // k + r a power of two: no zero positions
      {5, 11, 64},     // r >= N/2
      {9, 7, 1},       // a single word
      {100, 28, 96},   // r = 28 of N = 128
      {200, 56, 31},
      {130, 126, 40},  // r near N/2 of 256, many chirp points
      {700, 300, 35},
      {1000, 24, 64},
      {2, 254, 33},    // almost all recovery
  };
  uint32_t seed = 1;
  for (const auto& s : shapes) check_encoder_shape(s.k, s.r, s.words, seed++);
}

TEST_F(BlockCoderTest, LargeCodewords) {
  check_encoder_shape(3000, 300, 32, 21);
  check_encoder_shape(32768, 32767, 3, 22);
  check_encoder_shape(40000, 3000, 33, 23);
}

TEST_F(BlockCoderTest, ErasuresAnywhere) {
  naive::Rng rng(99);
  for (int round = 0; round < 12; ++round) {
    const int t = 3 + round % 9;
    const uint32_t n = 1u << t;
    const uint32_t r = 1 + rng.below(std::min<uint32_t>(n - 1, 300));
    const auto order = rng.distinct(n, n);
    std::vector<uint32_t> erased(order.begin(), order.begin() + r);
    // Some positions neither given nor erased: they count as 0.
    std::vector<uint32_t> given;
    for (uint32_t i = r; i < n; ++i)
      if (rng.below(4) != 0) given.push_back(order[i]);
    check_shape(t, given, erased, 1 + rng.below(80), 100 + round);
  }
  // Erasures spread over the whole circle (no short arc), and one at position 0.
  std::vector<uint32_t> spread;
  for (uint32_t p = 0; p < 1024; p += 37) spread.push_back(p);
  std::vector<uint32_t> rest;
  for (uint32_t p = 0; p < 1024; ++p)
    if (p % 37) rest.push_back(p);
  check_shape(10, rest, spread, 40, 7);
  // Nothing given: every erased value is 0.
  check_shape(5, {}, {3, 9, 30}, 33, 8);
}

}  // namespace
