// Slices found by their checksums wherever they lie in a file, and the
// CRC-32 of a last slice without its padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "checksum/crc.h"
#include "par2/packet_builder.h"
#include "par2/par2_crc.h"
#include "par2/slice_search.h"

namespace {

using par2_test::bytes;
using par2_test::md5_of;
using par2_test::pseudo_random;

// Standard CRC-32: the register starts at all ones and the result is complemented.
uint32_t crc32_of(const uint8_t* data, size_t length) { return ~crc32_update(0xFFFFFFFFu, data, length); }

TEST(Par2CrcUnpad, GivesTheCrcOfTheDataBeforeItsZeros) {
  struct {
    size_t block, length;
  } cases[] = {{0, 0}, {1, 0}, {1, 1}, {9, 1}, {9, 8}, {64, 20}, {100000, 3}, {1 << 20, 1000}};
  for (const auto& c : cases) {
    bytes block = pseudo_random(c.length, uint32_t(c.block));
    block.resize(c.block, 0);
    // par2_crc32_unpad takes the CRC of the zero-padded block and must give the CRC of its first
    // length bytes.
    EXPECT_EQ(par2_crc32_unpad(crc32_of(block.data(), block.size()), c.block, c.length),
              crc32_of(block.data(), c.length))
        << c.block << " " << c.length;
  }
}

TEST(Par2CrcUnpad, TakesOffPaddingTooLongToHold) {
  const bytes data = pseudo_random(37, 5);
  for (const uint64_t padding : {uint64_t(1) << 32, (uint64_t(1) << 40) + 12345}) {
    // crc32_skip_zeros extends the register by padding zero bytes without them ever being in
    // memory, so padding of 2^32 and more can be tested.
    const uint32_t padded = ~crc32_skip_zeros(~crc32_of(data.data(), data.size()), padding);
    EXPECT_EQ(par2_crc32_unpad(padded, data.size() + padding, data.size()), crc32_of(data.data(), data.size()));
  }
}

constexpr uint64_t kSlice = 64;

// The wanted slices of content cut into kSlice-byte slices.
std::vector<par2_slice_wanted> slices_of(const bytes& content) {
  std::vector<par2_slice_wanted> out;
  // The last slice may be short: n is its real length, while both checksums are taken over the
  // slice padded with zeros to kSlice.
  for (size_t at = 0; at < content.size(); at += kSlice) {
    const size_t n = std::min<size_t>(kSlice, content.size() - at);
    bytes padded(content.begin() + ptrdiff_t(at), content.begin() + ptrdiff_t(at + n));
    padded.resize(kSlice, 0);
    out.push_back({{md5_of(padded), crc32_of(padded.data(), padded.size())}, n});
  }
  return out;
}

using found_list = std::vector<std::pair<size_t, uint64_t>>;

// Reads fail from fail_at on.
par2_search_status search(const bytes& file, const std::vector<par2_slice_wanted>& wanted, size_t window,
                          found_list& found, uint64_t fail_at = UINT64_MAX) {
  // Reads stop at the file's end or at fail_at, whichever is first; a read starting there returns
  // 0, and one crossing it is short.
  const par2_read_fn read = [&](uint64_t offset, uint8_t* out, size_t count) -> size_t {
    const uint64_t stop = std::min<uint64_t>(file.size(), fail_at);
    if (offset >= stop) return 0;
    const size_t n = size_t(std::min<uint64_t>(count, stop - offset));
    std::copy_n(file.begin() + ptrdiff_t(offset), n, out);
    return n;
  };
  const par2_search_status status = par2_slice_search(
      file.size(), read, kSlice, wanted, [&](const par2_slice_found& f) { found.emplace_back(f.slice, f.offset); },
      window);
  // Sorted by slice index and then offset, so the comparison does not depend on the order in which
  // the callback reported them.
  std::sort(found.begin(), found.end());
  return status;
}

// Makes a block with the CRC-32 of block but other bytes: a difference whose
// CRC register from 0 is 0 leaves the CRC-32 as it is, and the last four
// bytes of a difference can always be chosen to clear its register.
bytes crc_twin(bytes block) {
  bytes diff(block.size(), 0);
  // A nonzero first byte makes the twin differ from block; the last four bytes are then set to
  // cancel the difference's CRC register.
  diff[0] = 0x5A;
  const uint32_t reg = crc32_update(0, diff.data(), diff.size() - 4);
  for (int i = 0; i < 4; ++i) diff[diff.size() - 4 + i] = uint8_t(reg >> (8 * i));
  for (size_t i = 0; i < block.size(); ++i) block[i] ^= diff[i];
  return block;
}

bytes cut(const bytes& b, size_t at, size_t n) {
  bytes out = b;
  out.erase(out.begin() + ptrdiff_t(at), out.begin() + ptrdiff_t(at + n));
  return out;
}

bytes insert(const bytes& b, size_t at, const bytes& piece) {
  bytes out = b;
  out.insert(out.begin() + ptrdiff_t(at), piece.begin(), piece.end());
  return out;
}

TEST(Par2SliceSearch, FindsSlicesWhereverTheyLie) {
  // Five whole slices and a tail of 20 bytes.
  const bytes content = pseudo_random(5 * kSlice + 20, 11);
  bytes repeated = content;  // slice 3 a copy of slice 1
  std::copy_n(content.begin() + kSlice, kSlice, repeated.begin() + 3 * kSlice);
  const bytes slice2(content.begin() + 2 * kSlice, content.begin() + 3 * kSlice);
  // The twin shares slice 2's CRC-32 but not its MD5; the two asserts below confirm both facts.
  const bytes twin = crc_twin(slice2);
  ASSERT_NE(twin, slice2);
  ASSERT_EQ(crc32_of(twin.data(), twin.size()), crc32_of(slice2.data(), slice2.size()));
  const bytes tail(content.end() - 20, content.end());

  struct {
    const char* name;
    bytes content;  // whose slices are wanted
    bytes file;     // searched
    found_list expected;
  } cases[] = {
      {"in place", content, content, {{0, 0}, {1, 64}, {2, 128}, {3, 192}, {4, 256}, {5, 320}}},
      {"three bytes inserted in slice 1", content, insert(content, 70, {1, 2, 3}),
       {{0, 0}, {2, 131}, {3, 195}, {4, 259}, {5, 323}}},
      {"five bytes cut from slice 2", content, cut(content, 130, 5), {{0, 0}, {1, 64}, {3, 187}, {4, 251}, {5, 315}}},
      {"tail alone, moved", content, insert(tail, 0, pseudo_random(9, 3)), {{5, 9}}},
      {"two identical slices", repeated, repeated,
       {{0, 0}, {1, 64}, {1, 192}, {2, 128}, {3, 64}, {3, 192}, {4, 256}, {5, 320}}},
      {"a CRC twin of slice 2 is refused", content, insert(twin, 0, pseudo_random(5, 4)), {}},
      {"shorter than any slice", content, bytes(content.begin(), content.begin() + 19), {}},
  };
  for (const auto& c : cases) {
    // Windows of 1 and 7 bytes are smaller than a slice, so each match must be assembled across
    // many reads.
    for (const size_t window : {size_t(1), size_t(7), kPar2DefaultWindow}) {
      found_list found;
      EXPECT_EQ(search(c.file, slices_of(c.content), window, found), par2_search_status::done);
      EXPECT_EQ(found, c.expected) << c.name << ", window " << window;
    }
  }
}

TEST(Par2SliceSearch, ReadFailureKeepsWhatWasFoundBeforeIt) {
  const bytes content = pseudo_random(4 * kSlice, 12);
  found_list found;
  // Reads fail from byte 138 on: slices 0 and 1 end by 128 and are found, while slice 2 would need
  // bytes up to 192.
  EXPECT_EQ(search(content, slices_of(content), 16, found, 2 * kSlice + 10), par2_search_status::read_failed);
  EXPECT_EQ(found, (found_list{{0, 0}, {1, 64}}));
}

}  // namespace
