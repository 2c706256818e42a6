/*
 * Checks the encoder against fixed results, against itself and against an independent solver.
 * Small two-source sets with chosen recovery words test escaping and the choice of replace value
 * byte for byte. Random sets compare every supported fast SIMD and thread choice with the
 * reference coder under several memory budgets. A parity check recomputes the recovery words word
 * by word. The remaining tests remove, shrink or lock files, or cancel through the progress
 * callback, and check which fault, file and block come back. expect_packet checks each packet's
 * template bytes, checksum and index.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "checksum/crc.h"
#include "platform/platform.h"
#include "encoder_fixture.h"
#include "field/naive.h"

namespace {

std::vector<uint8_t> from_words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

// k = 2, r = 1: the recovery word is s1 + 256 s0; these sources give the
// wanted recovery symbols (65536 through 1 and 65280).
test_set two_sources_for(const std::vector<uint32_t>& wanted) {
  std::vector<uint32_t> s0, s1;
  for (uint32_t y : wanted) {
    // An escape comes from s0 = 1 and s1 = 65280, since 65280 + 256 gives 65536; any other wanted
    // y comes from s1 = y alone.
    s0.push_back(y == 65536 ? 1 : 0);
    s1.push_back(y == 65536 ? 65280 : y);
  }
  // The slice is two bytes per wanted word, so each source becomes exactly one full-slice block.
  return test_set({from_words(s0), from_words(s1)}, static_cast<uint32_t>(wanted.size() * 2), 1);
}

struct coder_choice {
  bool reference;
  int threads;
  simd_level simd;
  uint32_t budget;
};

std::vector<coder_choice> fast_choices(uint32_t budget) {
  std::vector<coder_choice> out;
  // Only levels this machine supports are tried, each with 1, 2, 3 and 8 threads, always on the
  // fast coder.
  for (simd_level l : {simd_level::portable, simd_level::avx2, simd_level::avx512})
    if (simd_supported(l))
      for (int threads : {1, 2, 3, 8}) out.push_back({false, threads, l, budget});
  return out;
}

coding_status encode_with(test_set& set, const coder_choice& c) {
  encoder_config config = set.config();
  config.reference = c.reference;
  config.threads = c.threads;
  config.simd = c.simd;
  config.memory_budget = c.budget;
  return set.encode(config);
}

// The packet of block j checks out and carries index j.
void expect_packet(const test_set& set, uint32_t j) {
  const std::vector<uint8_t> all = set.recovery_bytes();
  std::vector<uint8_t> file;
  {
    const size_t first_size = std::filesystem::file_size(std::filesystem::path(set.dir / u"set.vol0.pa3"));
    // Odd-numbered packets live in vol1, which follows vol0 in recovery_bytes(), so vol0's file
    // size splits the two.
    file.assign(j % 2 ? all.begin() + first_size : all.begin(), j % 2 ? all.end() : all.begin() + first_size);
  }
  const size_t start = set.packet_at[j], header = set.header.size();
  // Compares the template up to its 16-byte checksum field, which starts 23 bytes before the
  // template's end.
  ASSERT_TRUE(std::equal(set.header.begin(), set.header.begin() + header - 23, file.begin() + start));
  const size_t covered = start + header - 7;
  packet_checksum sum;
  // Covers 7 + body_length - 2 bytes from 7 before the template's end: the template's last five
  // bytes and the whole body, index included.
  packet_checksum_update(sum, file.data() + covered, 7 + set.body_length - 2);
  const uint8_t* stored = file.data() + start + header - 23;
  packet_checksum want{};
  auto le32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
  want.crc64b_lo = le32(stored);
  want.crc64b_hi = le32(stored + 4);
  want.crc64_lo = le32(stored + 8);
  want.crc64_hi = le32(stored + 12);
  EXPECT_EQ(sum, want) << "packet " << j;
  EXPECT_EQ(file[start + header - 2] | file[start + header - 1] << 8, int(j));
  // Before encoding, slot offsets point at the body; after it, the test expects the packet start.
  EXPECT_EQ(set.slots[j].offset, set.packet_at[j]);
}

TEST(Encoder, TwoSourcesOneRecovery) {
  // Words (1, 0), (0, 1), (65535, 65535), (1, 65280) give 256, 1, 65023, 65536.
  test_set set({from_words({1, 0, 65535, 1}), from_words({0, 1, 65535, 65280})}, 8, 1);
  for (const coder_choice& c : {coder_choice{true, 1, simd_level::portable, 1u << 20},
                                coder_choice{false, 2, best_simd_level(), 1u << 20}}) {
    ASSERT_TRUE(encode_with(set, c).ok());
    std::vector<uint16_t> values;
    // No word equals 0xFFFF, so 0xFFFF becomes the replace value and the escaped last word is
    // stored as 0xFFFF.
    EXPECT_EQ(set.symbols(0, &values), (std::vector<uint32_t>{256, 1, 65023, 65536}));
    EXPECT_EQ(values, std::vector<uint16_t>{0xFFFF});
    expect_packet(set, 0);
    // Body: index, replace value, the four words.
    const std::vector<uint8_t> all = set.recovery_bytes();
    const size_t body = set.packet_at[0] + set.header.size() - 2;
    // 00 00 is the index, FF FF the replace value, then 256, 1 and 65023 (0xFDFF) little-endian,
    // and the escape as FF FF.
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + body, all.begin() + body + 12),
              (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0, 1, 1, 0, 0xFF, 0xFD, 0xFF, 0xFF}));
  }
}

TEST(Encoder, LaterWordMovesTheReplaceValueInEveryPartSize) {
  // An escape, then 0xFFFF (V goes to 0xFFFE, the escape follows), another
  // escape, then 0xFFFE (V goes to 0xFFFD).
  const std::vector<uint32_t> wanted = {65536, 0xFFFF, 65536, 0xFFFE, 7, 65536};
  // 0xFFFF and 0xFFFE both occur among the words, so the replace value ends at 0xFFFD and every
  // escape is stored as 0xFFFD.
  const std::vector<uint8_t> expected_body = from_words({0, 0xFFFD, 0xFFFD, 0xFFFF, 0xFFFD, 0xFFFE, 7, 0xFFFD});
  test_set set = two_sources_for(wanted);
  // Budgets of one part, of one word per part, and of two words per part.
  for (uint32_t budget : {1u << 20, 1u, 8u}) {
    std::vector<coder_choice> choices = fast_choices(budget);
    // Budgets of 1 and 8 code the 0xFFFF and 0xFFFE words in later parts than the first escape,
    // yet every escape must still come out as 0xFFFD, for the fast coders and the reference alike.
    choices.push_back({true, 1, simd_level::portable, budget});
    for (const coder_choice& c : choices) {
      ASSERT_TRUE(encode_with(set, c).ok());
      const std::vector<uint8_t> all = set.recovery_bytes();
      const size_t body = set.packet_at[0] + set.header.size() - 2;
      EXPECT_EQ(std::vector<uint8_t>(all.begin() + body, all.begin() + body + expected_body.size()),
                expected_body)
          << "budget " << budget << " reference " << c.reference;
      expect_packet(set, 0);
    }
  }
}

// Encodes with the word-by-word reference, then with every fast choice, and
// compares the recovery files byte for byte.
void expect_same_as_reference(test_set& set, const std::vector<uint32_t>& budgets) {
  for (uint32_t budget : budgets) {
    // The reference's packets are checked once per budget; the fast choices are then only compared
    // with its bytes.
    ASSERT_TRUE(encode_with(set, {true, 1, simd_level::portable, budget}).ok());
    const std::vector<uint8_t> reference = set.recovery_bytes();
    for (uint32_t j = 0; j < set.recovery_count; ++j) expect_packet(set, j);
    for (const coder_choice& c : fast_choices(budget)) {
      ASSERT_TRUE(encode_with(set, c).ok());
      ASSERT_TRUE(set.recovery_bytes() == reference)
          << kernels_for(c.simd).name << " threads " << c.threads << " budget " << budget;
    }
  }
}

TEST(Encoder, SlicesOfThreeGroups) {
  // 262144-byte slices: groups of 43691, 43691 and 43690 words. Crafted
  // sources put escapes and high words in every group, crowding the top
  // values differently from stretch to stretch so that the parts of a split
  // group choose different replace values.
  std::vector<uint32_t> wanted(131072);
  naive::Rng rng(3);
  for (size_t w = 0; w < wanted.size(); ++w) {
    // crowd runs from 2 to 41 and changes every 5000 words. When rng.below(8) is nonzero, the word
    // is one of the crowd top values, 65536 down to 65537 - crowd; otherwise it is any 16-bit
    // value.
    const uint32_t crowd = 2 + static_cast<uint32_t>(w / 5000 % 40);
    wanted[w] = rng.below(8) ? 65536 - rng.below(crowd) : rng.below(65536);
  }
  test_set set = two_sources_for(wanted);
  ASSERT_EQ(set.replace_range, 43691u);
  // One part; one group per part (a share of 1.25 groups leaves room for
  // the coder's own tables); parts of a quarter group (split groups).
  expect_same_as_reference(set, {1u << 24, 5 * 87382 / 2, 2 * 43691 / 2});
  std::vector<uint16_t> values;
  const auto symbols = set.symbols(0, &values);
  // One replace value per group, and every escape and high word reads back as wanted.
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(symbols, wanted);
}

TEST(Encoder, FastCoderEqualsTheReference) {
  struct shape {
    std::vector<size_t> sizes;
    uint32_t slice, r;
    std::vector<uint32_t> budgets;
  };
  const shape shapes[] = {
      // k + r a power of two (60 + 4), whole slices only.
      {{60 * 64}, 64, 4, {1u << 20, 300}},
      // r >= N/2 (5 + 11), packed tails.
      {{100, 37, 51, 90}, 36, 11, {1u << 20, 16}},
      // Single-word parts.
      {{30, 30, 30}, 12, 3, {1}},
      // Groups split across parts: 2 groups of 50000 words.
      {{200000, 200000, 150001}, 200000, 2, {1u << 24, 3 * 30000, 3 * 4096}},
      // Parts of many words with a short last one, many recovery blocks.
      {{5000, 7001, 3}, 200, 40, {1u << 20, 40 * 96}},
  };
  uint32_t seed = 10;
  for (const shape& s : shapes) {
    std::vector<std::vector<uint8_t>> contents;
    for (size_t size : s.sizes) contents.push_back(random_bytes(size, seed++));
    test_set set(contents, s.slice, s.r);
    expect_same_as_reference(set, s.budgets);
  }
}

TEST(Encoder, RecoveryWordsSolveTheParityChecks) {
  struct shape {
    std::vector<size_t> sizes;
    uint32_t slice, r;
  };
  const shape shapes[] = {{{64, 64}, 16, 3}, {{33, 21, 77}, 20, 6}, {{400}, 40, 9}, {{10, 20}, 8, 13}};
  uint32_t seed = 50;
  for (const shape& s : shapes) {
    std::vector<std::vector<uint8_t>> contents;
    for (size_t size : s.sizes) contents.push_back(random_bytes(size, seed++));
    test_set set(contents, s.slice, s.r);
    // A 64-byte budget forces small parts, whose result is then checked against a separate solver.
    ASSERT_TRUE(encode_with(set, {false, 2, best_simd_level(), 64}).ok());
    const uint32_t k = static_cast<uint32_t>(set.blocks.size()), r = s.r;
    int t = 1;
    while ((1u << t) < k + r) ++t;
    const uint32_t n = 1u << t;
    std::vector<std::vector<uint32_t>> sources, recovery;
    for (uint32_t b = 0; b < k; ++b) sources.push_back(set.source_words(b));
    for (uint32_t j = 0; j < r; ++j) recovery.push_back(set.symbols(j));
    naive::Vec positions;
    // Recovery symbols take the last r of the n codeword positions; the sources fill the first k,
    // and the positions between stay zero.
    for (uint32_t j = 0; j < r; ++j) positions.push_back(n - r + j);
    for (uint32_t w = 0; w < s.slice / 2; ++w) {
      naive::Vec word(n, 0);
      for (uint32_t b = 0; b < k; ++b) word[b] = sources[b][w];
      const naive::Vec solved = naive::solve_parity(word, positions, t);
      for (uint32_t j = 0; j < r; ++j) ASSERT_EQ(recovery[j][w], solved[j]) << "word " << w;
    }
  }
}

TEST(Encoder, MissingInputFileIsReported) {
  test_set set({random_bytes(64, 1), random_bytes(64, 2)}, 32, 2);
  // inb.bin is input file 1, so the fault must name file 1 and carry the system's error.
  std::filesystem::remove(std::filesystem::path(set.dir / u"inb.bin"));
  const coding_status status = encode_with(set, {false, 1, simd_level::portable, 1u << 20});
  EXPECT_EQ(status.fault, coding_fault::open_file);
  EXPECT_EQ(status.file, 1u);
  EXPECT_TRUE(status.system_error);
  EXPECT_NE(platform::error_text(status.error_code, true), "");
}

// Both threads read; whichever half fails, the fault reported is the first
// in block order.
TEST(Encoder, FirstUnreadableBlockIsReported) {
  std::vector<std::vector<uint8_t>> contents;
  for (uint32_t i = 0; i < 4; ++i) contents.push_back(random_bytes(96, 30 + i));
  test_set set(contents, 32, 2);   // blocks 0-2 in ina.bin, ..., 9-11 in ind.bin
  struct removal {
    std::vector<const char16_t*> names;
    uint32_t file;
  };
  // The second case also removes inb.bin, with ind.bin already gone, so files 1 and 3 both fail
  // and the lower, file 1, must be reported.
  for (const removal& r : {removal{{u"ind.bin"}, 3}, removal{{u"inb.bin", u"ind.bin"}, 1}}) {
    for (const char16_t* name : r.names) std::filesystem::remove(std::filesystem::path(set.dir / name));
    const coding_status status = encode_with(set, {false, 2, best_simd_level(), 1u << 20});
    EXPECT_EQ(status.fault, coding_fault::open_file);
    EXPECT_EQ(status.file, r.file);
  }
}

TEST(Encoder, RecoveryFileThatRefusesWritesIsReported) {
  test_set set({random_bytes(64, 1), random_bytes(64, 2)}, 32, 2);
  // With the recovery files opened read-only, the first write, block 0's replace value, fails.
  const coding_status status = set.encode(set.config(), true);
  EXPECT_EQ(status.fault, coding_fault::write_replace_value);
  EXPECT_EQ(status.block, 0u);
  EXPECT_TRUE(status.system_error);
}

TEST(Encoder, InputFileThatShrankIsReported) {
  test_set set({random_bytes(64, 1), random_bytes(64, 2)}, 32, 2);
  // With 32-byte slices inb.bin holds blocks 2 (bytes 0-31) and 3 (bytes 32-63); cutting it to 40
  // bytes leaves block 3 short.
  std::filesystem::resize_file(std::filesystem::path(set.dir / u"inb.bin"), 40);
  const coding_status status = encode_with(set, {false, 1, simd_level::portable, 1u << 20});
  EXPECT_EQ(status.fault, coding_fault::read_block);
  EXPECT_EQ(status.block, 3u);
  EXPECT_FALSE(status.system_error) << "a short file is no refusal of the system";
}

TEST(Encoder, ProgressCallbackStopsTheCoding) {
  test_set set({random_bytes(4000, 9)}, 400, 10);
  for (const coder_choice& c : {coder_choice{true, 1, simd_level::portable, 1u << 20},
                                coder_choice{false, 2, best_simd_level(), 1u << 20}}) {
    encoder_config config = set.config();
    config.reference = c.reference;
    config.threads = c.threads;
    config.simd = c.simd;
    std::vector<int> seen;
    const coding_status status = set.encode(config, false, [&](int percent) {
      seen.push_back(percent);
      // Returning true on the second call stops the encoder, so exactly two percentages are seen.
      return seen.size() == 2;
    });
    EXPECT_EQ(status.fault, coding_fault::cancelled);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LE(seen[0], seen[1]);
    EXPECT_LE(seen[1], 100);
  }
}

}  // namespace
