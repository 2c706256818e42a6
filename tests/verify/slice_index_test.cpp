/*
 * Tests the ordering of slice numbers by CRC-32 and the slice index. A helper builds a set whose
 * only meaningful data are the slices' CRC values. One test sorts numbers by CRC and checks that
 * first_with_crc32 returns the first position whose key is not below the one asked for. The other
 * builds indexes over random CRCs of several counts and checks every lookup against a linear
 * count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "set/recovery_set.h"
#include "verify/slice_index.h"
#include "verify/slice_order.h"

namespace {

// A set whose slices have the given CRC-32 values, numbered from 0.
recovery_set slices_with(const std::vector<uint32_t>& crcs) {
  recovery_set set;
  set.slices.allocate(crcs.size());
  for (size_t i = 0; i < crcs.size(); ++i) set.slices[i].checksum.crc32 = crcs[i];
  return set;
}

TEST(SliceOrder, SortsAndFindsTheFirstOfEqualKeys) {
  const recovery_set set = slices_with({50, 7, 50, 0xFFFFFFFF, 7, 1});
  std::vector<int32_t> numbers = {0, 1, 2, 3, 4, 5};
  sort_by_crc32(numbers.data(), numbers.size(), set);
  std::vector<uint32_t> keys;
  for (int32_t n : numbers) keys.push_back(set.slices[size_t(n)].checksum.crc32);
  EXPECT_EQ(keys, (std::vector<uint32_t>{1, 7, 7, 50, 50, 0xFFFFFFFF}));
  const struct {
    uint32_t crc;
    size_t first;
  } cases[] = {{0, 0}, {1, 0}, {7, 1}, {8, 3}, {50, 3}, {0xFFFFFFFF, 5}, {0xFFFFFFFE, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(first_with_crc32(numbers.data(), numbers.size(), c.crc, set), c.first) << c.crc;
  // When only the first five numbers are searched, a CRC above all of them gives 5, the count
  // searched.
  EXPECT_EQ(first_with_crc32(numbers.data(), 5, 0xFFFFFFFF, set), 5u);
}

// Every indexed value leads to exactly the slices that have it, whatever the
// number of buckets; values not indexed lead to none.
TEST(SliceIndex, FindsExactlyTheSlicesOfAValue) {
  std::mt19937 random(1);
  for (size_t count : {0u, 1u, 100u, 5000u}) {
    SCOPED_TRACE(count);
    // Ten extra values precede the indexed range, so slices 0 to 9 must never come back from a
    // lookup.
    std::vector<uint32_t> crcs(count + 10);
    for (uint32_t& c : crcs) c = random();
    // Only the larger sets get a duplicate and the values 0 and 0xFFFFFFFF, which lie at the two
    // ends of the key range.
    if (count >= 100) {
      crcs[10] = crcs[20];   // equal values
      crcs[30] = 0;
      crcs[40] = 0xFFFFFFFF;
    }
    const recovery_set set = slices_with(crcs);
    slice_index index;
    ASSERT_EQ(index.build(10, int32_t(count), set, {}), 0);   // slices 10 to 10 + count - 1
    for (size_t i = 10; i < crcs.size(); ++i) {
      ASSERT_TRUE(index.may_hold(crcs[i]));
      const auto [begin, end] = index.equal_range(crcs[i]);
      std::vector<int32_t> found;
      for (size_t p = begin; p < end; ++p) found.push_back(index.number(p));
      std::vector<int32_t> expected;
      for (size_t j = 10; j < crcs.size(); ++j)
        if (crcs[j] == crcs[i]) expected.push_back(int32_t(j));
      // The test does not assume any order within an equal range, so the numbers are sorted before
      // the comparison.
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, expected) << i;
    }
    for (int probe = 0; probe < 1000; ++probe) {
      const uint32_t crc = random();
      // A random probe that happens to equal an indexed value is skipped, so only values absent
      // from the index are tested.
      if (std::count(crcs.begin() + 10, crcs.end(), crc) != 0) continue;
      const auto [begin, end] = index.equal_range(crc);
      EXPECT_EQ(begin, end);
    }
  }
}

}  // namespace
