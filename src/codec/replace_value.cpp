#include "codec/replace_value.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Which 16-bit values occur: 8 KiB, on the caller's stack.
class value_set {
 public:
  value_set() { bits_.fill(0); }
  void add(uint16_t v) { bits_[v >> 6] |= uint64_t{1} << (v & 63); }
  bool has(uint16_t v) const { return (bits_[v >> 6] >> (v & 63)) & 1; }
  // The largest value not in the set at or below `from`; a group has at
  // most 65535 words, so one always exists.
  uint16_t largest_absent(uint16_t from) const {
    while (has(from)) --from;
    return from;
  }

 private:
  std::array<uint64_t, 1024> bits_;
};

bool escape_at(const uint32_t* escapes, size_t bit) { return (escapes[bit >> 5] >> (bit & 31)) & 1; }

// The top 64 values 0xFFC0..0xFFFF are all the common case needs: V is the
// largest absent value, and a group rarely holds all of them.
constexpr uint16_t kTopBase = 0xFFC0;

}  // namespace

void store_recovery_symbols(uint16_t* out, const gf_elem* symbols, uint32_t count,
                            size_t part_words, size_t word, size_t group_start,
                            uint16_t* values) {
  for (uint32_t j = 0; j < count; ++j) {
    uint16_t* block = out + j * part_words;
    const gf_elem symbol = symbols[j];
    if (symbol == 65536) {
      block[word] = values[j];
      continue;
    }
    if (symbol == values[j]) {
      const uint16_t old = values[j];
      uint16_t candidate = static_cast<uint16_t>(old - 1);
      while (std::find(block + group_start, block + word, candidate) != block + word)
        candidate = static_cast<uint16_t>(candidate - 1);
      std::replace(block + group_start, block + word, old, candidate);
      values[j] = candidate;
    }
    block[word] = static_cast<uint16_t>(symbol);
  }
}

uint16_t store_group_words(uint16_t* words, size_t count, const uint32_t* escapes,
                           size_t first_bit) {
  // Escapes hold 0 here, below the top range, so they never count as present.
  uint64_t top = 0;
  for (size_t i = 0; i < count; ++i)
    if (words[i] >= kTopBase) top |= uint64_t{1} << (words[i] - kTopBase);
  uint16_t value;
  if (top != ~uint64_t{0}) {
    value = static_cast<uint16_t>(kTopBase + 63 - std::countl_one(top));
  } else {
    value_set present;
    for (size_t i = 0; i < count; ++i)
      if (!escape_at(escapes, first_bit + i)) present.add(words[i]);
    value = present.largest_absent(kTopBase);
  }
  for (size_t i = 0; i < count; ++i)
    if (escape_at(escapes, first_bit + i)) words[i] = value;
  return value;
}

bool reconcile_split_group(uint16_t* words, size_t count, size_t part_words,
                           const uint16_t* part_values, uint16_t& value) {
  const size_t parts = (count + part_words - 1) / part_words;
  const uint16_t lowest = *std::min_element(part_values, part_values + parts);
  const uint16_t highest = *std::max_element(part_values, part_values + parts);
  value = lowest;
  if (lowest == highest) return false;
  value_set ordinary;
  for (size_t i = 0; i < count; ++i)
    if (words[i] != part_values[i / part_words]) ordinary.add(words[i]);
  value = ordinary.largest_absent(lowest);
  for (size_t i = 0; i < count; ++i)
    if (words[i] == part_values[i / part_words]) words[i] = value;
  return true;
}
