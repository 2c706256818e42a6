/*
 * Tests the varint coding: 7 bits per byte, most significant group first, with the high bit set on
 * every byte but the last, so 300 is 82 2C (2 * 128 + 44). Writers use the fewest bytes. Readers
 * return the bytes consumed, or 0 on failure with the output untouched. get_varint32 refuses
 * five-byte encodings such as 2^28, and get_varint64 refuses 2^63, so writers can produce bytes
 * the readers will not take.
 */
#include <gtest/gtest.h>

#include <vector>

#include "format/varint.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes encode64(uint64_t v) {
  uint8_t buf[kVarint64MaxBytes];
  // Returns exactly the bytes put_varint64 wrote.
  return bytes(buf, buf + put_varint64(buf, v));
}

TEST(Varint, Vectors) {
  const std::pair<uint64_t, bytes> cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {300, {0x82, 0x2C}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {(1u << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}},
      {1u << 28, {0x81, 0x80, 0x80, 0x80, 0x00}},
      {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
      {(uint64_t(1) << 63) - 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& [value, encoded] : cases) {
    EXPECT_EQ(encode64(value), encoded) << value;
    EXPECT_EQ(varint64_size(value), encoded.size()) << value;
    // The 32-bit writer must match the 64-bit one wherever the value fits, including 0xFFFFFFFF in
    // 5 bytes.
    if (value <= 0xFFFFFFFF) {
      uint8_t buf[kVarint32MaxBytes];
      EXPECT_EQ(bytes(buf, buf + put_varint32(buf, uint32_t(value))), encoded) << value;
      EXPECT_EQ(varint32_size(uint32_t(value)), encoded.size()) << value;
    }
  }
  // All 64 bits set takes the writer's full kVarint64MaxBytes, whereas 2^63 - 1 fits in 9.
  EXPECT_EQ(encode64(~uint64_t(0)).size(), kVarint64MaxBytes);
}

TEST(Varint, ReadersRoundTripWithinTheirLimits) {
  for (uint64_t v : {uint64_t(0), uint64_t(1), uint64_t(127), uint64_t(128), uint64_t(99999),
                     uint64_t((1u << 28) - 1), uint64_t(1) << 40, (uint64_t(1) << 63) - 1}) {
    const bytes b = encode64(v);
    uint64_t got64 = 0;
    EXPECT_EQ(get_varint64(b.data(), b.size(), got64), b.size()) << v;
    EXPECT_EQ(got64, v);
    uint32_t got32 = 0;
    // Values from 2^28 need 5 bytes, which the 32-bit reader refuses with 0.
    EXPECT_EQ(get_varint32(b.data(), b.size(), got32), v < (1u << 28) ? b.size() : 0) << v;
    if (v < (1u << 28)) {
      EXPECT_EQ(got32, v);
    }
  }
}

TEST(Varint, ReadersRejectWhatTheyCannotFinish) {
  uint32_t v32 = 77;
  uint64_t v64 = 77;
  // Five bytes are beyond the 32-bit reader; ten beyond the 64-bit one.
  const bytes five = {0x81, 0x80, 0x80, 0x80, 0x00};
  EXPECT_EQ(get_varint32(five.data(), five.size(), v32), 0u);
  // The 64-bit writer can encode 2^63, but get_varint64 does not read it back.
  const bytes ten = encode64(uint64_t(1) << 63);
  EXPECT_EQ(get_varint64(ten.data(), ten.size(), v64), 0u);
  // Cut off before the final byte.
  EXPECT_EQ(get_varint64(five.data(), 4, v64), 0u);
  EXPECT_EQ(get_varint32(five.data(), 0, v32), 0u);
  // Failed reads leave both outputs at 77.
  EXPECT_EQ(v32, 77u);
  EXPECT_EQ(v64, 77u);
}

TEST(Varint, ReaderStopsAtTheFirstFinalByte) {
  const bytes b = {0x82, 0x2C, 0x05, 0x80};
  uint32_t v = 0;
  // Bytes after the first one with its high bit clear are not consumed.
  EXPECT_EQ(get_varint32(b.data(), b.size(), v), 2u);
  EXPECT_EQ(v, 300u);
  // Leading empty groups are not written but are read.
  const bytes padded = {0x80, 0x80, 0x05};
  // Each 0x80 group adds zero, so the non-minimal 80 80 05 still reads as 5 and consumes 3 bytes.
  EXPECT_EQ(get_varint32(padded.data(), padded.size(), v), 3u);
  EXPECT_EQ(v, 5u);
}

}  // namespace
