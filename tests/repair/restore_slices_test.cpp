// Restoring lost slices without recovery data: zero slices, identical
// slices found elsewhere, short slices from their checksums.
#include "repair/restore_slices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/console.h"
#include "common/paths.h"
#include "common/test_support.h"
#include "table_set.h"

namespace {

class RestoreSlices : public testing::Test {
 protected:
  void SetUp() override { set_console_code_page(platform::kCodePageUtf8); }
  ConsoleCapture console;
};

// A path as the messages show it.
std::string shown(const std::u16string& path) {
  std::string out;
  platform::utf16_to_utf8(display_path(path), out);
  return out;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<uint8_t> out;
  for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Slices of 16 bytes. File 0: 0 zeros, 1 like file 2's first slice, 2 a
// slice found in place, 3 a tail of 5 bytes. File 1: 4 found, 5 like 4,
// 6 like file 0's slice 2. File 2 (complete): 7 and 8.
struct matched_set {
  const std::vector<uint8_t> a = random_bytes(16, 1), b = random_bytes(16, 2),
                             c = random_bytes(16, 3), d = random_bytes(16, 4);
  table_set t{{joined({std::vector<uint8_t>(16, 0), a, c, random_bytes(5, 5)}), joined({b, b, c}),
               joined({a, d})},
              16, 2};
  matched_set() {
    t.lose(0, {0, 1, 3});
    t.lose(1, {1, 2});
    t.prepare();
    const struct {
      uint32_t slice;
      slice_how how;
      int32_t file;
    } kinds[] = {{0, slice_how::zero, 0},
                 {1, slice_how::identical, 7},
                 {3, slice_how::restorable, 0},
                 {5, slice_how::identical, 4},
                 {6, slice_how::identical, 2}};
    for (const auto& kind : kinds) {
      t.set.slices[kind.slice].state = {kind.how};
      t.set.slices[kind.slice].file = kind.file;
    }
  }
};

TEST_F(RestoreSlices, MatchedSlicesComeFromWhereTheirTwinsLie) {
  matched_set m;
  table_set& t = m.t;
  ASSERT_EQ(restore_matched_slices(t.set, 5), run_status::ok) << console.text();
  for (uint32_t f = 0; f < 2; ++f) EXPECT_TRUE(t.work_file(f) == t.codec.contents[f]) << f;
  // Restored slices belong to their own file again.
  for (uint32_t s : {0u, 1u, 3u}) EXPECT_EQ(t.set.slices[s].file, 0) << s;
  for (uint32_t s : {5u, 6u}) EXPECT_EQ(t.set.slices[s].file, 1) << s;
}

TEST_F(RestoreSlices, MatchedSliceFailures) {
  struct Case {
    const char* what;
    uint32_t gone;   // the file (0-2) or the work file (3-4) that is removed
    std::string message;
  };
  const Case cases[] = {
      {"the complete file with the twin", 2, "cannot open file, "},
      {"a work file", 4, "cannot open file, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    matched_set m;
    table_set& t = m.t;
    std::filesystem::remove(std::filesystem::path(c.gone < 3 ? t.input_path(c.gone) : t.work_path(c.gone - 3)));
    console.take();
    EXPECT_EQ(restore_matched_slices(t.set, 5), run_status::error);
    const std::u16string path = c.gone < 3 ? t.input_path(c.gone) : t.work_path(c.gone - 3);
    EXPECT_NE(console.text().find(c.message + shown(path) + "\n"), std::string::npos) << console.text();
  }
}

TEST_F(RestoreSlices, ShortSlicesComeFromTheirChecksums) {
  // Slices of 4 bytes: file 0 is missing, file 1 damaged in its tail of 2.
  table_set t({random_bytes(10, 6), random_bytes(14, 7), random_bytes(8, 8)}, 4, 1);
  t.lose(0);
  t.lose(1, {3});
  t.prepare();
  ASSERT_EQ(restore_from_checksums(t.set), run_status::ok) << console.text();
  for (uint32_t f = 0; f < 2; ++f) EXPECT_TRUE(t.work_file(f) == t.codec.contents[f]) << f;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(t.work_path(2))));
}

TEST_F(RestoreSlices, CancelStopsTheRestore) {
  table_set t({random_bytes(10, 6), random_bytes(14, 7)}, 4, 1);
  t.lose(1);
  t.prepare();
  ScriptedKeys keys("c");
  EXPECT_EQ(restore_from_checksums(t.set), run_status::cancelled);
  EXPECT_EQ(console.text(), "\n  0% : restore slice\r\ncancel\n");
}

}  // namespace
