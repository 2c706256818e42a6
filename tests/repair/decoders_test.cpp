// The decoders on a set's tables: which files they read, where the rebuilt
// bytes land, what they leave alone, and the messages of their failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/console.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "repair/correct_source_blocks.h"
#include "repair/restore_source_blocks.h"
#include "table_set.h"

namespace {

class Decoders : public testing::Test {
 protected:
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }

  // The work file of f holds the whole original file.
  static void expect_rebuilt(const table_set& t, uint32_t f) {
    EXPECT_TRUE(t.work_file(f) == t.codec.contents[f]) << "file " << f;
  }
  ConsoleCapture console;
};

// Slices of 24 bytes: file 0 has slices 0 (full) and 1 (a tail of 16),
// file 1 slices 2, 3 and 4 (a tail of 20), file 2 slices 5 to 7 and 8 (a
// tail of 18). Source blocks 0-5 are the full slices; packed block 6 holds
// file 0's tail and 8 bytes of file 1's, block 7 the rest of file 1's tail
// and 12 bytes of file 2's, block 8 the last 6 bytes.
std::vector<std::vector<uint8_t>> three_files() {
  return {random_bytes(40, 1), random_bytes(68, 2), random_bytes(90, 3)};
}

TEST_F(Decoders, RestoreRebuildsLostSlicesIntoTheWorkFiles) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> lost;   // file, its lost slices
    uint32_t r;
    int threads;
  };
  const Case cases[] = {
      {"a missing file: full slices and a tail in two packed blocks", {{1, {}}}, 4, 1},
      {"full slices of two files", {{0, {0}}, {2, {0, 2}}}, 3, 2},
      {"a packed block with a piece found", {{1, {2}}}, 2, 2},
      {"spare recovery blocks", {{0, {}}}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_set t(three_files(), 24, c.r);
    t.run.machine.cpu_count = c.threads;
    for (const auto& [f, slices] : c.lost) t.lose(f, slices);
    t.prepare();
    ASSERT_EQ(restore_source_blocks(t.set, t.handles), run_status::ok) << console.take();
    for (uint32_t f = 0; f < 3; ++f) {
      const bool rebuilt = t.set.files[f].state != file_state::complete;
      if (rebuilt) expect_rebuilt(t, f);
      EXPECT_TRUE(t.input_file(f) == t.codec.contents[f]);
      EXPECT_EQ(std::filesystem::exists(std::filesystem::path(t.work_path(f))), rebuilt);
    }
  }
}

TEST_F(Decoders, SurplusRecoveryBlocksStandForPackedBlocks) {
  // Block 0 (a slice of file 0) is lost; the two spare recovery blocks
  // rebuild the packed blocks of the tails instead of reading them, so the
  // tails' files are never opened.
  table_set t({random_bytes(48, 4), random_bytes(20, 5), random_bytes(10, 6)}, 24, 3);
  t.lose(0, {0});
  t.prepare();
  std::filesystem::remove(std::filesystem::path(t.input_path(1)));
  std::filesystem::remove(std::filesystem::path(t.input_path(2)));
  ASSERT_EQ(restore_source_blocks(t.set, t.handles), run_status::ok) << console.take();
  expect_rebuilt(t, 0);
  ASSERT_EQ(t.set.parameters.source_count, 4);
  block_state unwritten = block_state::packed_block(false);
  unwritten.not_used = true;
  EXPECT_EQ(t.set.blocks[0].state, block_state{});
  EXPECT_EQ(t.set.blocks[2].state, unwritten);
  EXPECT_EQ(t.set.blocks[3].state, unwritten);
  for (uint32_t j = 0; j < 3; ++j)
    EXPECT_EQ(t.set.recovery[j].state, recovery_state{recovery_how::intact}) << j;
}

TEST_F(Decoders, RecoveryBlocksNotReadAreMarked) {
  table_set t(three_files(), 24, 6);
  t.lose(2, {1});
  t.set.recovery[0].state = {};
  t.prepare();
  ASSERT_EQ(restore_source_blocks(t.set, t.handles), run_status::ok) << console.take();
  expect_rebuilt(t, 2);
  // Block 1 rebuilds the lost one and 2 to 4 the three packed blocks; 0 was
  // missing and 5 is left over.
  const bool not_used[] = {true, false, false, false, false, true};
  for (uint32_t j = 0; j < 6; ++j) {
    EXPECT_EQ(t.set.recovery[j].state.intact(), j > 0) << j;
    EXPECT_EQ(t.set.recovery[j].state.not_used, not_used[j]) << j;
  }
}

TEST_F(Decoders, SlicesAreReadWhereTheTablesSay) {
  // File 0 was found complete under another name; file 1 is damaged and
  // its found slice lies in its work file only; recovery block 1 was
  // repaired into the scratch file.
  table_set t(three_files(), 24, 4);
  t.lose(1, {1});
  t.lose(2, {3});
  t.prepare();
  std::u16string copy = t.codec.dir / u"copy of ina.bin";
  std::filesystem::rename(std::filesystem::path(t.input_path(0)), std::filesystem::path(copy));
  t.set.files[0].state = file_state::moved;
  t.set.files[0].found_name = t.set.names.length;
  ASSERT_EQ(add_file_path(t.set.names, u"copy of ina.bin"), 0);
  std::filesystem::remove(std::filesystem::path(t.input_path(1)));

  ASSERT_TRUE(t.handles.scratch().open(t.codec.dir / u"scratch", platform::OpenMode::create_always));
  std::vector<uint8_t> lead(5, 0x77);
  const std::vector<uint8_t> par = read_bytes(t.codec.dir / u"set.vol1.pa3");
  recovery_entry& moved = t.set.recovery[1];
  const size_t block_bytes = t.codec.body_length - 2;
  lead.insert(lead.end(), par.begin() + moved.offset, par.begin() + moved.offset + int64_t(block_bytes));
  ASSERT_TRUE(t.handles.scratch().write(lead.data(), lead.size()));
  // The block's bytes in the PAR file are damaged: reading them there
  // would rebuild wrong data.
  std::vector<uint8_t> damaged_par = par;
  std::fill_n(damaged_par.begin() + moved.offset, block_bytes, uint8_t{0x33});
  write_bytes(t.codec.dir / u"set.vol1.pa3", damaged_par);
  moved = {5, 2, {recovery_how::in_scratch}};
  t.set.recovery[2].state = {};

  ASSERT_EQ(restore_source_blocks(t.set, t.handles), run_status::ok) << console.take();
  expect_rebuilt(t, 1);
  expect_rebuilt(t, 2);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(t.work_path(0))));
}

TEST_F(Decoders, FailuresNameWhatFailed) {
  struct Case {
    const char* what;
    void (*damage)(table_set& t);
    std::string message;
  };
  const Case cases[] = {
      {"a complete file gone",
       [](table_set& t) { std::filesystem::remove(std::filesystem::path(t.input_path(2))); },
       "cannot open file, "},
      {"a full-slice block cut short",
       [](table_set& t) { std::filesystem::resize_file(std::filesystem::path(t.input_path(2)), 30); },
       "file_read_data, source block 4\n"},
      {"a packed tail cut short",
       [](table_set& t) { std::filesystem::resize_file(std::filesystem::path(t.input_path(2)), 80); },
       "file_read_data, input slice 8\n"},
      {"a recovery group cut short",
       [](table_set& t) { t.handles.files[1].set_size(int64_t(t.set.recovery[1].offset) + 4); },
       "ReadFile, recovery slice 1\n"},
      {"a recovery file cut before a replace value",
       [](table_set& t) { t.handles.files[1].set_size(int64_t(t.set.recovery[1].offset) + 1); },
       "file_read_data, recovery slice 1\n"},
      {"the work file gone",
       [](table_set& t) { std::filesystem::remove(std::filesystem::path(t.work_path(0))); },
       "cannot open file, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_set t(three_files(), 24, 2);
    t.lose(0, {0, 1});
    t.prepare();
    // The recovery files are opened for writing, so that the test can cut them.
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(t.handles.files[i].open(t.codec.dir / (i == 0 ? u"set.vol0.pa3" : u"set.vol1.pa3"),
                                          platform::OpenMode::read_write));
    c.damage(t);
    console.take();
    EXPECT_EQ(restore_source_blocks(t.set, t.handles), run_status::error);
    EXPECT_NE(console.text().find(c.message), std::string::npos) << console.text();
  }
}

TEST_F(Decoders, CancelStopsTheRestore) {
  table_set t(three_files(), 24, 4);
  t.lose(1);
  t.prepare();
  ScriptedKeys keys("c");
  EXPECT_EQ(restore_source_blocks(t.set, t.handles), run_status::cancelled);
  EXPECT_NE(console.text().find("recover slice\r\ncancel\n"), std::string::npos) << console.text();
}

// Changes the word at byte `at` of the file.
void damage_word(const std::u16string& path, size_t at) {
  std::vector<uint8_t> bytes = read_bytes(path);
  bytes[at] ^= 0x5A;
  bytes[at + 1] ^= 0xC3;
  write_bytes(path, bytes);
}

TEST_F(Decoders, CorrectFixesDamagedWordsAndRebuildsLostOnes) {
  for (int threads : {1, 2}) {
    table_set t(three_files(), 24, 4);
    t.run.machine.cpu_count = threads;
    t.lose(0, {1});
    t.lose(2, {0});
    t.prepare(true);
    // File 0's lost tail is read as the junk in its work file, as part of
    // packed block 6; a found slice of file 2 has one wrong word (word 10
    // of its block, beside none of the junk).
    damage_word(t.work_path(2), 24 + 20);
    ASSERT_EQ(correct_source_blocks(t.set, t.handles), run_status::ok) << console.take();
    expect_rebuilt(t, 0);
    expect_rebuilt(t, 2);
    EXPECT_EQ(console.text().find("Failed to correct"), std::string::npos) << console.text();
  }
}

TEST_F(Decoders, CorrectNeverWritesIntoACompleteFile) {
  // The tables call file 1 complete although a word of it differs: the
  // word is decoded as an error, but the file is not the decoder's to write.
  table_set t(three_files(), 24, 4);
  t.lose(0, {0});
  t.prepare(true);
  damage_word(t.input_path(1), 2);
  const std::vector<uint8_t> damaged = t.input_file(1);
  ASSERT_EQ(correct_source_blocks(t.set, t.handles), run_status::ok) << console.take();
  expect_rebuilt(t, 0);
  EXPECT_TRUE(t.input_file(1) == damaged);
}

TEST_F(Decoders, CorrectReportsWordsBeyondRepair) {
  struct Case {
    uint32_t r;
    std::vector<uint32_t> missing_recovery;
    const char* line;
  };
  const Case cases[] = {
      // Two damaged words at one position beside a lost block, with three
      // recovery blocks: that position fails, 1 of 12 words: 8%.
      {3, {}, "Failed to correct 8% of damaged data.\n"},
      // More erasures than recovery blocks: nothing can be decoded.
      {2, {0, 1}, "Failed to correct 100% of damaged data.\n"},
  };
  for (const Case& c : cases) {
    table_set t(three_files(), 24, c.r);
    t.lose(2, {0});
    for (uint32_t j : c.missing_recovery) t.set.recovery[j].state = {};
    t.prepare(true);
    damage_word(t.work_path(2), 24 + 4);
    damage_word(t.work_path(2), 48 + 4);
    console.take();
    ASSERT_EQ(correct_source_blocks(t.set, t.handles), run_status::ok);
    EXPECT_NE(console.text().find(c.line), std::string::npos) << console.text();
  }
}

}  // namespace
