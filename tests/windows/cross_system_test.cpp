// Sets cross systems byte for byte: the same tree (names outside any one
// code page, subfolders, an empty file and an empty folder) gives identical
// recovery files from this build's trelka and from the Windows build's
// trelka.exe under wine, each program lists the other's set as its own, and
// verifies and repairs the tree the other protected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

namespace {

const std::filesystem::path kWindowsExe = TRELKA_WINDOWS_EXE;

RunResult run_windows(const std::filesystem::path& dir, std::vector<std::u16string> args) {
  args.insert(args.begin(), kWindowsExe.u16string());
  return run_trelka(dir, args, TRELKA_WINE_RUN);
}

struct Options {
  std::vector<std::u16string> args;
  std::u16string recovery = u"x.pa3";
};

// The win64 trelka.exe under wine; skipped without a Windows build.
class WindowsProgram : public ::testing::Test {
 protected:
  // CTest gives a fresh prefix, a run by hand the same one. It starts here
  // once, so that wine's first messages are not taken for trelka's.
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kWindowsExe)) return;
    setenv("WINEPREFIX", TRELKA_WINE_PREFIX, 0);
    TempDir dir;
    wine_started_ = run_trelka(dir.path(), {u"wineboot", u"-i"}, TRELKA_WINE_RUN).exit_code == 0;
  }
  void SetUp() override {
    if (!std::filesystem::exists(kWindowsExe)) {
      GTEST_SKIP() << "no Windows build at " << kWindowsExe
                   << " (./test makes one; TRELKA_WINDOWS_EXE names another)";
    }
    ASSERT_TRUE(wine_started_) << "wine64 does not start";
  }

 private:
  static inline bool wine_started_ = false;
};

class CrossSystem : public WindowsProgram, public ::testing::WithParamInterface<Options> {
 protected:
  static RunResult run(const std::filesystem::path& dir, bool windows,
                       const std::vector<std::u16string>& args) {
    return windows ? run_windows(dir, args) : run_trelka(dir, args);
  }
  RunResult create(const std::filesystem::path& dir, bool windows) const {
    sample_tree::write(dir);
    std::vector<std::u16string> args{u"c"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    args.push_back(GetParam().recovery);
    for (const std::u16string& input : sample_tree::inputs()) args.push_back(input);
    return run(dir, windows, args);
  }
};

// The Windows program stripped of its symbols still passes its self-test.
TEST_F(WindowsProgram, StrippedCopyPassesTheSelfTest) {
  TempDir dir;
  const std::filesystem::path copy = dir.path() / "trelka.exe";
  std::filesystem::copy_file(kWindowsExe, copy);
  const std::string strip = "x86_64-w64-mingw32-strip '" + copy.string() + "'";
  ASSERT_EQ(std::system(strip.c_str()), 0);
  ASSERT_LT(std::filesystem::file_size(copy), std::filesystem::file_size(kWindowsExe));
  const RunResult result = run_trelka(dir.path(), {copy.u16string()}, TRELKA_WINE_RUN);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("Self-Test: Success\n\n"), std::string::npos) << result.output;
}

TEST_P(CrossSystem, SameSetListedTheSame) {
  TempDir here, there;
  const RunResult made_here = create(here.path(), false);
  ASSERT_EQ(made_here.exit_code, 0) << made_here.output;
  const RunResult made_there = create(there.path(), true);
  ASSERT_EQ(made_there.exit_code, 0) << made_there.output;
  const SetFiles set = set_files(here.path());
  ASSERT_GE(set.size(), 2u);
  expect_same_set(set_files(there.path()), set);

  const std::vector<std::u16string> list{u"l", u"/uo", u"/h", GetParam().recovery};
  const RunResult listed_there = run_windows(here.path(), list);
  const RunResult listed_here = run_trelka(there.path(), list);
  EXPECT_EQ(listed_there.exit_code, 0) << listed_there.output;
  EXPECT_EQ(listed_here.exit_code, 0) << listed_here.output;
  EXPECT_NE(listed_here.output.find(" : \"" + utf8(u"\u0416\u0443\u043A/\u65E5\u672C/z.txt") + "\"\n"),
            std::string::npos)
      << listed_here.output;
  EXPECT_EQ(after_settings(listed_there.output), after_settings(listed_here.output));
}

TEST_P(CrossSystem, EachRepairsWhatTheOtherProtected) {
  for (const bool made_on_windows : {false, true}) {
    SCOPED_TRACE(made_on_windows ? "made by trelka.exe" : "made by trelka");
    TempDir dir;
    const RunResult made = create(dir.path(), made_on_windows);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const SetFiles set = set_files(dir.path());
    sample_tree::damage(dir.path());
    const bool other = !made_on_windows;
    const RunResult verified = run(dir.path(), other, {u"v", GetParam().recovery});
    EXPECT_EQ(verified.exit_code, 4) << verified.output;
    EXPECT_TRUE(verified.output.ends_with("\nReady to repair\n")) << verified.output;
    const RunResult repaired = run(dir.path(), other, {u"r", GetParam().recovery});
    EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
    EXPECT_TRUE(repaired.output.ends_with("\nRepaired successfully\n")) << repaired.output;
    expect_tree_repaired(dir.path(), set);
    const RunResult whole = run(dir.path(), made_on_windows, {u"v", GetParam().recovery});
    EXPECT_EQ(whole.exit_code, 0) << whole.output;
  }
}

// Names that Linux keeps and Windows cannot hold, in a set made on Linux:
// clean there; trelka.exe repairs the names by its own rules, as it does any
// foreign name, and finds the files' data under the names wine shows.
class ForbiddenOnWindows : public CrossSystem {};

TEST_F(ForbiddenOnWindows, CleanOnLinuxSanitizedOnWindows) {
  TempDir dir;
  const std::vector<std::pair<std::u16string, std::string>> names = {
      {u"Screenshot 12:00:00.png", "Screenshot 12_00_00.png"},
      {u"aux.c", "_aux.c"},
      {u"a|b.txt", "a_b.txt"},
      {u"trailing ", "trailing"}};
  std::vector<std::u16string> args = {u"c", u"/rr50", u"x.pa3", u"plain.txt"};
  sample_tree::write_file(dir.path() / "plain.txt", sample_tree::random_bytes(3000, 9));
  for (size_t i = 0; i < names.size(); ++i) {
    sample_tree::write_file(dir.path() / names[i].first, sample_tree::random_bytes(3000, i));
    args.push_back(names[i].first);
  }
  const RunResult made = run_trelka(dir.path(), args);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const RunResult here = run_trelka(dir.path(), {u"v", u"x.pa3"});
  EXPECT_EQ(here.exit_code, 0) << here.output;
  EXPECT_EQ(here.output.find("sanitized"), std::string::npos) << here.output;

  const RunResult there = run_windows(dir.path(), {u"v", u"x.pa3"});
  EXPECT_EQ(there.exit_code, 4) << there.output;
  for (const auto& [name, sanitized] : names)
    EXPECT_NE(there.output.find(": sanitized to \"" + sanitized + "\"\n"), std::string::npos)
        << sanitized << "\n" << there.output;
  EXPECT_TRUE(there.output.ends_with("\nReady to repair\n")) << there.output;
}

INSTANTIATE_TEST_SUITE_P(OptionSets, CrossSystem,
                         ::testing::Values(Options{{u"/rr20", u"/rf3"}},
                                           Options{{u"/rn7", u"/p2", u"/c\u00e9\u65e5 comment"}, u"x.par2"},
                                           Options{{u"/rn30", u"/rd2", u"/ri", u"/lp1", u"/ss2048"}}));

}  // namespace
