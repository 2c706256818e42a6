// The create command run as a program: every file it writes has the size
// the trial command printed for the same options, the input files are left
// as they were, and every recovery block holds the data that the
// parity-check equations demand, recomputed here without the encoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "create_support.h"
#include "e2e/run_trelka.h"
#include "set_check.h"

namespace {

using create_test::read_file;
using create_test::write_file;

// Name -> size of the files a trial run lists.
std::map<std::string, uint64_t> trial_listing(const std::string& output) {
  static const std::regex line(R"re(^ *(\d+) +\d+ +\d+ : "(.*)"$)re");
  std::map<std::string, uint64_t> files;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch match;
    const std::string text = output.substr(start, end - start);
    if (std::regex_match(text, match, line)) files[match[2]] = std::stoull(match[1]);
  }
  return files;
}

struct Options {
  std::vector<std::u16string> args;
  std::u16string recovery = u"x.pa3";
};

class CreateSet : public ::testing::TestWithParam<Options> {
 protected:
  void SetUp() override {
    add("a.bin", create_test::random_bytes(300000, 1));
    add("b.bin", create_test::random_bytes(12345, 2));
    add("sub/c.bin", create_test::random_bytes(70000, 3));
    add("sub/d.txt", "hello");
    add("empty.txt", "");
    std::filesystem::create_directories(dir_.path() / "hollow");
  }
  void add(const std::string& name, const std::string& content) {
    std::filesystem::create_directories((dir_.path() / name).parent_path());
    write_file(dir_.path() / name, content);
    inputs_[name] = content;
  }
  RunResult run(char16_t command, const Options& options) const {
    std::vector<std::u16string> args{std::u16string(1, command)};
    args.insert(args.end(), options.args.begin(), options.args.end());
    args.push_back(options.recovery);
    for (const char16_t* input : {u"a.bin", u"b.bin", u"sub", u"empty.txt", u"hollow"})
      args.push_back(input);
    return run_trelka(dir_.path(), args);
  }
  // Files in the folder that are not input files: the set.
  std::map<std::string, uint64_t> written() const {
    std::map<std::string, uint64_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      const std::string name = entry.path().lexically_relative(dir_.path()).generic_string();
      if (entry.is_regular_file() && inputs_.count(name) == 0) files[name] = entry.file_size();
    }
    return files;
  }
  void expect_inputs_unchanged() const {
    for (const auto& [name, content] : inputs_)
      EXPECT_EQ(read_file(dir_.path() / name), content) << name;
  }
  std::vector<std::string> content_names() const {
    std::vector<std::string> names;
    for (const auto& [name, content] : inputs_) names.push_back(name);
    return names;
  }

  TempDir dir_;
  std::map<std::string, std::string> inputs_;
};

TEST_P(CreateSet, WritesWhatTrialPredictsWithRecoveryBlocksThatSolveTheChecks) {
  const RunResult trial = run(u't', GetParam());
  ASSERT_EQ(trial.exit_code, 0) << trial.output;
  const std::map<std::string, uint64_t> predicted = trial_listing(trial.output);
  ASSERT_FALSE(predicted.empty()) << trial.output;

  const RunResult create = run(u'c', GetParam());
  ASSERT_EQ(create.exit_code, 0) << create.output;
  EXPECT_NE(create.output.find("\nCreated successfully\n"), std::string::npos);
  EXPECT_EQ(written(), predicted) << create.output;
  expect_inputs_unchanged();

  // Every file is a run of packets without gaps that ends with the closing
  // packets: the comment (UTF-8) when there is one, then the creator.
  std::string comment;
  for (const std::u16string& arg : GetParam().args)
    if (arg.rfind(u"/c", 0) == 0) comment = utf8(arg.substr(2));
  for (const auto& [name, size] : predicted) {
    const std::vector<create_test::Packet> packets = create_test::packets_of(dir_.path() / name);
    size_t end = 0;
    for (const create_test::Packet& packet : packets) {
      EXPECT_EQ(packet.offset, end) << name;
      end = packet.offset + packet.size;
    }
    EXPECT_EQ(end, size) << name;
    ASSERT_GE(packets.size(), 2u) << name;
    EXPECT_EQ(packets.back().type, 4) << name;
    EXPECT_EQ(packets.back().body, "trelka v1.2.1");
    if (!comment.empty()) {
      EXPECT_EQ(packets[packets.size() - 2].type, 5) << name;
      EXPECT_EQ(packets[packets.size() - 2].body, comment) << name;
    }
  }

  const create_test::Plan plan = create_test::plan_of(create.output);
  std::vector<std::filesystem::path> files;
  for (const auto& [name, size] : predicted) files.push_back(dir_.path() / name);
  std::vector<uint32_t> set_ids;
  const auto bodies = create_test::recovery_bodies(files, set_ids);
  ASSERT_FALSE(set_ids.empty());
  EXPECT_EQ(std::set<uint32_t>(set_ids.begin(), set_ids.end()).size(), 1u) << "one Recovery Set ID";
  ASSERT_EQ(bodies.size(), size_t(plan.recovery_count));
  if (plan.recovery_count == 0) return;
  const std::vector<std::string> expected =
      create_test::expected_bodies(dir_.path(), content_names(), plan);
  for (int32_t j = 0; j < plan.recovery_count; ++j) {
    const auto found = bodies.find(uint16_t(j));
    ASSERT_NE(found, bodies.end()) << j;
    EXPECT_TRUE(found->second == expected[j]) << "recovery block " << j << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, CreateSet,
                         ::testing::Values(Options{{}},  // index file only
                                           Options{{u"/rn10", u"/rf3"}},
                                           Options{{u"/rr20", u"/rd1"}},
                                           Options{{u"/rn30", u"/rd2", u"/lp1"}},
                                           Options{{u"/rn30", u"/rd3", u"/ri"}},
                                           Options{{u"/rn7", u"/in", u"/cA comment \u00e9\u65e5"}},
                                           Options{{u"/rn5", u"/p2", u"/ss4096"}, u"x.par2"},
                                           Options{{u"/rn40", u"/lr6", u"/lp2", u"/ss1000"}},
                                           Options{{u"/sn2", u"/rn1"}},         // k = 2, r = 1
                                           Options{{u"/ss95588", u"/rn60"}}));  // k + r = 64

// Two source blocks of 8 bytes and one recovery block: its words are
// s1 + 256 s0 modulo 65537. Word 0 gives 65536, stored as the replace value;
// word 2 gives 0xFFFF, an ordinary word, which moves the value to 0xFFFE.
TEST(CreateExample, ReplaceValueStandsFor65536) {
  TempDir dir;
  const std::string source(
      "\x01\x00\x00\x00\x00\x00\x01\x00"
      "\x00\xFF\x01\x00\xFF\xFF\x00\x00",
      16);
  write_file(dir.path() / "two.bin", source);
  const RunResult create = run_trelka(dir.path(), {u"c", u"/ss8", u"/rn1", u"x.pa3", u"two.bin"});
  ASSERT_EQ(create.exit_code, 0) << create.output;
  std::vector<uint32_t> set_ids;
  const auto bodies = create_test::recovery_bodies({dir.path() / "x.vol0+1.pa3"}, set_ids);
  ASSERT_EQ(bodies.count(0), 1u);
  EXPECT_EQ(bodies.at(0), std::string("\x00\x00"
                                      "\xFE\xFF"
                                      "\xFE\xFF\x01\x00\xFF\xFF\x00\x01",
                                      12));
  const create_test::Plan plan = create_test::plan_of(create.output);
  EXPECT_EQ(bodies.at(0), create_test::expected_bodies(dir.path(), {"two.bin"}, plan)[0]);
}

// One file a.txt holding "abc" in slices of 4 bytes: its Recovery Set ID is
// 0x19783625 and the Main packet closes the common packets.
TEST(CreateExample, MainPacketOfTheWorkedExample) {
  TempDir dir;
  write_file(dir.path() / "a.txt", "abc");
  const RunResult create = run_trelka(dir.path(), {u"c", u"/ss4", u"x.pa3", u"a.txt"});
  ASSERT_EQ(create.exit_code, 0) << create.output;
  const std::vector<create_test::Packet> packets = create_test::packets_of(dir.path() / "x.pa3");
  ASSERT_EQ(packets.size(), 4u);  // description, slice checksums, Main, creator
  EXPECT_EQ(packets[0].type, 1);
  EXPECT_EQ(packets[1].type, 2);
  const std::string index = read_file(dir.path() / "x.pa3");
  const std::string main(
      "\x50\x41\x52\x33\x00\x40\x04\x20\x9A\x13\x00\xC7\x01\x10\xCE\xA8"
      "\x7C\x17\xC0\xB6\x01\xF1\xC2\x25\x36\x78\x19\x00\x04\x01\x00\x00",
      32);
  EXPECT_TRUE(index.substr(packets[2].offset, packets[2].size) == main);
  EXPECT_EQ(packets[0].set_id, 0x19783625u);
}

// /ls: the files larger than the split size are also copied into pieces.
TEST(CreateSplit, PiecesFollowTheSet) {
  TempDir dir;
  const std::string a = create_test::random_bytes(10000, 5), b = create_test::random_bytes(900, 6);
  write_file(dir.path() / "a.bin", a);
  write_file(dir.path() / "b.bin", b);
  const RunResult create =
      run_trelka(dir.path(), {u"c", u"/ss1000", u"/rn2", u"/ls3000", u"x.pa3", u"a.bin", u"b.bin"});
  ASSERT_EQ(create.exit_code, 0) << create.output;
  EXPECT_NE(create.output.find("Split size\t\t: 3000\n"), std::string::npos) << create.output;
  EXPECT_NE(create.output.find("split file\r"), std::string::npos) << create.output;
  std::string joined;
  for (const char* piece : {"a.bin.001", "a.bin.002", "a.bin.003", "a.bin.004"})
    joined += read_file(dir.path() / piece);
  EXPECT_EQ(joined, a);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "a.bin.004"), 1000u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.bin.005"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.bin.001"));
  EXPECT_EQ(read_file(dir.path() / "a.bin"), a);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "x.vol0+2.pa3"));
}

// A split into more than 999 pieces is refused with the plan, before any
// file is hashed or written.
TEST(CreateSplit, TooManyPiecesAreRefusedBeforeAnyWork) {
  TempDir dir;
  write_file(dir.path() / "big", create_test::random_bytes(2 << 20, 7));
  const RunResult create =
      run_trelka(dir.path(), {u"c", u"/rn1", u"/ss1024", u"/ls1024", u"s.pa3", u"big"});
  EXPECT_EQ(create.exit_code, 1) << create.output;
  EXPECT_TRUE(create.output.ends_with("Split size\t\t: 1024\ntoo many split file, 0\n"))
      << create.output;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "only the input file";
}

}  // namespace
