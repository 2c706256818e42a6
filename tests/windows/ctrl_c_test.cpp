// Ctrl-C, the console control event, while create hashes a file over 4 GiB
// and while it encodes: trelka ends with 2 and leaves nothing behind, the
// input file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

}  // namespace
