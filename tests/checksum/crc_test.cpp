/*
 * Checks the CRC kernels (bytewise, word and, when crc_kernel_clmul returns one, carry-less
 * multiply) and the public wrappers. Each must give fixed results for "123456789", and each kernel
 * must agree with the bytewise one across lengths, alignments and starting registers. Chained
 * calls must equal one call and empty input must leave registers as they are. crc32_skip_zeros
 * must match feeding zero bytes, also when a huge count is split in two.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "checksum/crc.h"
#include "checksum/crc_kernels.h"

namespace {

const char kCheck[] = "123456789";

// crc_kernel_clmul returns a kernel pointer or null; only a non-null one is added, so the fast
// path is tested only where it exists.
std::vector<const crc_kernel*> kernels() {
  std::vector<const crc_kernel*> list = {&crc_kernel_bytewise, &crc_kernel_word};
  if (const crc_kernel* fast = crc_kernel_clmul()) list.push_back(fast);
  return list;
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

TEST(Crc, CheckValuesOfEveryKernel) {
  auto p = reinterpret_cast<const uint8_t*>(kCheck);
  for (const crc_kernel* k : kernels()) {
    SCOPED_TRACE(k->name);
    // The crc32 kernel works on the raw register: starting from all ones and inverting the result
    // gives the well-known CRC-32 check value 0xCBF43926. slice_crc32 and crc64 start from 0 with
    // no inversion.
    EXPECT_EQ(~k->crc32(0xFFFFFFFF, p, 9), 0xCBF43926u);
    EXPECT_EQ(k->slice_crc32(0, p, 9), 0x88453413u);
    EXPECT_EQ(k->crc64(0, p, 9), 0x46A5A9388A5BEFFEull);
    uint64_t crc64b = 0, crc64 = 0;
    // packet_pair updates both 64-bit registers in one pass; its second register must equal what
    // crc64 alone gives.
    k->packet_pair(crc64b, crc64, p, 9);
    EXPECT_EQ(crc64b, 0xF5BA2160A2E32667ull);
    EXPECT_EQ(crc64, 0x46A5A9388A5BEFFEull);
  }
}

TEST(Crc, CheckValuesOfPublicOperations) {
  crc_tables_init();
  EXPECT_EQ(~crc32_update(0xFFFFFFFF, kCheck, 9), 0xCBF43926u);
  EXPECT_EQ(slice_crc32(kCheck, 9), 0x88453413u);
  uint32_t lo = 0, hi = 0;
  // crc64_compute splits the 64-bit CRC into 32-bit halves, lo = 0x8A5BEFFE and hi = 0x46A5A938,
  // matching the kernel's value.
  crc64_compute(lo, hi, kCheck, 9);
  EXPECT_EQ(lo, 0x8A5BEFFEu);
  EXPECT_EQ(hi, 0x46A5A938u);
  slice_checksum s;
  slice_checksum_update(s, kCheck, 9);
  // A slice checksum holds the slice CRC-32 then the CRC-64 low and high halves. The packet
  // checksum below holds the first 64-bit register's halves, then the CRC-64's.
  EXPECT_EQ(s, (slice_checksum{0x88453413, 0x8A5BEFFE, 0x46A5A938}));
  packet_checksum c;
  packet_checksum_update(c, kCheck, 9);
  EXPECT_EQ(c, (packet_checksum{0xA2E32667, 0xF5BA2160, 0x8A5BEFFE, 0x46A5A938}));
}

TEST(Crc, EmptyDataLeavesRegistersAlone) {
  // A null pointer with zero length is accepted and changes no register, e.g. 0x12345678 comes
  // back unchanged.
  EXPECT_EQ(~crc32_update(0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(crc32_update(0x12345678, nullptr, 0), 0x12345678u);
  EXPECT_EQ(slice_crc32(nullptr, 0), 0u);
  slice_checksum s{1, 2, 3};
  slice_checksum_update(s, nullptr, 0);
  EXPECT_EQ(s, (slice_checksum{1, 2, 3}));
  packet_checksum c{1, 2, 3, 4};
  packet_checksum_update(c, nullptr, 0);
  EXPECT_EQ(c, (packet_checksum{1, 2, 3, 4}));
}

// Every length up to a few folding rounds and some long ones, at every
// alignment within 16 bytes, from random registers.
TEST(Crc, FastKernelsEqualByteDefinitions) {
  // 70000 bytes cover the longest length, 65547, plus offset 15. The lengths sit at and around
  // 512, 1024, 4096 and 65536, next to 0..300.
  const std::vector<uint8_t> data = random_bytes(70000, 1);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {511, 512, 513, 1023, 4096, 4111, 65536, 65547}) lengths.push_back(n);
  std::mt19937_64 rng(2);
  const crc_kernel& ref = crc_kernel_bytewise;
  for (const crc_kernel* k : kernels()) {
    SCOPED_TRACE(k->name);
    for (size_t n : lengths) {
      for (size_t offset = 0; offset < 16; ++offset) {
        const uint8_t* p = data.data() + offset;
        // A fresh random register per case, shifted, inverted or multiplied for each function, so
        // each function starts from a different value.
        const uint64_t r = rng();
        ASSERT_EQ(k->crc32(uint32_t(r), p, n), ref.crc32(uint32_t(r), p, n)) << n << "+" << offset;
        ASSERT_EQ(k->slice_crc32(uint32_t(r >> 7), p, n), ref.slice_crc32(uint32_t(r >> 7), p, n))
            << n << "+" << offset;
        ASSERT_EQ(k->crc64(r, p, n), ref.crc64(r, p, n)) << n << "+" << offset;
        uint32_t s1 = uint32_t(r >> 3), s2 = s1;
        uint64_t c1 = ~r, c2 = ~r;
        k->slice_pair(s1, c1, p, n);
        ref.slice_pair(s2, c2, p, n);
        ASSERT_EQ(s1, s2) << n << "+" << offset;
        ASSERT_EQ(c1, c2) << n << "+" << offset;
        uint64_t b1 = r * 3, b2 = b1, d1 = r ^ 0x5555, d2 = d1;
        k->packet_pair(b1, d1, p, n);
        ref.packet_pair(b2, d2, p, n);
        ASSERT_EQ(b1, b2) << n << "+" << offset;
        ASSERT_EQ(d1, d2) << n << "+" << offset;
      }
    }
  }
}

TEST(Crc, ChainedPiecesEqualOneCall) {
  const std::vector<uint8_t> data = random_bytes(200000, 3);
  slice_checksum whole_slice;
  packet_checksum whole_packet;
  // Starts at offset 3 so that the pieces and the whole run are both misaligned.
  slice_checksum_update(whole_slice, data.data() + 3, data.size() - 3);
  packet_checksum_update(whole_packet, data.data() + 3, data.size() - 3);
  const uint32_t whole_crc32 = crc32_update(0xFFFFFFFF, data.data() + 3, data.size() - 3);

  std::mt19937 rng(4);
  for (int round = 0; round < 20; ++round) {
    slice_checksum s;
    packet_checksum c;
    uint32_t r = 0xFFFFFFFF;
    size_t pos = 3;
    while (pos < data.size()) {
      // Mostly short pieces, now and then a long one.
      size_t n = rng() % 8 == 0 ? rng() % 20000 : rng() % 100;
      // Clamps the last piece to what remains. Pieces of length zero also occur and must change
      // nothing.
      n = std::min(n, data.size() - pos);
      slice_checksum_update(s, data.data() + pos, n);
      packet_checksum_update(c, data.data() + pos, n);
      r = crc32_update(r, data.data() + pos, n);
      pos += n;
    }
    ASSERT_EQ(s, whole_slice);
    ASSERT_EQ(c, whole_packet);
    ASSERT_EQ(r, whole_crc32);
  }
}

TEST(Crc, SkipZerosEqualsZeroBytes) {
  std::vector<uint8_t> zeros(70000, 0);
  // Counts around powers of two and up to 69999 are compared with a real zero buffer, from three
  // starting registers.
  for (uint64_t n : {0, 1, 2, 3, 4, 7, 8, 15, 16, 63, 64, 100, 4096, 65535, 65536, 69999}) {
    for (uint32_t r : {0xFFFFFFFFu, 0x12345678u, 0u}) {
      EXPECT_EQ(crc32_skip_zeros(r, n), crc32_update(r, zeros.data(), n)) << n;
    }
  }
}

TEST(Crc, SkipZerosSplitsLikeTheData) {
  // Huge counts cannot be compared with a buffer; splitting must agree.
  const uint64_t counts[] = {uint64_t(1) << 40, (uint64_t(1) << 40) + 12345, 0xFFFFFFFFFFFF};
  for (uint64_t n : counts) {
    for (uint64_t part : {uint64_t(1), uint64_t(1000), n / 3}) {
      // Skipping part zeros then n - part must equal skipping n at once, for counts far beyond any
      // buffer.
      EXPECT_EQ(crc32_skip_zeros(0xFFFFFFFF, n),
                crc32_skip_zeros(crc32_skip_zeros(0xFFFFFFFF, part), n - part));
    }
  }
}

}  // namespace
