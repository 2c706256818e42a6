#include "cli/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/test_support.h"
#include "platform/platform.h"

namespace {

class Options : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    settings.cpu_count = 2;
    settings.console_code_page = platform::kCodePageUtf8;
  }
  // Parses the command c followed by args; the printed text goes to printed.
  int parse(std::vector<std::u16string> args) {
    args.insert(args.begin(), u"c");
    line = CommandLine();
    int result = parse_options(args, line);
    printed = console.take();
    return result;
  }
  CommandLine line;
  std::string printed;
  ConsoleCapture console;
};

TEST_F(Options, OtherPrefixEndsTheOptions) {
  ASSERT_EQ(parse({u"/ss1000", u"-sn5", u"a.pa3"}), 0);
  EXPECT_EQ(line.recovery_arg, 2u);
  EXPECT_EQ(settings.slice_size, 1000u);
  EXPECT_EQ(settings.source_count, 0);
  ASSERT_EQ(parse({u"-ss8", u"/rn5", u"x"}), 0);
  EXPECT_EQ(line.recovery_arg, 2u);
  EXPECT_EQ(settings.recovery_count, 0);
  SetUp();
  ASSERT_EQ(parse({u"a.pa3", u"/ss4"}), 0);   // no options at all
  EXPECT_EQ(line.recovery_arg, 1u);
  EXPECT_EQ(settings.slice_size, 0u);
}

TEST_F(Options, NumericValues) {
  struct Case {
    std::vector<std::u16string> args;
    std::function<int64_t()> field;
    int64_t expected;
  };
  auto slice = [] { return int64_t{settings.slice_size}; };
  auto sources = [] { return int64_t{settings.source_count}; };
  auto rate = [] { return int64_t{settings.source_rate()}; };
  auto multiple = [] { return int64_t{settings.slice_multiple()}; };
  auto recovery = [] { return int64_t{settings.recovery_count}; };
  auto files = [] { return int64_t{settings.recovery_file_count}; };
  auto limit = [] { return int64_t{settings.file_block_limit}; };
  auto split = [] { return int64_t{settings.split_size}; };
  auto skip = [] { return int64_t{settings.cache_skip}; };
  auto cpus = [] { return int64_t{settings.cpu_count}; };
  auto memory = [] { return int64_t{settings.memory_eighths}; };
  const Case cases[] = {
      {{u"/ss1"}, slice, 4},
      {{u"/ss1000k"}, slice, 1000},
      {{u"/ss"}, slice, 0},
      {{u"/ss4294967295"}, slice, 0xFFFFFFFC},    // rounding up never wraps to 0
      {{u"/ss99999999999"}, slice, 0xFFFFFFFC},   // ten digits read, clamped
      {{u"/sn70000"}, sources, 65536},
      {{u"/sn1234567"}, sources, 65536},          // six digits: 123456
      {{u"/sn50", u"/ss4096"}, slice, 4096},
      {{u"/sn50", u"/ss4096"}, sources, 0},
      {{u"/ss4096", u"/sn50"}, sources, 0},
      {{u"/sr300"}, rate, 200},
      {{u"/sr20", u"/sn5"}, rate, 0},
      {{u"/sn5", u"/sr20"}, rate, 0},
      {{u"/sm1000003"}, multiple, 1000000},
      {{u"/sm2000000"}, multiple, 0x100000},
      {{u"/rr2000"}, recovery, -1000},
      {{u"/rn40000"}, recovery, 32767},
      {{u"/rn5", u"/rr10"}, recovery, -10},
      {{u"/rr10", u"/rn5"}, recovery, 5},
      {{u"/rf99999"}, files, 32767},
      {{u"/lr0"}, limit, -1},
      {{u"/lr"}, limit, -1},
      {{u"/lr12"}, limit, 12},
      {{u"/ld3"}, limit, 48},
      {{u"/ldx"}, limit, 0},
      {{u"/lr5", u"/ld2"}, limit, 32},
      {{u"/ld2", u"/lr5"}, limit, 5},
      {{u"/ls5000"}, split, 5000},
      {{u"/vs8"}, skip, 0},
      {{u"/vs16"}, skip, 0},
      {{u"/vs15"}, skip, 15},
      {{u"/vs123"}, skip, 12},
      {{u"/lc9"}, cpus, 1},
      {{u"/lc1"}, cpus, 1},
      {{u"/lc3"}, cpus, 2},   // not below the processor count
      {{u"/lc8"}, cpus, 1},
      {{u"/m3"}, memory, 3},
      {{u"/m9"}, memory, 0},
      {{u"/m3", u"/m"}, memory, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<std::u16string> args = c.args;
    args.push_back(u"x.pa3");
    std::string shown;
    for (const auto& a : c.args) shown += std::string(a.begin(), a.end()) + " ";
    ASSERT_EQ(parse(args), 0) << shown;
    EXPECT_EQ(c.field(), c.expected) << shown;
  }
}

TEST_F(Options, OneDigitFieldsKeepTheirFirstNonZeroValue) {
  struct Case {
    std::vector<std::u16string> args;
    int repetition, distribution, level;
  };
  const Case cases[] = {
      {{u"/lp"}, 4, 0, 0},
      {{u"/lp9"}, 4, 0, 0},
      {{u"/lp3", u"/lp5"}, 3, 0, 0},
      {{u"/lp0", u"/lp5"}, 5, 0, 0},
      {{u"/rd2", u"/rd1"}, 0, 2, 0},
      {{u"/rd7"}, 0, 0, 0},
      {{u"/vl3", u"/vl1"}, 0, 0, 3},
      {{u"/vlx"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> args = c.args;
    args.push_back(u"x.pa3");
    ASSERT_EQ(parse(args), 0);
    EXPECT_EQ(line.repetition_limit(), c.repetition);
    EXPECT_EQ(line.distribution(), c.distribution);
    EXPECT_EQ(line.verification_level(), c.level);
  }
}

TEST_F(Options, Flags) {
  ASSERT_EQ(parse({u"/fu", u"/fo", u"/ri", u"/in", u"/p2", u"/h", u"/rd3", u"x"}), 0);
  EXPECT_EQ(line.options & 0xFF, kCmdFileList | kCmdFileListUtf8 | kCmdFilesOnly | kCmdNoIndex |
                                     kCmdPar2 | kCmdListHashes);
  EXPECT_NE(line.options & kCmdIndexNames, 0u);
  EXPECT_EQ(line.layout(), 7);
  EXPECT_EQ(line.create_flags(), 3);
  ASSERT_EQ(parse({u"/f", u"x"}), 0);
  EXPECT_EQ(line.options, kCmdFileList);
  settings.console_code_page = 437;
  ASSERT_EQ(parse({u"/b", u"/br", u"/uo", u"x"}), 0);
  EXPECT_EQ(settings.option_bits, kOptionBackup | kOptionRecycle);
  EXPECT_EQ(settings.console_code_page, platform::kCodePageUtf8);
}

TEST_F(Options, Errors) {
  struct Case {
    std::vector<std::u16string> args;
    std::string printed;
  };
  const Case cases[] = {
      {{u"/x", u"a"}, "invalid option, /x\n"},
      {{u"/hx", u"a"}, "invalid option, /hx\n"},
      {{u"-BR", u"a"}, "invalid option, -BR\n"},
      {{u"/", u"a"}, "invalid option, /\n"},
      {{u"/ss4"}, "PAR file is not specified\n"},
      {{}, "PAR file is not specified\n"},
      {{u"/c" + std::u16string(128, u'c'), u"a"}, "comment is too long\n"},
      {{u"/dno-such-folder-anywhere", u"a"}, "base-directory is invalid\n"},
      {{u"/vdno-such-folder-anywhere", u"a"}, "save-directory is invalid\n"},
      {{u"/d\"", u"a"}, "base-directory is invalid\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.args), 1) << c.printed;
    EXPECT_EQ(printed, c.printed);
  }
}

TEST_F(Options, CommentAndFolders) {
  const std::u16string comment(127, u'\u65E5');
  ASSERT_EQ(parse({u"/c" + comment, u"a"}), 0);
  EXPECT_EQ(line.comment, comment);

  TempDir dir;
  ASSERT_EQ(parse({u"/d" + dir.u16(), u"/vd" + dir.u16(), u"a"}), 0);
  EXPECT_EQ(settings.base_dir.back(), platform::kSeparator);
  EXPECT_EQ(settings.cache_dir, settings.base_dir);
  EXPECT_TRUE(settings.base_dir.ends_with(dir.path().filename().u16string() + platform::kSeparator));
  if constexpr (platform::kWindows) {
    EXPECT_TRUE(settings.base_dir.starts_with(u"\\\\?\\"));
  }

  // A file is no folder.
  platform::File file;
  ASSERT_TRUE(file.open(dir / u"f", platform::OpenMode::create_always));
  EXPECT_EQ(parse({u"/d" + (dir / u"f"), u"a"}), 1);
  EXPECT_EQ(printed, "base-directory is invalid\n");
}

}  // namespace
