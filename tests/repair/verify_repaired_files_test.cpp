// Checking rebuilt work files before they are installed: only one that
// passes the full check takes the place of its input file.
#include "repair/verify_repaired_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "checksum/crc.h"
#include "checksum/md5.h"
#include "common/console.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "repair/incomplete_name.h"
#include "table_set.h"

namespace {

namespace fs = std::filesystem;

class VerifyRepairedFiles : public testing::Test {
 protected:
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    crc_tables_init();
  }
  ConsoleCapture console;
};

// File 0 is damaged in its slice 1, file 1 is missing; both descriptions
// carry the head CRC and MD5 of the originals.
struct two_files {
  table_set t{{random_bytes(100, 1), random_bytes(60, 2)}, 32, 2};
  std::vector<uint8_t> damaged;
  two_files() {
    t.lose(0, {1});
    t.lose(1);
    t.prepare();
    for (uint32_t f = 0; f < 2; ++f) {
      const std::vector<uint8_t>& content = t.codec.contents[f];
      file_entry& file = t.set.files[f];
      file.head_crc = ~crc32_update(0xFFFFFFFF, content.data(), std::min<size_t>(content.size(), 16384));
      md5_compute(content.data(), content.size(), file.md5);
    }
    damaged = t.codec.contents[0];
    damaged[40] ^= 1;
    write_bytes(t.input_path(0), damaged);
    fs::remove(fs::path(t.input_path(1)));
  }
  // The report line of file f.
  std::string line(const char* status, uint32_t f) const {
    const std::u16string& name = t.codec.names[f];
    return std::string(" ") + status + " : \"" + std::string(name.begin(), name.end()) + "\"\n";
  }
};

TEST_F(VerifyRepairedFiles, OnlyAWorkFileThatPassesIsInstalled) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>& bytes);   // the rebuilt copy of file 0
    bool installed;
  };
  const Case cases[] = {
      {"rebuilt", [](std::vector<uint8_t>&) {}, true},
      {"one byte wrong", [](std::vector<uint8_t>& b) { b[70] ^= 0x80; }, false},
      {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
      {"a byte too few", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_files s;
    std::vector<uint8_t> rebuilt = s.t.codec.contents[0];
    c.spoil(rebuilt);
    write_bytes(s.t.work_path(0), rebuilt);
    console.take();
    // File 1's work file still holds junk where its slices were lost.
    int32_t recovered = -1;
    EXPECT_EQ(verify_repaired_files(s.t.set, recovered), run_status::ok);
    EXPECT_EQ(recovered, c.installed ? 1 : 0);
    const std::string& report = console.text();
    EXPECT_NE(report.find(s.line(c.installed ? "Repaired" : "Failed  ", 0)), std::string::npos) << report;
    EXPECT_NE(report.find(s.line("Failed  ", 1)), std::string::npos) << report;
    EXPECT_TRUE(s.t.input_file(0) == (c.installed ? s.t.codec.contents[0] : s.damaged));
    EXPECT_EQ(fs::exists(fs::path(s.t.work_path(0))), !c.installed);
    EXPECT_EQ(s.t.set.work_names[0].empty(), c.installed);
    EXPECT_EQ(s.t.set.files[0].state, c.installed ? file_state::complete : file_state::damaged);
    EXPECT_FALSE(fs::exists(fs::path(s.t.input_path(1))));
    EXPECT_TRUE(fs::exists(fs::path(s.t.work_path(1))));
    if (c.installed) {
      for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.t.set.slices[s.t.slice_of(0, i)].state.how, slice_how::in_complete_file) << i;
    }
  }
}

// With /ld and /b, what was rebuilt of a file that fails is kept under the
// incomplete name beside the untouched damaged file; under the next free
// one when a file of the user's holds it.
TEST_F(VerifyRepairedFiles, WithPartialDataAFailedCopyIsKeptAsIncomplete) {
  two_files s;
  s.t.run.partial_limit = 0x30;
  s.t.run.keep_old = KeepOld::backup;
  std::u16string incomplete[2], taken;
  incomplete_name(s.t.input_path(0), 1, incomplete[0]);
  incomplete_name(s.t.input_path(1), 1, taken);
  incomplete_name(s.t.input_path(1), 2, incomplete[1]);
  write_bytes(taken, std::vector<uint8_t>{'u', 's', 'e', 'r'});
  const std::vector<uint8_t> works[2] = {s.t.work_file(0), s.t.work_file(1)};
  int32_t recovered = -1;
  EXPECT_EQ(verify_repaired_files(s.t.set, recovered), run_status::ok);
  EXPECT_EQ(recovered, 0);
  EXPECT_TRUE(s.t.input_file(0) == s.damaged);
  for (uint32_t f = 0; f < 2; ++f) {
    EXPECT_FALSE(fs::exists(fs::path(s.t.work_path(f)))) << f;
    EXPECT_EQ(s.t.set.work_names[f], u"") << f;
    EXPECT_EQ(s.t.set.files[f].state, file_state::damaged) << f;
    EXPECT_TRUE(read_bytes(incomplete[f]) == works[f]) << f;
  }
  EXPECT_TRUE(read_bytes(taken) == (std::vector<uint8_t>{'u', 's', 'e', 'r'}));
}

}  // namespace
