#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/replace_value.h"

namespace {

// One block, one group: the rule applied word by word.
std::vector<uint16_t> by_rule(const std::vector<gf_elem>& symbols, uint16_t& value) {
  std::vector<uint16_t> out(symbols.size());
  value = 0xFFFF;
  for (size_t w = 0; w < symbols.size(); ++w)
    store_recovery_symbols(out.data(), &symbols[w], 1, symbols.size(), w, 0, &value);
  return out;
}

// The same symbols stored whole, as the block coder does.
std::vector<uint16_t> by_group(const std::vector<gf_elem>& symbols, uint16_t& value) {
  std::vector<uint16_t> out(symbols.size());
  std::vector<uint32_t> escapes((symbols.size() + 31) / 32, 0);
  for (size_t w = 0; w < symbols.size(); ++w) {
    out[w] = static_cast<uint16_t>(symbols[w]);
    if (symbols[w] == 65536) escapes[w / 32] |= 1u << (w % 32);
  }
  value = store_group_words(out.data(), out.size(), escapes.data(), 0);
  return out;
}

TEST(ReplaceValue, EscapeIsTheValueWhileNoWordTakesIt) {
  uint16_t value;
  const auto out = by_rule({5, 65536, 7}, value);
  EXPECT_EQ(value, 0xFFFF);
  EXPECT_EQ(out, (std::vector<uint16_t>{5, 0xFFFF, 7}));
}

TEST(ReplaceValue, LaterWordMovesTheValueAndRewritesEscapes) {
  uint16_t value;
  // 0xFFFF arrives after an escape: V becomes 0xFFFE, then 0xFFFE arrives
  // and 0xFFFD is taken already, so V falls to 0xFFFC.
  const auto out = by_rule({65536, 0xFFFD, 0xFFFF, 65536, 0xFFFE, 65536}, value);
  EXPECT_EQ(value, 0xFFFC);
  EXPECT_EQ(out, (std::vector<uint16_t>{0xFFFC, 0xFFFD, 0xFFFF, 0xFFFC, 0xFFFE, 0xFFFC}));
}

TEST(ReplaceValue, SeveralBlocksAndGroupsKeepTheirOwnValues) {
  // Two blocks of 4 words each, groups of 2 words: word 1 of block 0 takes
  // 0xFFFF in group 0 only.
  std::vector<uint16_t> out(8);
  uint16_t values[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const gf_elem words[4][2] = {{65536, 1}, {0xFFFF, 65536}, {65536, 65536}, {3, 4}};
  for (size_t w = 0; w < 4; ++w) {
    const size_t group = w / 2;
    store_recovery_symbols(out.data(), words[w], 2, 4, w, group * 2, values + group * 2);
  }
  EXPECT_EQ(values[0], 0xFFFE);
  EXPECT_EQ(values[1], 0xFFFF);
  EXPECT_EQ(values[2], 0xFFFF);
  EXPECT_EQ(out, (std::vector<uint16_t>{0xFFFE, 0xFFFF, 0xFFFF, 3, 1, 0xFFFF, 0xFFFF, 4}));
}

TEST(ReplaceValue, WholeGroupEqualsTheRule) {
  std::mt19937 gen(7);
  for (int round = 0; round < 300; ++round) {
    const size_t n = 1 + gen() % 600;
    // Symbols crowd the top of the range so that V has to move far, and
    // sometimes every top value is taken so the slow path runs too.
    const uint32_t spread = round % 3 == 0 ? 40 : round % 3 == 1 ? 70 : 65537;
    std::vector<gf_elem> symbols(n);
    for (auto& s : symbols) s = 65536 - gen() % spread;
    if (round % 5 == 0)
      for (size_t i = 0; i < n && i < 64; ++i) symbols[i] = 0xFFC0 + static_cast<uint32_t>(i);
    uint16_t rule_value, group_value;
    const auto rule = by_rule(symbols, rule_value);
    const auto group = by_group(symbols, group_value);
    ASSERT_EQ(rule_value, group_value) << round;
    ASSERT_EQ(rule, group) << round;
  }
}

TEST(ReplaceValue, EscapeOfZeroIsNotAnOrdinaryZero) {
  // Every value from 0xFFC0 up is ordinary, so the slow path looks at all
  // values; the escape's stored 0 must not count as an ordinary 0.
  std::vector<gf_elem> symbols;
  for (uint32_t v = 0xFFC0; v <= 0xFFFF; ++v) symbols.push_back(v);
  for (uint32_t v = 1; v < 0xFFC0; ++v) symbols.push_back(v);
  symbols.push_back(65536);
  uint16_t rule_value, group_value;
  const auto rule = by_rule(symbols, rule_value);
  const auto group = by_group(symbols, group_value);
  EXPECT_EQ(rule_value, 0);
  EXPECT_EQ(group_value, 0);
  EXPECT_EQ(rule, group);
}

TEST(ReplaceValue, SplitGroupSettlesOnTheWholeGroupsValue) {
  std::mt19937 gen(11);
  for (int round = 0; round < 200; ++round) {
    const size_t n = 2 + gen() % 300, part = 1 + gen() % n;
    std::vector<gf_elem> symbols(n);
    for (auto& s : symbols) s = 65536 - gen() % 12;
    // Each part stored on its own, as a memory part does.
    std::vector<uint16_t> stored;
    std::vector<uint16_t> values;
    for (size_t at = 0; at < n; at += part) {
      std::vector<gf_elem> piece(symbols.begin() + at, symbols.begin() + std::min(n, at + part));
      uint16_t v;
      const auto words = by_rule(piece, v);
      stored.insert(stored.end(), words.begin(), words.end());
      values.push_back(v);
    }
    uint16_t whole_value, value;
    const auto whole = by_rule(symbols, whole_value);
    const bool changed = reconcile_split_group(stored.data(), n, part, values.data(), value);
    ASSERT_EQ(value, whole_value) << round;
    ASSERT_EQ(stored, whole) << round;
    ASSERT_EQ(changed, std::any_of(values.begin(), values.end(),
                                   [&](uint16_t v) { return v != values[0]; }));
  }
}

}  // namespace
