/*
 * Tests the set id, a CRC-32 fed from each file's size varint, name and, only when the file has
 * data, head CRC, followed by the encoded main body. The worked example fixes the value for one
 * 3-byte file, and the other tests show each input moving it. set_name_less gives a binary order
 * of UTF-16 names in which '/' and '\' compare equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checksum/crc.h"
#include "format/bodies.h"
#include "format/set_id.h"

namespace {

uint32_t example_set_id(std::string_view name) {
  // A 3-byte file whose head CRC is the CRC-32 of "abc"; main[16] holds the 4-byte body for slice
  // 4, 1 file and no recovery blocks.
  const uint32_t head_crc = ~crc32_update(0xFFFFFFFF, "abc", 3);
  const set_file files[] = {{3, head_crc, name}};
  uint8_t main[16];
  const size_t n = put_main_body(main, {4, 1, 0});
  return compute_set_id(files, std::span<const uint8_t>(main, n));
}

TEST(SetId, WorkedExample) {
  // Start value 0xFFFFFFFF with a final complement gives the standard CRC-32, whose value for
  // "abc" is 0x352441C2.
  EXPECT_EQ(~crc32_update(0xFFFFFFFF, "abc", 3), 0x352441C2u);
  EXPECT_EQ(example_set_id("a.txt"), 0x19783625u);
}

TEST(SetId, DependsOnEveryInput) {
  const uint32_t base = example_set_id("a.txt");
  EXPECT_NE(example_set_id("b.txt"), base);
  const set_file files[] = {{3, 0x352441C2, "a.txt"}};
  uint8_t main[16];
  // Slice size, file count and recovery count each change the main body's bytes and so the id,
  // even where the file list does not match the count.
  for (main_body body : {main_body{8, 1, 0}, main_body{4, 2, 0}, main_body{4, 1, 1}}) {
    const size_t n = put_main_body(main, body);
    EXPECT_NE(compute_set_id(files, std::span<const uint8_t>(main, n)), base);
  }
  const set_file other_size[] = {{4, 0x352441C2, "a.txt"}};
  const size_t n = put_main_body(main, {4, 1, 0});
  EXPECT_NE(compute_set_id(other_size, std::span<const uint8_t>(main, n)), base);
}

TEST(SetId, EmptyFileHasNoHeadCrc) {
  // The head CRC of an empty file is not fed, whatever the record holds.
  uint8_t main[16];
  const size_t n = put_main_body(main, {4, 1, 0});
  const set_file a[] = {{0, 0, "e"}};
  const set_file b[] = {{0, 0x12345678, "e"}};
  EXPECT_EQ(compute_set_id(a, std::span<const uint8_t>(main, n)),
            compute_set_id(b, std::span<const uint8_t>(main, n)));
  // Size byte 00, name, main body.
  const uint8_t fed[] = {0x00, 'e', 0x04, 0x01, 0x00, 0x00};
  // With one empty file the whole stream is those six bytes, so the id is their plain CRC-32.
  EXPECT_EQ(compute_set_id(a, std::span<const uint8_t>(main, n)),
            ~crc32_update(0xFFFFFFFF, fed, sizeof fed));
}

TEST(SetId, NameOrderIsBinaryWithOneSeparator) {
  std::vector<std::u16string> names = {u"b", u"a/c", u"a[", u"B", u"\xFF00", u"a\\b", u"a"};
  // Compares UTF-16 units as unsigned values: 'B' (0x42) comes before 'a', a prefix before its
  // extensions, and U+FF00 last.
  std::sort(names.begin(), names.end(),
            [](const std::u16string& x, const std::u16string& y) { return set_name_less(x, y); });
  // '[' (0x5B) sorts before the separator, taken as '\' (0x5C) on every system.
  const std::vector<std::u16string> expected = {u"B", u"a", u"a[", u"a\\b", u"a/c", u"b", u"\xFF00"};
  EXPECT_EQ(names, expected);
  // Neither name is less than the other, so '/' and '\' are equal under this order.
  EXPECT_FALSE(set_name_less(u"a/b", u"a\\b"));
  EXPECT_FALSE(set_name_less(u"a\\b", u"a/b"));
}

}  // namespace
