// Reading parts of blocks from their spans: gaps read as zeros, replace
// values turned into escape bits, open files shared by the threads.
#include "codec/source_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/test_support.h"
#include "encoder_fixture.h"

namespace {

// Writes the bytes as the whole file at path, replacing any earlier file; the temporary stream
// closes at the end of the statement, so later opens see every byte.
void write_file(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each word becomes two bytes, low byte first, so 7 becomes 07 00; c.bin is built this way.
std::vector<uint8_t> le16(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8)});
  return out;
}

TEST(SourceReader, SpansGapsAndReplaceValues) {
  TempDir dir;
  const std::vector<uint8_t> a = random_bytes(100, 1);
  // Two groups, each after its replace value: 0x1111 marks words 1 and 3 of
  // the first, 0x2222 words 0 and 4 of the second (block words 4 and 8).
  std::vector<uint8_t> c = le16({0x1111, 7, 0x1111, 9, 0x1111, 0x2222, 0x2222, 1, 2, 3, 0x2222});
  write_file(dir / u"a.bin", a);
  write_file(dir / u"c.bin", c);
  platform::File opened;
  ASSERT_TRUE(opened.open(dir / u"c.bin", platform::OpenMode::read));
  block_spans spans;
  // File 0 is named by path only, while file 1 comes already open with an empty path, so both ways
  // of reaching a file are read.
  spans.files = {{dir / u"a.bin", nullptr}, {u"", &opened}};
  spans.add({0, 10, 4, 6});   // bytes 4-9 from a, the rest of the block zero
  spans.add({0, 50, 12, 3});
  spans.end_block();
  // The fields are file, file offset, block offset, length and the replace-value flag: c bytes 2-9
  // become block words 0-3, and the 0x1111 at file byte 0 just before them is their replace value.
  spans.add({1, 2, 0, 8, true});
  // File bytes 12-21 become block words 4-8, with the 0x2222 at file bytes 10-11 as their replace
  // value.
  spans.add({1, 12, 8, 10, true});
  spans.end_block();

  std::mutex lock;
  source_reader reader(spans, lock);
  for (uint32_t offset : {0u, 6u}) {
    const uint32_t bytes = 18 - offset;
    // 0xEE in every byte shows that the gaps between spans are written as zeros rather than left
    // untouched.
    std::vector<uint8_t> first(bytes, 0xEE), second(bytes, 0xEE);
    // All ones to start with shows the escape word is written whole: at offset 6 the expected
    // value has its high bits clear.
    uint32_t escapes = ~0u;
    const block_read reads[2] = {{0, first.data(), nullptr}, {1, second.data(), &escapes}};
    ASSERT_TRUE(reader.read_part(reads, 2, offset, bytes).ok());
    std::vector<uint8_t> want(18, 0);
    std::copy(a.begin() + 10, a.begin() + 16, want.begin() + 4);
    std::copy(a.begin() + 50, a.begin() + 53, want.begin() + 12);
    EXPECT_EQ(first, std::vector<uint8_t>(want.begin() + offset, want.end())) << offset;
    std::vector<uint8_t> words(c.begin() + 2, c.begin() + 10);
    words.insert(words.end(), c.begin() + 12, c.end());
    EXPECT_EQ(second, std::vector<uint8_t>(words.begin() + offset, words.end())) << offset;
    const uint32_t all_escapes = 0b100011010;
    // Offset 6 skips three words, so bits 1, 3, 4 and 8 move down by three.
    EXPECT_EQ(escapes, all_escapes >> (offset / 2)) << offset;
  }
}

TEST(SourceReader, ReportsWhatFailed) {
  TempDir dir;
  write_file(dir / u"a.bin", random_bytes(10, 2));
  block_spans spans;
  spans.files = {{dir / u"a.bin", nullptr}, {dir / u"gone.bin", nullptr}};
  spans.add({0, 0, 0, 8});
  spans.end_block();
  spans.add({0, 4, 0, 8});   // past the end of a.bin
  spans.end_block();
  spans.add({0, 0, 0, 2});
  spans.add({1, 0, 2, 2});
  spans.end_block();
  std::mutex lock;
  source_reader reader(spans, lock);
  std::vector<uint8_t> slot(8);
  block_read read{1, slot.data(), nullptr};
  // Block 1's span needs a.bin bytes 4-11 but the file has 10, so the read comes up short with no
  // system error; span 1 counts spans across blocks, since block 0 holds span 0.
  coding_status status = reader.read_part(&read, 1, 0, 8);
  EXPECT_EQ(status.fault, coding_fault::read_block);
  EXPECT_EQ(status.block, 1u);
  EXPECT_EQ(status.span, 1u);
  EXPECT_FALSE(status.system_error);
  read.block = 2;
  // Block 2 reads its first span from a.bin, then cannot open gone.bin, so the fault names file 1
  // and carries a system error.
  status = reader.read_part(&read, 1, 0, 8);
  EXPECT_EQ(status.fault, coding_fault::open_file);
  EXPECT_EQ(status.file, 1u);
  EXPECT_TRUE(status.system_error);
}

TEST(PartReader, ThreadsShareAnOpenFile) {
  TempDir dir;
  // Many small reads, so that the threads' reads of the file meet.
  const uint32_t blocks = 256, size = 4096, part = 64;
  const std::vector<uint8_t> data = random_bytes(size_t{blocks} * size, 3);
  write_file(dir / u"d.bin", data);
  platform::File opened;
  ASSERT_TRUE(opened.open(dir / u"d.bin", platform::OpenMode::read));
  block_spans spans;
  spans.files = {{u"", &opened}};
  for (uint32_t b = 0; b < blocks; ++b) {
    spans.add({0, uint64_t{b} * size, 0, size});
    spans.end_block();
  }
  coding_threads threads;
  ASSERT_TRUE(threads.start(3));
  part_reader reader(spans);
  std::vector<uint8_t> memory(size_t{blocks} * size);
  std::vector<block_read> reads;
  // Each block's 64-byte part has its own slot at b * part, so a pass fills only blocks * part
  // bytes of memory.
  for (uint32_t b = 0; b < blocks; ++b) reads.push_back({b, memory.data() + size_t{b} * part, nullptr});
  for (uint32_t offset = 0; offset < size; offset += part) {
    ASSERT_TRUE(reader.read_part(threads, reads, offset, part).ok());
    for (uint32_t b = 0; b < blocks; ++b)
      ASSERT_TRUE(std::equal(memory.begin() + size_t{b} * part, memory.begin() + size_t{b + 1} * part,
                             data.begin() + size_t{b} * size + offset))
          << "block " << b << " offset " << offset;
  }
}

}  // namespace
