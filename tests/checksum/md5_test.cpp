/*
 * Checks the MD5 code against the RFC 1321 test suite and against padding boundaries, computed in
 * one call. It also checks that md5_init, md5_update and md5_final over random misaligned pieces
 * match one md5_compute. md5_compress must match md5_compress_reference on unaligned blocks, and
 * md5_update_pair must give each stream its own digest. The last case checks that the 64-bit byte
 * count carries from count_lo into count_hi.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checksum/md5.h"
#include "checksum/md5_compress.h"

namespace {

// Two lowercase hex digits per byte; buf holds two digits and the terminator.
std::string hex(const uint8_t digest[16]) {
  std::string s;
  char buf[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    s += buf;
  }
  return s;
}

std::string md5_hex(const std::string& text) {
  uint8_t digest[16];
  md5_compute(text.data(), text.size(), digest);
  return hex(digest);
}

TEST(Md5, Rfc1321Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : suite) EXPECT_EQ(md5_hex(text), digest) << '"' << text << '"';
}

TEST(Md5, PaddingBoundaries) {
  // 55 bytes still take one padding block, 56 to 63 need a second one.
  const std::pair<size_t, const char*> cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},  {127, "020406e1d05cdc2aa287641f7ae2cc39"},
      {128, "e510683b3f5ffe4093d021808bc6ff70"},
  };
  // 64 and 128 bytes are whole blocks, so padding then adds a full extra block.
  for (const auto& [n, digest] : cases) EXPECT_EQ(md5_hex(std::string(n, 'a')), digest) << n;
}

TEST(Md5, ChainedMisalignedPiecesEqualOneCall) {
  std::mt19937 rng(12);
  std::vector<uint8_t> data(100003);
  for (auto& b : data) b = uint8_t(rng());
  uint8_t whole[16];
  md5_compute(data.data() + 1, data.size() - 1, whole);
  for (int round = 0; round < 20; ++round) {
    md5_context ctx;
    md5_init(ctx);
    size_t pos = 1;
    while (pos < data.size()) {
      // Pieces of 0..129 bytes, now and then up to 8999, from offset 1, so updates split blocks
      // anywhere and read unaligned data.
      size_t n = std::min<size_t>(rng() % 8 == 0 ? rng() % 9000 : rng() % 130, data.size() - pos);
      md5_update(ctx, data.data() + pos, n);
      pos += n;
    }
    uint8_t digest[16];
    md5_final(ctx, digest);
    ASSERT_EQ(hex(digest), hex(whole));
    // The digest words stay in the state, little-endian in the digest.
    EXPECT_EQ(ctx.state[0], uint32_t(digest[0]) | digest[1] << 8 | digest[2] << 16 |
                                uint32_t(digest[3]) << 24);
  }
}

TEST(Md5, FastBlockFunctionEqualsReference) {
  std::mt19937 rng(13);
  // Forty 64-byte blocks plus 3 spare bytes, so every offset tested still has 40 full blocks.
  std::vector<uint8_t> blocks(64 * 40 + 3);
  for (auto& b : blocks) b = uint8_t(rng());
  for (size_t offset : {0, 1, 3}) {
    uint32_t fast[4], plain[4];
    // Both functions start from the same random state words.
    for (int i = 0; i < 4; ++i) fast[i] = plain[i] = rng();
    md5_compress(fast, blocks.data() + offset, 40);
    md5_compress_reference(plain, blocks.data() + offset, 40);
    EXPECT_TRUE(std::equal(fast, fast + 4, plain)) << offset;
  }
}

// Two streams side by side give each the digest it has alone: pieces of
// unequal lengths, contexts holding partial blocks, a byte count past 4 GiB.
TEST(Md5, PairedUpdatesEqualSingleOnes) {
  std::mt19937 rng(17);
  std::vector<uint8_t> data(20000);
  for (auto& b : data) b = uint8_t(rng());
  struct Case {
    size_t a_before, b_before;   // bytes each context holds already
    size_t a_length, b_length;
    uint32_t a_count_lo;         // the first context's byte count when set
  };
  const Case cases[] = {
      {0, 0, 4096, 4096, 0},       {0, 0, 4096, 6400, 0},  {0, 0, 6400, 64, 0},
      {0, 0, 100, 4097, 0},        {0, 0, 0, 640, 0},      {3, 0, 4096, 4096, 0},
      {0, 64 + 5, 4096, 128, 0},   {128, 64, 999, 5000, 0}, {0, 0, 8192, 8192, 0xFFFFFFC0},
  };
  for (const Case& c : cases) {
    md5_context a, b, a_alone, b_alone;
    md5_init(a);
    md5_init(b);
    // Setting count_lo before the first bytes makes the 8192-byte case cross 2^32 (0xFFFFFFC0 +
    // 8192), so the paired path must carry into count_hi like the single one.
    if (c.a_count_lo != 0) a.count_lo = c.a_count_lo;
    md5_update(a, data.data() + 7, c.a_before);
    md5_update(b, data.data() + 11, c.b_before);
    // The copies are taken after the prefix, so the single-stream contexts start with the same
    // partial block and count as the paired ones.
    a_alone = a;
    b_alone = b;
    const uint8_t* pa = data.data() + 1000;
    const uint8_t* pb = data.data() + 9001;   // an odd address: loads of any alignment
    md5_update_pair(a, pa, c.a_length, b, pb, c.b_length);
    md5_update(a_alone, pa, c.a_length);
    md5_update(b_alone, pb, c.b_length);
    uint8_t da[16], db[16], da_alone[16], db_alone[16];
    md5_final(a, da);
    md5_final(b, db);
    md5_final(a_alone, da_alone);
    md5_final(b_alone, db_alone);
    EXPECT_EQ(hex(da), hex(da_alone)) << c.a_before << " " << c.a_length;
    EXPECT_EQ(hex(db), hex(db_alone)) << c.b_before << " " << c.b_length;
    EXPECT_EQ(a.count_hi, a_alone.count_hi);
  }
}

TEST(Md5, ByteCountCarriesIntoHighWord) {
  md5_context ctx;
  md5_init(ctx);
  ctx.count_lo = 0xFFFFFFC0;  // as after 4 GiB - 64 bytes
  std::vector<uint8_t> data(130, 7);
  md5_update(ctx, data.data(), data.size());
  // 0xFFFFFFC0 + 130 = 2^32 + 66, so count_hi is 1 and count_lo 66.
  EXPECT_EQ(ctx.count_hi, 1u);
  EXPECT_EQ(ctx.count_lo, 66u);
}

}  // namespace
