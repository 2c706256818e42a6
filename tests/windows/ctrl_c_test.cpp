// Ctrl-C, the console control event, pressed by trelka itself at each step
// of create and of a long repair: trelka ends with 2; create leaves nothing
// behind, the input files as they were; repair leaves every input file as
// it was or completely repaired, no work or scratch file left. Ctrl-C at
// moments the test does not choose must leave the same, or the repair done.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"
#include "windows/sample_tree.h"

namespace {

// Runs trelka to its end in a console of its own; its hook's INT (such as
// "decoding:INT") presses Ctrl-C there.
RunResult run_with_ctrl_c(const std::filesystem::path& dir, const std::vector<std::u16string>& args,
                          const std::string& step) {
  TestConsole console;
  EXPECT_TRUE(console.made());
  const RunResult result = run_trelka_hooked(dir, args, step + ":INT");
  EXPECT_TRUE(console.ctrl_c_seen()) << "the console control event";
  return result;
}

TEST(CtrlC, EachStepOfCreateLeavesNothingBehind) {
  TempDir dir;
  const std::map<std::u16string, std::string> inputs{{u"a.bin", sample_tree::random_bytes(3000000, 7)},
                                                    {u"b.bin", sample_tree::random_bytes(500000, 8)}};
  for (const auto& [name, bytes] : inputs) sample_tree::write_file(dir.path() / name, bytes);
  for (const char* step : {"hashing", "encoding", "writing", "writing#3"}) {
    SCOPED_TRACE(step);
    const RunResult result =
        run_with_ctrl_c(dir.path(), {u"c", u"/rr50", u"/rf3", u"x.pa3", u"a.bin", u"b.bin"}, step);
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
    EXPECT_TRUE(sample_tree::files_under(dir.path()) == inputs) << "only the input files, as they were";
  }
}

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

TEST_F(CtrlCRepair, EachStepLeavesEachFileAsItWasOrRepaired) {
  for (const char* step : {"checking#2", "mending", "restoring", "decoding", "installing", "installed"}) {
    SCOPED_TRACE(step);
    damage();
    const RunResult result = run_with_ctrl_c(dir_.path(), {u"r", u"set.pa3"}, step);
    EXPECT_EQ(result.exit_code, 2) << result.output;
    EXPECT_TRUE(result.output.ends_with("cancel\n")) << result.output;
    expect_untouched_or_repaired();
  }
}

// Ctrl-C from outside at quarters of a whole repair's time: whatever it
// hits, every file is as it was or repaired.
TEST_F(CtrlCRepair, ACtrlCAtAnyMomentLeavesEachFileAsItWasOrRepaired) {
  damage();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_trelka(dir_.path(), {u"r", u"set.pa3"}).exit_code, 16);
  const auto whole = std::chrono::steady_clock::now() - start;
  for (int quarter = 1; quarter <= 3; ++quarter) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(whole * quarter / 4);
    SCOPED_TRACE(std::to_string(wait.count()) + " ms");
    damage();
    TestConsole console;
    ASSERT_TRUE(console.made());
    TrelkaProcess run(dir_.path(), {u"r", u"set.pa3"}, "");
    std::this_thread::sleep_for(wait);
    console.ctrl_c();
    const RunResult result = run.finish();
    // A Ctrl-C that comes before the program takes it over ends it at once
    // (Windows: STATUS_CONTROL_C_EXIT; wine: 0), before it has read a file.
    const bool ended_early = result.output.find("Input File") == std::string::npos;
    EXPECT_TRUE(result.exit_code == 2 || result.exit_code == 16 || ended_early)
        << result.exit_code << "\n" << result.output;
    expect_untouched_or_repaired();
  }
}

}  // namespace
