/*
 * Tests how settle_base_directory picks run.base_dir. A folder already given is kept. Otherwise
 * the folder of a path argument that names a folder is used, resolved to a full path, and in every
 * other case the recovery file's folder. The fixture places the recovery file in a temporary
 * folder and sets the console to UTF-8, so printed errors can be compared as text.
 */
#include "cli/base_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

class BaseDirectory : public testing::Test {
 protected:
  void SetUp() override {
    set_console_code_page(platform::kCodePageUtf8);
    // A positive result from full_path counts as success. The trailing separator matches the form
    // base_dir is compared in.
    ASSERT_GT(full_path(recovery_dir, 1024, dir.u16()), 0);
    recovery_dir += platform::kSeparator;
    run.recovery_path = recovery_dir + u"set.pa3";
  }
  // The command with the recovery file at index 1 and the given further arguments.
  run_status settle(char16_t command, std::vector<std::u16string> inputs, bool file_list = false) {
    line.command = command;
    line.file_list = file_list;
    line.recovery_arg = 1;
    std::vector<std::u16string> args{std::u16string(1, command), u"set.pa3"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    return settle_base_directory(run, line, args);
  }
  TempDir dir;
  std::u16string recovery_dir;
  CommandLine line;
  run_context run;
  // Collects console output; take() hands it over as text.
  ConsoleCapture console;
};

TEST_F(BaseDirectory, RecoveryFileFolderByDefault) {
  const std::u16string sep(1, platform::kSeparator);
  struct Case {
    char16_t command;
    std::vector<std::u16string> inputs;
    bool file_list;
  };
  // None of these names a folder: external files for v, no inputs, names without . or .., or a
  // list file for t. So each keeps the recovery file's folder.
  const Case cases[] = {
      {u'v', {dir.u16() + sep + u"sub" + sep + u"x"}, false},  // external files never count
      {u'l', {}, false},
      {u'c', {}, false},
      {u'c', {u"plain.txt"}, false},
      {u'c', {u"sub" + sep + u"plain.txt"}, false},  // a relative name without . or ..
      {u't', {dir.u16() + sep + u"list.txt"}, true},
  };
  for (const Case& c : cases) {
    run.base_dir.clear();
    ASSERT_EQ(settle(c.command, c.inputs, c.file_list), run_status::ok);
    EXPECT_EQ(run.base_dir, recovery_dir);
  }
}

TEST_F(BaseDirectory, FolderOfAPathArgument) {
  const std::u16string sep(1, platform::kSeparator);
  ASSERT_EQ(settle(u'c', {dir.u16() + sep + u"in" + sep + u"*.txt", u"other"}), run_status::ok);
  EXPECT_EQ(run.base_dir, recovery_dir + u"in" + sep);
  run.base_dir.clear();
  // The .. is resolved, so dir/in/../b.txt gives the recovery folder.
  ASSERT_EQ(settle(u't', {dir.u16() + sep + u"in" + sep + u".." + sep + u"b.txt"}), run_status::ok);
  EXPECT_EQ(run.base_dir, recovery_dir);
  // Relative parts resolve against the current folder.
  run.base_dir.clear();
  ASSERT_EQ(settle(u'c', {u"." + sep + u"f"}), run_status::ok);
  std::u16string here;
  ASSERT_GT(full_path(here, 1024, u"."), 0);
  // The comparison needs a trailing separator, which full_path of the current folder may lack.
  if (!is_separator(here.back())) here += platform::kSeparator;
  EXPECT_EQ(run.base_dir, here);
  if constexpr (platform::kWindows) {
    run.base_dir.clear();
    // On Windows a folder name with '|' makes the command fail with the printed message.
    EXPECT_EQ(settle(u'c', {dir.u16() + sep + u"a|b" + sep + u"f"}), run_status::error);
    EXPECT_EQ(console.take(), "base-directory is invalid\n");
  }
}

TEST_F(BaseDirectory, GivenFolderIsKept) {
  run.base_dir = u"given";
  run.base_dir += platform::kSeparator;
  ASSERT_EQ(settle(u'c', {dir.u16() + platform::kSeparator + u"x"}), run_status::ok);
  // A base_dir set beforehand stays as it was, even with a path argument.
  EXPECT_EQ(run.base_dir, u"given" + std::u16string(1, platform::kSeparator));
}

}  // namespace
