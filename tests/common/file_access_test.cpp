/*
 * Exercises the positioned file helpers on real files in a temporary folder: reads, writes, fills
 * and copies at 64-bit offsets, and a CRC-32 of the rest of a file. Each helper returns 0 on
 * success. The tests pin the other codes: 3 for a read past the end, 1 for a refused source
 * position, 2 for a refused destination position or write, and 4 for a copy whose write is
 * refused. A failure with a system error prints that error's text after a line break, and the
 * fixture's ConsoleCapture collects it.
 */
#include "common/file_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/paths.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

class FileAccess : public testing::Test {
 protected:
  // A fixed code page keeps the captured text independent of the machine's setting.
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }

  // A new file in the temporary folder, opened through its full path (the
  // long-path form on Windows).
  platform::File create(std::u16string_view name) {
    std::u16string path;
    EXPECT_GT(full_path(path, 1024, dir / name), 0);
    platform::File file;
    EXPECT_TRUE(file.open(path, platform::OpenMode::create_always));
    return file;
  }

  static std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // Each byte mixes i * 7 with i >> 8, so successive 256-byte runs differ and a wrong offset
    // shows; seed 1 gives 1, 8, 15 for the first bytes.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
  }

  static int64_t size_of(platform::File& file) {
    int64_t size = -1;
    EXPECT_TRUE(file.size(size));
    return size;
  }

  TempDir dir;
  ConsoleCapture console;
};

TEST_F(FileAccess, WritesAndReadsAtOffsets) {
  platform::File file = create(u"a.bin");
  const std::vector<uint8_t> data = pattern(1000, 1);
  ASSERT_EQ(file_write_data(file, 300, data.data(), data.size()), 0);
  EXPECT_EQ(size_of(file), 1300);
  std::vector<uint8_t> back(1000);
  ASSERT_EQ(file_read_data(file, 300, back.data(), back.size()), 0);
  EXPECT_EQ(back, data);
  // The gap before the data reads as zeros; reading past the end is short.
  ASSERT_EQ(file_read_data(file, 0, back.data(), 300), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 300), std::vector<uint8_t>(300, 0));
  // Bytes 1200-1299 hold 100 of the 101 asked for, so the read is short and returns 3; a start
  // past the end gives 3 as well.
  EXPECT_EQ(file_read_data(file, 1200, back.data(), 101), 3);
  EXPECT_EQ(file_read_data(file, 5000, back.data(), 1), 3);
  EXPECT_EQ(console.text(), "");
}

TEST_F(FileAccess, OffsetsAboveFourGiBOnASparseFile) {
  platform::File file = create(u"sparse.bin");
  const std::vector<uint8_t> high = pattern(4096, 9), higher = pattern(100, 77);
  const int64_t at = 5 * kGiB + 12345;
  ASSERT_EQ(file_write_data(file, at, high.data(), high.size()), 0);
  // The second write is lower than the first, so the size still ends at at + 4096.
  ASSERT_EQ(file_write_data(file, 4 * kGiB + 1, higher.data(), higher.size()), 0);
  EXPECT_EQ(size_of(file), at + 4096);
  std::vector<uint8_t> back(4096);
  ASSERT_EQ(file_read_data(file, at, back.data(), back.size()), 0);
  EXPECT_EQ(back, high);
  ASSERT_EQ(file_read_data(file, 4 * kGiB + 1, back.data(), 100), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 100), higher);
  // The same offsets cut to 32 bits hold nothing.
  ASSERT_EQ(file_read_data(file, 12345, back.data(), 16), 0);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 16), std::vector<uint8_t>(16, 0));

  // Copy between two places above 4 GiB.
  platform::File copy = create(u"copy.bin");
  ASSERT_EQ(file_copy_data(file, at, copy, 4 * kGiB + 7, 4096), 0);
  ASSERT_EQ(file_read_data(copy, 4 * kGiB + 7, back.data(), 4096), 0);
  EXPECT_EQ(back, high);
}

TEST_F(FileAccess, FillWritesInPiecesAndZeroCountOnlySeeks) {
  platform::File file = create(u"fill.bin");
  ASSERT_EQ(file_fill_data(file, 10, 0xAB, 70000), 0);
  EXPECT_EQ(size_of(file), 70010);
  std::vector<uint8_t> back(70000);
  ASSERT_EQ(file_read_data(file, 10, back.data(), back.size()), 0);
  EXPECT_EQ(back, std::vector<uint8_t>(70000, 0xAB));
  // A zero count writes nothing and leaves the size at 70010, but it still moves the position to
  // 100000.
  ASSERT_EQ(file_fill_data(file, 100000, 0x11, 0), 0);
  EXPECT_EQ(size_of(file), 70010);
  int64_t position = 0;
  ASSERT_TRUE(file.tell(position));
  EXPECT_EQ(position, 100000);
}

TEST_F(FileAccess, CopyFromAShortSourcePadsTheLastPieceAndStops) {
  platform::File source = create(u"source.bin"), destination = create(u"dest.bin");
  const std::vector<uint8_t> data = pattern(70000, 3);
  ASSERT_EQ(file_write_data(source, 0, data.data(), data.size()), 0);
  ASSERT_EQ(file_copy_data(source, 0, destination, 0, 100000), 0);
  // 65536 bytes, then 4464 bytes and 30000 zeros as one piece of 34464.
  EXPECT_EQ(size_of(destination), 100000);
  std::vector<uint8_t> back(100000);
  ASSERT_EQ(file_read_data(destination, 0, back.data(), back.size()), 0);
  std::vector<uint8_t> expected = data;
  expected.resize(100000, 0);
  EXPECT_EQ(back, expected);

  // With more asked for, the copy still ends with the piece that hit the end.
  platform::File longer = create(u"longer.bin");
  // From offset 1000 only 69000 bytes remain: one full 65536-byte piece, then 3464 bytes padded to
  // a full piece, which ends the copy at 131072 bytes instead of 1000000.
  ASSERT_EQ(file_copy_data(source, 1000, longer, 0, 1000000), 0);
  EXPECT_EQ(size_of(longer), 131072);
}

TEST_F(FileAccess, CopyWithinOneOpenFile) {
  platform::File file = create(u"a.bin");
  const std::vector<uint8_t> data = pattern(150000, 5);
  ASSERT_EQ(file_write_data(file, 0, data.data(), data.size()), 0);
  // More than one piece each way, forwards and backwards.
  ASSERT_EQ(file_copy_data(file, 0, file, 200000, 150000), 0);
  ASSERT_EQ(file_copy_data(file, 200000, file, 10, 150000), 0);
  for (int64_t at : {200000, 10}) {
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(file_read_data(file, at, back.data(), back.size()), 0);
    EXPECT_EQ(back, data) << at;
  }
}

TEST_F(FileAccess, RefusedPositionReportsTheSystemError) {
  platform::File file = create(u"a.bin");
  uint8_t byte = 0;
  EXPECT_EQ(file_read_data(file, -1, &byte, 1), 1);
  EXPECT_EQ(file_write_data(file, -1, &byte, 1), 1);
  EXPECT_EQ(file_fill_data(file, -1, 0, 1), 1);
  platform::File other = create(u"b.bin");
  EXPECT_EQ(file_copy_data(file, -1, other, 0, 1), 1);
  // A refused destination position gives 2 instead of 1, so the code tells which side failed.
  EXPECT_EQ(file_copy_data(file, 0, other, -1, 1), 2);
  const std::string printed = console.text();
  EXPECT_EQ(printed.front(), '\n');
  EXPECT_EQ(printed.back(), '\n');
}

// The platform fails a short write (a full disk) like any refused write;
// a file open for reading only refuses every write the same way.
TEST_F(FileAccess, RefusedWriteReportsTheSystemError) {
  platform::File writable = create(u"w.bin");
  ASSERT_EQ(file_write_data(writable, 0, "data", 4), 0);
  writable.close();
  std::u16string path;
  ASSERT_GT(full_path(path, 1024, dir / u"w.bin"), 0);
  platform::File read_only, source = create(u"source.bin");
  ASSERT_TRUE(read_only.open(path, platform::OpenMode::read));
  ASSERT_EQ(file_write_data(source, 0, "0123456789", 10), 0);
  console.take();

  const std::vector<uint8_t> data = pattern(100000, 5);
  // The read-only handle refuses the write, which returns 2 and prints the text that
  // platform::error_text gives for last_error, after a line break.
  EXPECT_EQ(file_write_data(read_only, 0, data.data(), data.size()), 2);
  const int code = platform::last_error();
  const std::string message = std::string(1, '\n') + platform::error_text(code, true);
  EXPECT_EQ(console.take(), message);
  EXPECT_EQ(file_fill_data(read_only, 0, 1, 10), 2);
  EXPECT_EQ(console.take(), message);
  // The copy reads source.bin, but its write to read_only is refused: code 4, not the
  // destination-position code 2.
  EXPECT_EQ(file_copy_data(source, 0, read_only, 0, 10), 4);
  EXPECT_EQ(console.take(), message);
  EXPECT_EQ(file_crc32_rest(read_only), 0xADF3F363u);   // nothing was written
}

TEST_F(FileAccess, Crc32OfTheRest) {
  platform::File file = create(u"crc.bin");
  ASSERT_EQ(file_write_data(file, 0, "123456789", 9), 0);
  ASSERT_TRUE(file.seek(0));
  // 0xCBF43926 is the standard CRC-32 check value of the digits 1 to 9, so the CRC runs from the
  // current position.
  EXPECT_EQ(file_crc32_rest(file), 0xCBF43926u);
  ASSERT_TRUE(file.seek(9));
  // At the end of the file no bytes are left, and the CRC of no bytes is 0.
  EXPECT_EQ(file_crc32_rest(file), 0u);
  // Longer than one 4096-byte block.
  const std::vector<uint8_t> data(10000, 'a');
  ASSERT_EQ(file_write_data(file, 0, data.data(), data.size()), 0);
  ASSERT_TRUE(file.seek(0));
  EXPECT_EQ(file_crc32_rest(file), 0x467ED497u);
}

}  // namespace
