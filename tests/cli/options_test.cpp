/*
 * Tests parse_options, which reads the arguments after the command into the CommandLine, the
 * run_context and the create_plan. Cases cover which prefix ends the options and how numbers are
 * rounded, capped and clamped. They also cover which of two options for one setting wins, and how
 * Windows and Linux differ on malformed or long numbers. Command words, Linux paths and "--",
 * flags, printed errors, comments and folders follow. The fixture resets the run and plan before
 * each case and captures what is printed.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/run_context.h"
#include "common/test_support.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace {

class Options : public testing::Test {
 protected:
  // A run on two processors and an empty plan, as the entry point starts.
  void SetUp() override {
    run = run_context();
    run.machine.cpu_count = 2;
    plan = create_plan();
    // The plan refers to the fixture's run, as the entry point sets it up.
    plan.run = &run;
    set_console_code_page(platform::kCodePageUtf8);
  }
  // Parses the command c followed by args; the printed text goes to printed.
  run_status parse(std::vector<std::u16string> args) {
    // The command takes index 0, so recovery_arg counts from it. Only line is reset here: run and
    // plan keep values until SetUp runs again.
    args.insert(args.begin(), u"c");
    line = CommandLine();
    const run_status result = parse_options(args, line, run, plan);
    printed = console.take();
    return result;
  }
  CommandLine line;
  run_context run;
  create_plan plan;
  std::string printed;
  ConsoleCapture console;
};

TEST_F(Options, OtherPrefixEndsTheOptions) {
  // The first option fixes the prefix: "-sn5" is then the recovery file at index 2, so the source
  // count stays 0.
  ASSERT_EQ(parse({u"/ss1000", u"-sn5", u"a.pa3"}), run_status::ok);
  EXPECT_EQ(line.recovery_arg, 2u);
  EXPECT_EQ(plan.slice_size, 1000u);
  EXPECT_EQ(plan.source_count, 0);
  ASSERT_EQ(parse({u"-ss8", u"/rn5", u"x"}), run_status::ok);
  EXPECT_EQ(line.recovery_arg, 2u);
  EXPECT_EQ(plan.recovery_count, 0);
  SetUp();
  // An argument after the recovery file is not read as an option, so slice_size keeps its reset
  // value.
  ASSERT_EQ(parse({u"a.pa3", u"/ss4"}), run_status::ok);   // no options at all
  EXPECT_EQ(line.recovery_arg, 1u);
  EXPECT_EQ(plan.slice_size, 0u);
}

TEST_F(Options, NumericValues) {
  struct Case {
    std::vector<std::u16string> args;
    std::function<int64_t()> field;
    int64_t expected;
  };
  // Each lambda reads one field as int64_t, so one Case type covers fields of different types.
  auto slice = [this] { return int64_t{plan.slice_size}; };
  auto sources = [this] { return int64_t{plan.source_count}; };
  auto rate = [this] { return int64_t{plan.source_rate}; };
  auto multiple = [this] { return int64_t{plan.slice_multiple}; };
  auto recovery = [this] { return int64_t{plan.recovery_count}; };
  auto files = [this] { return int64_t{plan.recovery_file_count}; };
  auto limit = [this] { return int64_t{plan.file_block_limit}; };
  auto partial = [this] { return int64_t{run.partial_limit}; };
  auto split = [this] { return int64_t{plan.split_size}; };
  auto skip = [this] { return int64_t{run.cache_skip}; };
  auto cpus = [this] { return int64_t{run.machine.cpu_count}; };
  auto memory = [this] { return int64_t{run.machine.memory_eighths}; };
  // Slice sizes round up to a multiple of 4 (1 gives 4) and stop at 0xFFFFFFFC. /ss clears the
  // source count in either order, and /sr with /sn keeps the rate at 0 in both orders. /rr is
  // stored negative, /rn and /rr go by the later one, /ld counts sixteens (3 gives 48) and /lr0
  // gives -1.
  const Case cases[] = {
      {{u"/ss1"}, slice, 4},
      {{u"/ss"}, slice, 0},
      {{u"/ss4294967295"}, slice, 0xFFFFFFFC},   // rounding up never wraps to 0
      {{u"/ss99999999999"}, slice, 0xFFFFFFFC},  // clamped
      {{u"/sn70000"}, sources, 65536},
      {{u"/sn1234567"}, sources, 65536},  // capped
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
      {{u"/lr5", u"/ld2"}, limit, 32},
      {{u"/ld2", u"/lr5"}, limit, 5},
      // /lr and /ld are one setting: the later one wins for verify too.
      {{u"/ld3"}, partial, 48},
      {{u"/lr5", u"/ld2"}, partial, 32},
      {{u"/ld2", u"/lr5"}, partial, 0},
      {{u"/ld2", u"/lr48"}, partial, 48},
      {{u"/ld"}, partial, 0},
      {{u"/ls5000"}, split, 5000},
      {{u"/vs8"}, skip, 0},
      {{u"/vs16"}, skip, 0},
      {{u"/vs15"}, skip, 15},
      {{u"/lc9"}, cpus, 1},
      {{u"/lc1"}, cpus, 1},
      {{u"/lc3"}, cpus, 2},  // not below the processor count
      {{u"/lc8"}, cpus, 1},
      {{u"/m3"}, memory, 3},
      {{u"/m3", u"/m"}, memory, 3},
  };
  for (const Case& c : cases) {
    // Resets run and plan so each case starts from a new parse; x.pa3 is the recovery file.
    SetUp();
    std::vector<std::u16string> args = c.args;
    args.push_back(u"x.pa3");
    std::string shown;
    // Turns the UTF-16 arguments into a label for failure messages; these are plain ASCII.
    for (const auto& a : c.args) shown += std::string(a.begin(), a.end()) + " ";
    ASSERT_EQ(parse(args), run_status::ok) << shown;
    EXPECT_EQ(c.field(), c.expected) << shown;
  }
}

TEST_F(Options, OneDigitFieldsKeepTheirFirstNonZeroValue) {
  struct Case {
    std::vector<std::u16string> args;
    int repetition;
    slice_distribution distribution;
    int level;
  };
  constexpr slice_distribution uniform = slice_distribution::uniform;
  // /lp with no digit gives 4. /lp0 does not count as a first value, so a later /lp5 gives 5. /rd
  // and /vl keep the first non-zero digit in the same way.
  const Case cases[] = {
      {{u"/lp"}, 4, uniform, 0},
      {{u"/lp3", u"/lp5"}, 3, uniform, 0},
      {{u"/lp0", u"/lp5"}, 5, uniform, 0},
      {{u"/rd2", u"/rd1"}, 0, slice_distribution::power_of_two, 0},
      {{u"/rd0", u"/rd3"}, 0, slice_distribution::decimal, 0},
      {{u"/vl3", u"/vl1"}, 0, uniform, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<std::u16string> args = c.args;
    args.push_back(u"x.pa3");
    ASSERT_EQ(parse(args), run_status::ok);
    EXPECT_EQ(plan.options.repetition_limit, c.repetition);
    EXPECT_EQ(plan.options.distribution, c.distribution);
    EXPECT_EQ(line.verification_level, c.level);
  }
}

// Windows reads the digits at a value's start and ignores the rest; Linux
// takes digits only and refuses the option otherwise, so that a typing
// error never runs a command with a value nobody asked for.
TEST_F(Options, MalformedNumbers) {
  struct Case {
    std::u16string arg;
    std::function<int64_t()> field;
    int64_t windows;
  };
  auto recovery = [this] { return int64_t{plan.recovery_count}; };
  auto memory = [this] { return int64_t{run.machine.memory_eighths}; };
  auto slice = [this] { return int64_t{plan.slice_size}; };
  auto limit = [this] { return int64_t{plan.file_block_limit}; };
  auto level = [this] { return int64_t{line.verification_level}; };
  auto repetition = [this] { return int64_t{plan.options.repetition_limit}; };
  auto distribution = [this] { return static_cast<int64_t>(plan.options.distribution); };
  // Windows values come from the leading digits: -rr1O gives -1, -m512 reads 5, /ld10 reads 1 and
  // so gives 16, /ss1000k gives 1000. A value without leading digits gives 0.
  const Case cases[] = {
      {u"-rrabc", recovery, 0},      {u"-rr1O", recovery, -1},     {u"-rr-5", recovery, 0},
      {u"-rr+5", recovery, 0},       {u"-rr 5", recovery, 0},      {u"-m512", memory, 5},
      {u"/m9", memory, 0},           {u"/mx", memory, 0},          {u"-vl9", level, 0},
      {u"/vlx", level, 0},           {u"/vl12", level, 1},         {u"-ldx", limit, 0},
      {u"/ld10", limit, 16},         {u"/ss1000k", slice, 1000},   {u"/lp9", repetition, 4},
      {u"/lp12", repetition, 1},     {u"/rd7", distribution, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string shown(c.arg.begin(), c.arg.end());
    const run_status result = parse({c.arg, u"x.pa3"});
    if constexpr (platform::kWindows) {
      ASSERT_EQ(result, run_status::ok) << shown;
      EXPECT_EQ(c.field(), c.windows) << shown;
    } else {
      EXPECT_EQ(result, run_status::error) << shown;
      // Linux refuses each of them and prints the argument as typed.
      EXPECT_EQ(printed, "invalid option, " + shown + "\n");
    }
  }
}

// A number longer than an option reads: Windows reads its first digits,
// Linux takes it as the largest number of that many digits, which the
// option's cap lowers.
TEST_F(Options, LongNumbersAreCappedOnLinux) {
  ASSERT_EQ(parse({u"/vs123", u"x"}), run_status::ok);
  // On Windows /vs123 reads 12; on Linux the value becomes 0.
  EXPECT_EQ(run.cache_skip, platform::kWindows ? 12 : 0);
  ASSERT_EQ(parse({u"/rn99999999", u"x"}), run_status::ok);
  EXPECT_EQ(plan.recovery_count, 32767);
  // Options with no digits are all accepted together, and /lp alone still gives 4.
  ASSERT_EQ(parse({u"/lp", u"/vl", u"/rd", u"/ld", u"/m", u"/ss", u"x"}), run_status::ok)
      << printed;
  EXPECT_EQ(plan.options.repetition_limit, 4);
}

TEST_F(Options, CommandLetterOrWord) {
  struct Case {
    std::u16string_view word;
    char16_t windows, linux;
  };
  // Linux takes only the exact lowercase letter or word. On Windows "check", "cx" and "lists" map
  // to c, c and l, while "status", "x" and uppercase names give 0.
  const Case cases[] = {
      {u"c", u'c', u'c'},      {u"create", u'c', u'c'}, {u"t", u't', u't'},
      {u"trial", u't', u't'},  {u"verify", u'v', u'v'}, {u"r", u'r', u'r'},
      {u"repair", u'r', u'r'}, {u"l", u'l', u'l'},      {u"list", u'l', u'l'},
      {u"check", u'c', 0},     {u"cx", u'c', 0},        {u"lists", u'l', 0},
      {u"C", 0, 0},            {u"Create", 0, 0},       {u"status", 0, 0},
      {u"", 0, 0},             {u"-h", 0, 0},           {u"x", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(command_of(c.word), platform::kWindows ? c.windows : c.linux)
        << std::string(c.word.begin(), c.word.end());
}

// Linux: an argument with a second '/' is a path, and "--" ends the options.
TEST_F(Options, PathsAndTheEndOfTheOptions) {
  // Only the Linux rules for '/' and "--" are tested here.
  if constexpr (platform::kWindows) GTEST_SKIP() << "Linux command line";
  TempDir dir;
  struct Case {
    std::vector<std::u16string> args;
    size_t recovery_arg;
  };
  // "/srv/x.pa3" and "/sub/" have a second '/', so they are paths, not options. "/d" followed by a
  // full path reads as a path too, while "-d" makes it the base directory. An argument after "--",
  // even "-x.pa3", is the recovery file.
  const Case cases[] = {
      {{u"/srv/x.pa3", u"/rr10"}, 1},
      {{u"/rr10", u"/srv/x.pa3"}, 2},
      {{u"/rr10", u"/sub/", u"x"}, 2},
      {{u"-rr10", u"--", u"-x.pa3"}, 3},
      {{u"--", u"/rr10"}, 2},
      {{u"/rr10", u"--", u"x"}, 3},
      {{u"-d" + dir.u16(), u"x"}, 2},
      {{u"/d" + dir.u16(), u"x"}, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_EQ(parse(c.args), run_status::ok) << printed;
    EXPECT_EQ(line.recovery_arg, c.recovery_arg) << printed;
  }
  // Nothing after "--" leaves the command without a recovery file.
  EXPECT_EQ(parse({u"/rr10", u"--"}), run_status::error);
  EXPECT_EQ(printed, "PAR file is not specified\n");
}

TEST_F(Options, Flags) {
  ASSERT_EQ(parse({u"/fu", u"/fo", u"/ri", u"/in", u"/p2", u"/h", u"x"}), run_status::ok);
  const create_options& options = plan.options;
  EXPECT_TRUE(line.file_list && line.file_list_utf8 && line.files_only && line.list_hashes);
  EXPECT_TRUE(options.no_index && options.par2 && options.index_names);
  EXPECT_FALSE(options.replace_set);
  SetUp();
  ASSERT_EQ(parse({u"/f", u"x"}), run_status::ok);
  EXPECT_TRUE(line.file_list);
  // Plain /f sets only file_list.
  EXPECT_FALSE(line.file_list_utf8 || line.files_only || line.list_hashes);
  EXPECT_FALSE(options.no_index || options.par2 || options.index_names);
  // /uo switches the console from code page 437 to UTF-8.
  set_console_code_page(437);
  ASSERT_EQ(parse({u"/uo", u"x"}), run_status::ok);
  EXPECT_EQ(console_code_page(), platform::kCodePageUtf8);
  // The recycle bin wins over plain backups, in either order.
  const std::pair<std::vector<std::u16string>, KeepOld> keeps[] = {
      {{u"x"}, KeepOld::none},
      {{u"/b", u"x"}, KeepOld::backup},
      {{u"/br", u"x"}, KeepOld::recycle},
      {{u"/b", u"/br", u"x"}, KeepOld::recycle},
      {{u"/br", u"/b", u"x"}, KeepOld::recycle},
  };
  for (const auto& [args, keep] : keeps) {
    SetUp();
    ASSERT_EQ(parse(args), run_status::ok);
    EXPECT_EQ(run.keep_old, keep) << args.size();
  }
  // Replacing an existing set is asked for on Linux only.
  EXPECT_EQ(parse({u"-o", u"x"}), platform::kWindows ? run_status::error : run_status::ok);
  EXPECT_EQ(plan.options.replace_set, !platform::kWindows);
  EXPECT_FALSE(plan.options.no_index || plan.options.par2 || plan.options.index_names);
}

TEST_F(Options, Errors) {
  struct Case {
    std::vector<std::u16string> args;
    std::string printed;
  };
  // 128 comment characters are refused, one more than the 127 CommentAndFolders accepts. Missing
  // folders and a quote in a folder name fail too.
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
    // The cases share one run and plan, since SetUp is not called between them.
    EXPECT_EQ(parse(c.args), run_status::error) << c.printed;
    EXPECT_EQ(printed, c.printed);
  }
}

TEST_F(Options, CommentAndFolders) {
  const std::u16string comment(127, u'\u65E5');
  ASSERT_EQ(parse({u"/c" + comment, u"a"}), run_status::ok);
  EXPECT_EQ(line.comment, comment);

  // A folder that is a path takes the '-' prefix (with '/' it would read as
  // a path on Linux).
  TempDir dir;
  ASSERT_EQ(parse({u"-d" + dir.u16(), u"-vd" + dir.u16(), u"a"}), run_status::ok);
  EXPECT_EQ(run.base_dir.back(), platform::kSeparator);
  // Giving the same folder to -d and -vd makes cache_dir equal base_dir, both ending in a
  // separator.
  EXPECT_EQ(run.cache_dir, run.base_dir);
  EXPECT_TRUE(run.base_dir.ends_with(dir.path().filename().u16string() + platform::kSeparator));
  if constexpr (platform::kWindows) {
    EXPECT_TRUE(run.base_dir.starts_with(u"\\\\?\\"));
  }

  // A file is no folder.
  platform::File file;
  ASSERT_TRUE(file.open(dir / u"f", platform::OpenMode::create_always));
  // A path to an existing file is refused as a base directory.
  EXPECT_EQ(parse({u"-d" + (dir / u"f"), u"a"}), run_status::error);
  EXPECT_EQ(printed, "base-directory is invalid\n");
}

}  // namespace
