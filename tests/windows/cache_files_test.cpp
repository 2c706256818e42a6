// The verification cache on Windows: a record file and a profile file named
// after the set, in the /vd folder or else beside the program; a run that
// takes its results from them reports what a full run reported, and a
// repair through the cache leaves a tree that verifies the same again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_trelka.h"
#include "windows/protected_tree.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

namespace {

class CacheFiles : public ProtectedTree {
 protected:
  // Runs the command with /vs7 and the options on the set; the report after
  // the run settings, without progress lines.
  std::string run(const char16_t* command, std::vector<std::u16string> options, int exit_code,
                  const std::filesystem::path& exe = trelka_exe()) const {
    options.insert(options.begin(), {command, u"/vs7"});
    options.push_back(u"x.pa3");
    const RunResult result = run_trelka(data_, options, exe);
    EXPECT_EQ(result.exit_code, exit_code) << result.output;
    return after_settings(without_progress(result.output));
  }
  // The names of the record and profile file of this set.
  static std::vector<std::u16string> cache_names(const std::string& report) {
    const std::string key = "Recovery Set ID\t\t: ";
    const size_t at = report.find(key);
    if (at == std::string::npos) return {};
    const std::string id = report.substr(at + key.size(), 8);
    const std::u16string name = u"3_" + std::u16string(id.begin(), id.end());
    return {name + u".bin", name + u".ini"};
  }
  // Two verify runs report the same, the folder holds the set's two cache
  // files (a profile file among them), and a repair and a third run leave
  // the tree whole and report the same again.
  void expect_cached_in(const std::filesystem::path& folder, const std::vector<std::u16string>& options,
                        const std::filesystem::path& exe = trelka_exe()) const {
    const std::string first = run(u"v", options, 0, exe);
    EXPECT_TRUE(first.ends_with("\nAll Files Complete\n")) << first;
    EXPECT_EQ(run(u"v", options, 0, exe), first);
    const std::vector<std::u16string> names = cache_names(first);
    ASSERT_EQ(names.size(), 2u) << first;
    std::vector<std::u16string> present = sample_tree::names_under(folder);
    std::erase(present, u"trelka.exe");
    EXPECT_EQ(present, names);
    EXPECT_TRUE(sample_tree::read_file(folder / names[1]).starts_with("[Set]\r\n"));
    expect_same_set(set_files(data_), set_);

    sample_tree::damage(data_);
    run(u"r", options, 16, exe);
    expect_tree_repaired(data_, set_);
    EXPECT_EQ(run(u"v", options, 0, exe), first);
  }
};

TEST_F(CacheFiles, InTheGivenFolder) {
  const std::filesystem::path folder = root_.path() / u"\u043A\u044D\u0448";
  std::filesystem::create_directories(folder);
  expect_cached_in(folder, {u"/vd" + folder.u16string()});
}

TEST_F(CacheFiles, BesideTheProgramByDefault) {
  const std::filesystem::path program = root_.path() / "program";
  std::filesystem::create_directories(program);
  std::filesystem::copy_file(trelka_exe(), program / "trelka.exe");
  expect_cached_in(program, {}, program / "trelka.exe");
}

}  // namespace
