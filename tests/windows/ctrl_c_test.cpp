// Ctrl-C, the console control event, while create hashes a file over 4 GiB
// and while it encodes: trelka ends with 2 and leaves nothing behind, the
// input file as it was. During a long repair: every input file as it was or
// completely repaired, no work or scratch file left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"
#include "windows/sample_tree.h"

namespace {

struct Cancel {
  const char* when;  // output after which Ctrl-C comes
  int64_t size;      // of the (sparse) input file
  std::vector<std::u16string> options;
};

class CtrlC : public ::testing::TestWithParam<Cancel> {};

TEST_P(CtrlC, LeavesNothingBehind) {
  TempDir dir;
  const std::u16string input = sample_tree::system_path(dir.path() / "big.bin");
  {
    platform::File file;
    ASSERT_TRUE(file.open(input, platform::OpenMode::create_always));
    ASSERT_TRUE(file.write("head", 4));
    ASSERT_TRUE(file.set_size(GetParam().size));
  }
  std::vector<std::u16string> args{u"c"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {u"x.pa3", u"big.bin"});
  const RunResult result = run_trelka_ctrl_c(dir.path(), args, GetParam().when);
  ASSERT_NE(result.output.find(GetParam().when), std::string::npos) << result.output;
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
  EXPECT_EQ(sample_tree::names_under(dir.path()), std::vector<std::u16string>{u"big.bin"})
      << "only the input file";
  platform::File file;
  int64_t size = 0;
  char head[4] = {};
  size_t got = 0;
  ASSERT_TRUE(file.open(input, platform::OpenMode::read));
  EXPECT_TRUE(file.size(size) && size == GetParam().size);
  EXPECT_TRUE(file.read(head, 4, got) && std::string(head, got) == "head");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CtrlC,
    ::testing::Values(Cancel{"calculate checksum", int64_t{6} << 30, {u"/rn10"}},
                      Cancel{"create recovery slice", int64_t{256} << 20, {u"/rr200", u"/lc1"}}));

class CtrlCRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    originals_ = {{u"a.bin", sample_tree::random_bytes(8000000, 4)},
                  {u"b.bin", sample_tree::random_bytes(2000000, 5)},
                  {u"c.bin", sample_tree::random_bytes(300000, 6)}};
    for (const auto& [name, bytes] : originals_) sample_tree::write_file(dir_.path() / name, bytes);
    const RunResult created =
        run_trelka(dir_.path(), {u"c", u"/ss16384", u"/rn200", u"set.pa3", u"a.bin", u"b.bin", u"c.bin"});
    ASSERT_EQ(created.exit_code, 0) << created.output;
    set_ = sample_tree::names_under(dir_.path());
    // Rebuilt from recovery blocks, and cut back.
    platform::delete_file(sample_tree::system_path(dir_.path() / "b.bin"));
    damaged_ = originals_;
    damaged_.erase(u"b.bin");
    for (size_t at : {1000u, 4000000u, 7900000u}) damaged_[u"a.bin"].replace(at, 50, 50, 'x');
    damaged_[u"c.bin"] += "more";
  }
  void damage() const {
    for (const auto& [name, bytes] : originals_) {
      const std::filesystem::path path = dir_.path() / name;
      const auto found = damaged_.find(name);
      if (found == damaged_.end()) {
        platform::delete_file(sample_tree::system_path(path));
      } else {
        sample_tree::write_file(path, found->second);
      }
    }
  }
  // Each input file as it was before the run or repaired, and nothing more
  // than the set and its input files in the folder.
  void expect_untouched_or_repaired() const {
    const std::map<std::u16string, std::string> now = sample_tree::files_under(dir_.path());
    std::vector<std::u16string> names;
    for (const auto& [name, bytes] : now) names.push_back(name);
    std::vector<std::u16string> expected = set_;
    if (!now.count(u"b.bin")) std::erase(expected, u"b.bin");
    EXPECT_EQ(names, expected);
    for (const auto& [name, bytes] : originals_) {
      const auto found = now.find(name);
      const auto was = damaged_.find(name);
      const bool untouched = was == damaged_.end() ? found == now.end()
                                                   : found != now.end() && found->second == was->second;
      EXPECT_TRUE(untouched || (found != now.end() && found->second == bytes)) << utf8(name);
    }
  }

  TempDir dir_;
  std::map<std::u16string, std::string> originals_, damaged_;
  std::vector<std::u16string> set_;
};

TEST_F(CtrlCRepair, LeavesEachFileAsItWasOrRepaired) {
  // Whether the event lands before the repair ends depends on the machine;
  // each run must end cancelled or repaired, and at least one cancelled.
  int cancelled = 0;
  for (const char* when : {"Input File count", "recover slice", "verify repair", " Repaired : "}) {
    SCOPED_TRACE(when);
    damage();
    const RunResult result = run_trelka_ctrl_c(dir_.path(), {u"r", u"set.pa3"}, when);
    EXPECT_NE(result.output.find(when), std::string::npos) << result.output;
    if (result.exit_code == 2) {
      ++cancelled;
      EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
    } else {
      EXPECT_EQ(result.exit_code, 16) << result.output;
    }
    expect_untouched_or_repaired();
  }
  EXPECT_GT(cancelled, 0);
}

}  // namespace
