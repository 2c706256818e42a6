/*
 * Checks the codec's encode, decode, decode_matrix and combine calls against sums built word by
 * word with reference::mul. Blocks are held as vectors of bytes, and pointers() hands the library
 * the raw pointer arrays it takes. Encode is checked directly. Decode is round-tripped over random
 * loss patterns on every supported path. decode_matrix is checked on choices it must refuse.
 * Combine is checked once in a single call and once streamed column by column and part by part,
 * and the two results must be equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "gf16/constants.h"
#include "gf16/decode.h"
#include "gf16/encode.h"
#include "gf16/gf16.h"
#include "reference.h"

namespace {

using blocks = std::vector<std::vector<uint8_t>>;

// Draws count blocks one after another from rng, so a fixed seed gives the same blocks on every
// run.
blocks random_blocks(std::mt19937& rng, size_t count, size_t bytes) {
  blocks b(count);
  for (auto& block : b) block = reference::random_bytes(rng, bytes);
  return b;
}

// The pointers point into each block's own buffer, so they stay valid only while b is not resized.
// Calls pass pointers(...).data() straight as an argument; the temporary vector lives to the end
// of that full expression, so this works.
template <typename T>
std::vector<T*> pointers(std::vector<std::vector<uint8_t>>& b) {
  std::vector<T*> p;
  for (auto& block : b) p.push_back(block.data());
  return p;
}

const gf16_kernels& best() { return gf16_kernels_for(gf16_best_path()); }

// Reads word w low byte first: the bytes 0x34, 0x12 give 0x1234. The block must hold at least 2w +
// 2 bytes.
uint16_t word(const std::vector<uint8_t>& block, size_t w) {
  return static_cast<uint16_t>(block[2 * w] | block[2 * w + 1] << 8);
}

TEST(Gf16Encode, EveryWordIsTheSumOfWeightedSourceWords) {
  std::mt19937 rng(5);
  const size_t bytes = 70;
  blocks sources = random_blocks(rng, 6, bytes);
  // Exponent 0 gives every source the weight 1, so each recovery word is the plain XOR of the
  // source words.
  const std::vector<uint16_t> exponents = {0, 1, 2, 200, 65534};
  // Filled with 0xAA rather than zeros, so a result that was added onto the old contents instead
  // of written over them would not match.
  blocks recovery(exponents.size(), std::vector<uint8_t>(bytes, 0xAA));
  ASSERT_EQ(gf16_encode(best(), pointers<const uint8_t>(sources).data(), 6, exponents.data(),
                        static_cast<uint32_t>(exponents.size()), pointers<uint8_t>(recovery).data(), bytes),
            gf16_status::ok);
  for (size_t r = 0; r < exponents.size(); ++r)
    for (size_t w = 0; w < bytes / 2; ++w) {
      uint16_t sum = 0;
      for (uint32_t i = 0; i < 6; ++i)
        sum ^= reference::mul(gf16_pow(gf16_constant(i), exponents[r]), word(sources[i], w));
      ASSERT_EQ(word(recovery[r], w), sum) << "exponent " << exponents[r] << " word " << w;
    }
}

// One round trip: the block length in bytes and the counts of source and recovery blocks.
struct round_trip_case {
  size_t bytes;
  uint32_t sources, recovery;
};

TEST(Gf16Decode, RestoresEveryLossPatternUpToTheRecoveryCount) {
  const round_trip_case cases[] = {
      {4, 3, 3}, {68, 10, 4}, {1000, 40, 12}, {4096 + 4, 25, 25}, {65536, 120, 8}, {2048, 300, 40}};
  std::mt19937 rng(6);
  for (const auto& c : cases) {
    blocks sources = random_blocks(rng, c.sources, c.bytes);
    // Recovery exponents as a creator might pick them, not only from 0.
    std::vector<uint16_t> exponents(c.recovery);
    std::iota(exponents.begin(), exponents.end(), uint16_t{3});
    blocks recovery(c.recovery, std::vector<uint8_t>(c.bytes));
    ASSERT_EQ(gf16_encode(best(), pointers<const uint8_t>(sources).data(), c.sources, exponents.data(),
                          c.recovery, pointers<uint8_t>(recovery).data(), c.bytes),
              gf16_status::ok);
    // At most min(sources, recovery) blocks can be lost: with 10 sources and 4 recovery blocks, 1
    // to 4 are lost.
    for (uint32_t lost_count = 1; lost_count <= std::min(c.sources, c.recovery); ++lost_count) {
      std::vector<uint32_t> order(c.sources), use(c.recovery);
      std::iota(order.begin(), order.end(), 0u);
      std::iota(use.begin(), use.end(), 0u);
      // The first lost_count entries of order pick the lost sources, and the first lost_count
      // entries of use pick the recovery blocks that stand in for them.
      std::shuffle(order.begin(), order.end(), rng);
      std::shuffle(use.begin(), use.end(), rng);
      const std::vector<uint32_t> lost(order.begin(), order.begin() + lost_count);
      std::vector<const uint8_t*> available = pointers<const uint8_t>(sources), recovered_from;
      std::vector<uint16_t> used_exponents;
      for (uint32_t j = 0; j < lost_count; ++j) {
        // A lost source is passed as null, so its bytes can only come from the recovery blocks.
        available[lost[j]] = nullptr;
        recovered_from.push_back(recovery[use[j]].data());
        used_exponents.push_back(exponents[use[j]]);
      }
      // The encode output of best() is decoded on every supported path, so all paths must agree
      // with it.
      for (gf16_path path : kGf16Paths) {
        if (!gf16_path_supported(path)) continue;
        blocks out(lost_count, std::vector<uint8_t>(c.bytes));
        ASSERT_EQ(gf16_decode(gf16_kernels_for(path), available.data(), c.sources, lost.data(), lost_count,
                              recovered_from.data(), used_exponents.data(), pointers<uint8_t>(out).data(),
                              c.bytes),
                  gf16_status::ok);
        for (uint32_t j = 0; j < lost_count; ++j)
          ASSERT_EQ(out[j], sources[lost[j]]) << gf16_kernels_for(path).name << " bytes " << c.bytes
                                              << " lost " << lost_count << " block " << lost[j];
      }
    }
  }
}

TEST(Gf16Decode, ReportsAChoiceThatCannotRestore) {
  // Constants 2^a and 2^b with a - b sharing factors with 65535 have a
  // ratio of small order d; exponents d apart then give two equal columns.
  uint32_t i = 0, j = 1, order = 0;
  // Searches pairs i < j below 300 for a log difference whose gcd with 65535 is at least 255. For
  // example, g = 255 gives order 257.
  for (; !order && j < 300; ++j)
    for (i = 0; i < j; ++i) {
      const uint32_t difference = gf16_constant_log(j) - gf16_constant_log(i);
      const uint32_t g = std::gcd(difference, 65535u);
      if (g >= 255) {
        order = 65535 / g;
        break;
      }
    }
  // The inner break leaves j one past the pair, because the outer ++j runs before !order ends the
  // loop.
  --j;
  ASSERT_NE(order, 0u);
  const uint32_t lost[] = {i, j};
  const uint16_t exponents[] = {1, static_cast<uint16_t>(1 + order)};
  gf16_matrix m;
  EXPECT_EQ(gf16_decode_matrix(best(), m, 300, lost, 2, exponents), gf16_status::singular);
  // The same exponent used twice gives two equal rows.
  const uint16_t twice[] = {5, 5};
  EXPECT_EQ(gf16_decode_matrix(best(), m, 300, lost, 2, twice), gf16_status::singular);
  // Exponents 0 and 1 over two distinct constants must give an invertible matrix.
  const uint16_t good[] = {0, 1};
  EXPECT_EQ(gf16_decode_matrix(best(), m, 300, lost, 2, good), gf16_status::ok);
}

TEST(Gf16Decode, RefusesBadIndexes) {
  struct bad_case {
    uint32_t source_count;
    std::vector<uint32_t> lost;
  };
  // The cases are a lost index equal to the source count, a repeated index, more lost blocks than
  // sources, and one source more than kGf16Constants.
  const bad_case cases[] = {{4, {4}}, {4, {1, 1}}, {2, {0, 1, 2}}, {kGf16Constants + 1, {0}}};
  const uint16_t exponents[] = {0, 1, 2};
  gf16_matrix m;
  for (const auto& c : cases)
    EXPECT_EQ(gf16_decode_matrix(best(), m, c.source_count, c.lost.data(),
                                 static_cast<uint32_t>(c.lost.size()), exponents),
              gf16_status::bad_argument)
        << c.source_count;
}

// The last argument of gf16_combine chooses adding into out (true) or writing over it (false).
// whole starts as 0x55 and must end up as the bare sum.
TEST(Gf16Combine, ColumnByColumnAndPartByPartGiveTheWholeResult) {
  std::mt19937 rng(7);
  // More rows and columns than the combiner takes in one tile.
  const size_t bytes = 3000;
  const uint32_t cols = 21, rows = 131;
  blocks inputs = random_blocks(rng, cols, bytes);
  gf16_matrix m;
  ASSERT_EQ(gf16_matrix_make(m, rows, cols), gf16_status::ok);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t k = 0; k < cols; ++k) m.at(r, k) = static_cast<uint16_t>(rng());
  blocks whole(rows, std::vector<uint8_t>(bytes, 0x55));
  ASSERT_EQ(gf16_combine(best(), m, 0, cols, pointers<const uint8_t>(inputs).data(),
                         pointers<uint8_t>(whole).data(), bytes, false),
            gf16_status::ok);
  for (uint32_t r = 0; r < rows; ++r)
    for (size_t w = 0; w < bytes / 2; ++w) {
      uint16_t sum = 0;
      for (uint32_t k = 0; k < cols; ++k) sum ^= reference::mul(m.at(r, k), word(inputs[k], w));
      ASSERT_EQ(word(whole[r], w), sum) << "row " << r << " word " << w;
    }

  // Streamed: one input block at a time, each in parts of uneven size.
  blocks streamed(rows, std::vector<uint8_t>(bytes, 0));
  // 3000 = 8 × 346 + 232, so the last part is 232 bytes. Every part is even.
  const size_t part = 346;
  for (uint32_t k = 0; k < cols; ++k)
    for (size_t at = 0; at < bytes; at += part) {
      const uint8_t* in = inputs[k].data() + at;
      std::vector<uint8_t*> out;
      for (auto& o : streamed) out.push_back(o.data() + at);
      // Each call covers only column k of m, and its output is added to what the earlier columns
      // left.
      ASSERT_EQ(gf16_combine(best(), m, k, 1, &in, out.data(), std::min(part, bytes - at), true),
                gf16_status::ok);
    }
  EXPECT_EQ(streamed, whole);
  const uint8_t* in = inputs[0].data();
  std::vector<uint8_t*> out = pointers<uint8_t>(streamed);
  // A byte count of 7 is odd, and it is refused.
  EXPECT_EQ(gf16_combine(best(), m, 0, 1, &in, out.data(), 7, true), gf16_status::bad_argument);
  // Columns 19 to 23 run past the 21 columns of m.
  EXPECT_EQ(gf16_combine(best(), m, cols - 2, 5, &in, out.data(), 8, true), gf16_status::bad_argument);
}

}  // namespace
