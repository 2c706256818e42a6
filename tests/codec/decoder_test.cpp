// The block decoders against the original data and the word-by-word
// reference decoders, on every SIMD build, one to eight threads and part
// sizes of one part, several groups per part and several parts per group.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/decoder.h"
#include "decoder_fixture.h"
#include "field/naive.h"
#include "field/workspace.h"

namespace {

constexpr uint32_t kUnwritten = 0xA5C3;   // what out.bin holds where nothing was written

struct coder_choice {
  int threads;
  simd_level simd;
  uint32_t budget;
};

std::vector<coder_choice> choices(const std::vector<uint32_t>& budgets) {
  std::vector<coder_choice> out;
  for (uint32_t budget : budgets)
    for (simd_level l : {simd_level::portable, simd_level::avx2, simd_level::avx512})
      if (simd_supported(l))
        for (int threads : {1, 2, 3, 8}) out.push_back({threads, l, budget});
  return out;
}

coding_config config_for(const decode_set& d, const coder_choice& c) {
  coding_config config = d.set.config();
  config.threads = c.threads;
  config.simd = c.simd;
  config.memory_budget = c.budget;
  return config;
}

std::string describe(const coder_choice& c) {
  return std::string(kernels_for(c.simd).name) + " threads " + std::to_string(c.threads) +
         " budget " + std::to_string(c.budget);
}

const coding_progress kNoStop = [](int) { return false; };

// Low 16 bits, as the decoders write them.
block_words stored(block_words words) {
  for (auto& block : words)
    for (uint32_t& w : block) w &= 0xFFFF;
  return words;
}

struct restore_case {
  std::vector<uint32_t> lost, intact;
};

// Restores with every choice; the lost blocks are the original data and the
// reference's, nothing else is written.
void expect_restored(decode_set& d, const restore_case& c, const std::vector<uint32_t>& budgets,
                     const block_spans& sources) {
  const block_words original = d.source_words();
  restore_selection selection;
  ASSERT_TRUE(select_restore_blocks(d.k, d.set.full_slices, c.lost, c.intact, selection).ok());
  const block_words reference = reference_restore(d.k, d.r, selection.rebuilt, selection.recovery,
                                                  original, d.recovery_words());
  block_words expected = filled(d.k, d.set.slice_size / 2, kUnwritten);
  for (uint32_t b : c.lost) {
    ASSERT_EQ(reference[b], original[b]) << "reference, block " << b;
    expected[b] = original[b];
  }
  for (const coder_choice& choice : choices(budgets)) {
    const block_spans destinations = d.destinations(filled(d.k, d.set.slice_size / 2, kUnwritten));
    ASSERT_TRUE(restore_blocks(config_for(d, choice), selection, sources, destinations, kNoStop).ok())
        << describe(choice);
    ASSERT_TRUE(d.written() == expected) << describe(choice);
  }
}

TEST(SelectRestoreBlocks, LostThenSurplusPackedBlocks) {
  struct selection_case {
    uint32_t k, full;
    std::vector<uint32_t> lost, intact, rebuilt, recovery;
  };
  const selection_case cases[] = {
      // Two spare recovery blocks take the last two packed blocks.
      {10, 7, {2}, {0, 1, 2}, {2, 9, 8}, {0, 1, 2}},
      // Lost packed blocks are not taken twice.
      {10, 7, {8}, {1, 3, 4}, {8, 9, 7}, {1, 3, 4}},
      // No spare recovery block: only the lost ones.
      {10, 3, {1, 5}, {4, 6}, {1, 5}, {4, 6}},
      // Never below the first packed block.
      {5, 4, {0}, {0, 1, 2, 3}, {0, 4}, {0, 1}},
      // Nothing lost: packed blocks would be rebuilt but none is written.
      {3, 1, {}, {0, 1}, {2, 1}, {0, 1}},
  };
  for (const selection_case& c : cases) {
    restore_selection s;
    ASSERT_TRUE(select_restore_blocks(c.k, c.full, c.lost, c.intact, s).ok());
    EXPECT_EQ(s.rebuilt, c.rebuilt);
    EXPECT_EQ(s.lost, c.lost.size());
    EXPECT_EQ(s.recovery, c.recovery);
  }
  restore_selection s;
  EXPECT_EQ(select_restore_blocks(10, 5, {1, 2}, {0}, s).fault, coding_fault::too_few_blocks);
}

TEST(RestoreBlocks, LostFullAndPackedBlocks) {
  // Blocks 0-6 are full slices, 2 a slice of zeros, which is read without
  // any span; the tails pack into 7 and 8.
  test_set set({random_bytes(100, 1), std::vector<uint8_t>(36, 0), random_bytes(37, 2),
                random_bytes(90, 3), random_bytes(51, 4)},
               36, 8);
  decode_set d(set);
  ASSERT_EQ(d.k, 9u);
  ASSERT_EQ(set.full_slices, 7u);
  const block_spans sources = d.sources_without(2);
  // Lost: full-slice and packed blocks; the intact recovery blocks have gaps.
  expect_restored(d, {{0, 4, 7}, {1, 2, 4, 5, 6}}, {1u << 24, 300, 40}, sources);
  expect_restored(d, {{8}, {7}}, {1u << 24}, sources);
}

// 262144-byte slices: groups of 43691, 43691 and 43690 words, 4 sources and
// 3 recovery blocks. For `held` blocks in memory, budgets of one part, two
// groups per part (a share of 2.5 groups leaves room for the coder's tables)
// and parts of a quarter group.
std::vector<uint32_t> group_budgets(uint32_t held) {
  return {1u << 26, held * 5 * 87382 / 2, held * 87382 / 4};
}

TEST(RestoreBlocks, SlicesOfThreeGroups) {
  test_set set({random_bytes(3 * 262144, 5), random_bytes(200000, 6)}, 262144, 3);
  decode_set d(set);
  expect_restored(d, {{1, 3}, {0, 1, 2}}, group_budgets(4), d.sources());
}

TEST(RestoreBlocks, SurplusPackedBlocksComeFromRecoveryBlocks) {
  // Block 3 packs the tails of b and c, block 4 the rest of c. With one
  // lost block and three intact recovery blocks both are rebuilt instead of
  // read, and neither is written: their files may as well be gone.
  test_set set({random_bytes(48, 7), random_bytes(10, 8), random_bytes(12, 9)}, 16, 3);
  decode_set d(set);
  ASSERT_EQ(d.k, 5u);
  const block_words original = d.source_words();
  std::filesystem::remove(std::filesystem::path(set.dir / set.names[1]));
  std::filesystem::remove(std::filesystem::path(set.dir / set.names[2]));
  restore_selection selection;
  ASSERT_TRUE(select_restore_blocks(d.k, set.full_slices, {1}, {0, 1, 2}, selection).ok());
  EXPECT_EQ(selection.rebuilt, (std::vector<uint32_t>{1, 4, 3}));
  block_words expected = filled(d.k, 8, kUnwritten);
  expected[1] = original[1];
  for (const coder_choice& choice : choices({1u << 20})) {
    const block_spans destinations = d.destinations(filled(d.k, 8, kUnwritten));
    ASSERT_TRUE(restore_blocks(config_for(d, choice), selection, d.sources(), destinations, kNoStop)
                    .ok());
    EXPECT_TRUE(d.written() == expected) << describe(choice);
  }
}

// k = 2, r = 1: the recovery word is s1 + 256 s0, so sources (1, 65280) give
// 65536, stored as the group's replace value, which later words move.
TEST(RestoreBlocks, RecoveryWordsEqualToTheReplaceValueAre65536) {
  const std::vector<uint32_t> wanted = {65536, 0xFFFF, 65536, 0xFFFE, 7, 65536, 65536, 3};
  std::vector<uint8_t> s0, s1;
  for (uint32_t y : wanted) {
    const uint32_t a = y == 65536 ? 1 : 0, b = y == 65536 ? 65280 : y;
    s0.insert(s0.end(), {uint8_t(a), uint8_t(a >> 8)});
    s1.insert(s1.end(), {uint8_t(b), uint8_t(b >> 8)});
  }
  test_set set({s0, s1}, static_cast<uint32_t>(wanted.size() * 2), 1);
  decode_set d(set);
  ASSERT_EQ(d.recovery_words()[0], wanted);
  // One part, and parts of one word and of two words.
  for (uint32_t lost : {0u, 1u}) expect_restored(d, {{lost}, {0}}, {1u << 20, 1, 8}, d.sources());
}

TEST(RestoreBlocks, CodewordsOfFullLength) {
  // k + r = 65536, slices of two words: 65000 sources from one file, 536
  // recovery blocks, 300 lost blocks spread over the set.
  const uint32_t k = 65000, r = 536;
  test_set set({random_bytes(size_t{k} * 4, 10)}, 4, r);
  decode_set d(set);
  naive::Rng rng(11);
  std::vector<uint32_t> lost = rng.distinct(300, k), intact = rng.distinct(400, r);
  std::sort(lost.begin(), lost.end());
  std::sort(intact.begin(), intact.end());
  expect_restored(d, {lost, intact}, {1u << 26}, d.sources());
}

struct correct_case {
  std::vector<uint32_t> lost, missing;
};

// Corrects with every choice: every lost block and every block with a
// corrected word hold the reference's words (the lost ones the original
// data where the reference decodes), nothing else is written, and the failed
// positions agree.
void expect_corrected(decode_set& d, const correct_case& c, const block_words& original,
                      const std::vector<uint32_t>& budgets, uint64_t expected_failures) {
  const block_words read = d.source_words();
  block_words read_with_losses = read;
  for (uint32_t b : c.lost) std::fill(read_with_losses[b].begin(), read_with_losses[b].end(), 0u);
  uint64_t reference_failures = 0;
  const block_words reference = stored(reference_correct(
      d.k, d.r, c.lost, c.missing, read_with_losses, d.recovery_words(), reference_failures));
  ASSERT_EQ(reference_failures, expected_failures);
  // Blocks the decoder must write hold what they read until it does.
  block_words fill = filled(d.k, d.set.slice_size / 2, kUnwritten);
  block_words expected = fill;
  for (uint32_t b = 0; b < d.k; ++b) {
    const bool lost = std::find(c.lost.begin(), c.lost.end(), b) != c.lost.end();
    if (lost || reference[b] != read[b]) expected[b] = reference[b];
    if (!lost && reference[b] != read[b]) fill[b] = read[b];
  }
  if (expected_failures == 0) {
    EXPECT_TRUE(stored(original) == reference) << "within the correction capacity";
  }
  for (const coder_choice& choice : choices(budgets)) {
    const block_spans destinations = d.destinations(fill);
    uint64_t failures = 0;
    // Each thread's word-by-word solver takes its workspace out of the budget.
    coding_config config = config_for(d, choice);
    config.memory_budget += choice.threads * sizeof(field_workspace) + (256 << 10);
    ASSERT_TRUE(
        correct_blocks(config, c.lost, c.missing, d.sources(), destinations, kNoStop, failures)
            .ok())
        << describe(choice);
    EXPECT_EQ(failures, expected_failures) << describe(choice);
    ASSERT_TRUE(d.written() == expected) << describe(choice);
  }
}

TEST(CorrectBlocks, ErasuresOnly) {
  test_set set({random_bytes(200, 12), random_bytes(77, 13), random_bytes(61, 14)}, 40, 6);
  decode_set d(set);
  const block_words original = d.source_words();
  expect_corrected(d, {{2, 7}, {0, 4}}, original, {1u << 24, 200}, 0);
  expect_corrected(d, {{}, {}}, original, {1u << 24}, 0);
}

TEST(CorrectBlocks, DamagedWordsAreCorrectedAndTheirBlocksWritten) {
  // 8 full slices and 2 packed blocks, 6 recovery blocks.
  test_set set({random_bytes(8 * 64, 15), random_bytes(30, 16), random_bytes(50, 17)}, 64, 6);
  decode_set d(set);
  const block_words original = d.source_words();
  // Word 3: two wrong source words; word 10: one wrong source and one wrong
  // recovery word; word 20: a wrong word in a block that is also decoded
  // with a lost block and a missing recovery block.
  d.damage_source(1, 3, 0x1234);
  d.damage_source(5, 3, 0xFFFF);
  d.damage_source(6, 10, 0);
  d.damage_recovery(2, 10, 0x4321);
  d.damage_source(0, 20, 0x7777);
  expect_corrected(d, {{4}, {3}}, original, {1u << 24, 300, 64}, 0);
}

TEST(CorrectBlocks, SlicesOfThreeGroups) {
  test_set set({random_bytes(3 * 262144, 22), random_bytes(200000, 23)}, 262144, 3);
  decode_set d(set);
  const block_words original = d.source_words();
  // Wrong words in each group, one in a recovery block.
  d.damage_source(0, 5, 0xFFFF);
  d.damage_source(2, 43691 + 17, 0x0101);
  d.damage_recovery(1, 2 * 43691 + 40000, 0x2468);
  expect_corrected(d, {{1}, {}}, original, group_budgets(7), 0);
}

TEST(CorrectBlocks, WordsWithTooManyErrorsAreCountedAsFailed) {
  test_set set({random_bytes(6 * 32, 18)}, 32, 4);
  decode_set d(set);
  const block_words original = d.source_words();
  // Four wrong words with one lost block exceed the four syndromes at word
  // 5 and 9; word 2 has one, which is corrected.
  for (uint32_t b : {0u, 1u, 2u, 3u}) {
    d.damage_source(b, 5, static_cast<uint16_t>(0x1111 * (b + 1)));
    d.damage_source(b + 1, 9, static_cast<uint16_t>(0x2222 + b));
  }
  d.damage_source(3, 2, 0x5A5A);
  const block_words read = d.source_words();
  uint64_t failures = 0;
  reference_correct(d.k, d.r, {5}, {}, read, d.recovery_words(), failures);
  ASSERT_GE(failures, 1u);
  expect_corrected(d, {{5}, {}}, original, {1u << 24, 100}, failures);
}

TEST(CorrectBlocks, MoreErasuresThanRecoveryBlocksFailEveryWord) {
  test_set set({random_bytes(6 * 32, 24)}, 32, 4);
  decode_set d(set);
  const block_spans destinations = d.destinations(filled(d.k, 16, kUnwritten));
  uint64_t failures = 0;
  ASSERT_TRUE(correct_blocks(config_for(d, {2, best_simd_level(), 1u << 20}), {0, 2, 4}, {1, 3},
                             d.sources(), destinations, kNoStop, failures)
                  .ok());
  EXPECT_EQ(failures, 16u);
  EXPECT_TRUE(d.written() == filled(d.k, 16, kUnwritten));
}

TEST(Decoders, FilesThatFailAreReported) {
  test_set set({random_bytes(64, 19), random_bytes(64, 20)}, 32, 2);
  decode_set d(set);
  restore_selection selection;
  ASSERT_TRUE(select_restore_blocks(d.k, set.full_slices, {0}, {0, 1}, selection).ok());
  const coding_config config = config_for(d, {2, best_simd_level(), 1u << 20});
  block_spans destinations = d.destinations(filled(d.k, 16, 0));

  // The destination cannot be opened (it must exist).
  block_spans nowhere = destinations;
  nowhere.files[0].path = set.dir / u"missing.bin";
  coding_status status = restore_blocks(config, selection, d.sources(), nowhere, kNoStop);
  EXPECT_EQ(status.fault, coding_fault::open_file);
  EXPECT_TRUE(status.destination);
  EXPECT_TRUE(status.system_error);

  // An input file shorter than its spans: block 3, the second slice of inb.bin.
  std::filesystem::resize_file(std::filesystem::path(set.dir / set.names[1]), 40);
  status = restore_blocks(config, selection, d.sources(), destinations, kNoStop);
  EXPECT_EQ(status.fault, coding_fault::read_block);
  EXPECT_EQ(status.block, 3u);
  EXPECT_EQ(status.span, 3u);
  EXPECT_FALSE(status.system_error);

  // A missing input file.
  std::filesystem::remove(std::filesystem::path(set.dir / set.names[1]));
  uint64_t failures = 0;
  status = correct_blocks(config, {0}, {}, d.sources(), destinations, kNoStop, failures);
  EXPECT_EQ(status.fault, coding_fault::open_file);
  EXPECT_FALSE(status.destination);
  EXPECT_EQ(status.file, 1u);
}

TEST(Decoders, ProgressCallbackStopsTheDecoding) {
  test_set set({random_bytes(4000, 21)}, 400, 4);
  decode_set d(set);
  restore_selection selection;
  ASSERT_TRUE(select_restore_blocks(d.k, set.full_slices, {2, 3}, {0, 1, 2}, selection).ok());
  const block_spans destinations = d.destinations(filled(d.k, 200, 0));
  int calls = 0;
  const coding_status status =
      restore_blocks(config_for(d, {1, simd_level::portable, 1u << 20}), selection, d.sources(),
                     destinations, [&](int percent) {
                       EXPECT_LE(percent, 100);
                       return ++calls == 1;
                     });
  EXPECT_EQ(status.fault, coding_fault::cancelled);
  EXPECT_EQ(calls, 1);
}

}  // namespace
