// The trial command end to end: the program run on a small tree, its plan
// and listing compared byte for byte with sizes worked out by hand from the
// packet layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"

namespace {

class Trial : public ::testing::Test {
 protected:
  void SetUp() override {
    // a.txt: 3 bytes; sub/b.bin: 5000 bytes; empty/: an empty folder.
    text_file("a.txt", "abc");
    text_file("sub/b.bin", std::string(5000, 'q'));
    std::filesystem::create_directories(dir.path() / "empty");
  }

  void text_file(std::string_view relative, std::string_view content) const {
    const std::filesystem::path path = dir.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  RunResult run(const std::vector<std::u16string>& args) const { return run_trelka(dir.path(), args); }

  // What follows the run settings (their memory line differs by machine).
  static std::string after_settings(const std::string& output) {
    const size_t memory = output.find("Memory usage");
    const size_t end = output.find("\n\n", memory);
    return memory == std::string::npos || end == std::string::npos ? output : output.substr(end + 2);
  }

  TempDir dir;
};

// The plan of the tree: 5003 bytes in slices of 712.
constexpr const char* kPlan =
    "Input File count\t: 3\n"
    "Input File total size\t: 5003\n"
    "Input File Slice size\t: 712\n"
    "Input File Slice count\t: 9\n"
    "Source Block count\t: 8\n"
    "Recovery Block count\t: 3\n"
    "Redundancy rate\t\t: 37.5%\n"
    "Recovery File count\t: 1\n"
    "Slice distribution\t: 0, uniform\n"
    "Packet Repetition limit\t: 0\n"
    "Replace range\t\t: 356\n";

// Common packets: Main 33; a.txt description 55 and checksums 41; empty/
// description 36; sub/b.bin description 60 and checksums 125: 350 bytes in
// 6 packets. Creator 41. A recovery block packet is 745 bytes.
TEST_F(Trial, IndexAndRecoveryFile) {
  const RunResult r = run({u"t", u"/rn3", u"x.pa3", u"*"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(after_settings(r.output), std::string(kPlan) +
                                          "\n"
                                          "PAR File count\t: 2\n"
                                          "         size  packet  slice :  file name\n"
                                          "          391       7      0 : \"x.pa3\"\n"
                                          "         2626      10      3 : \"x.vol0+3.pa3\"\n"
                                          "\n"
                                          "PAR File total size\t: 3017\n"
                                          "Efficiency rate\t\t: 62.1%\n"
                                          "\n"
                                          "Trial end\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.pa3")) << "trial writes nothing";
}

// PAR2 packets: a.txt 128 + 100, empty/ 128, sub/b.bin 132 + 100, main and
// creator 204: 792 bytes, a container of 821. Comment "héllo": 34.
TEST_F(Trial, ArgumentsNameEachInputByItsOwnName) {
  // Doubled and trailing separators do not change the names, so neither
  // the plan nor the sizes change.
  const RunResult r = run({u"t", u"/rn3", u"x.pa3", u"sub//b.bin", u"a.txt", u"empty/"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(after_settings(r.output).find(std::string(kPlan) +
                                          "\n"
                                          "PAR File count\t: 2\n"
                                          "         size  packet  slice :  file name\n"
                                          "          391       7      0 : \"x.pa3\"\n"),
            std::string::npos)
      << r.output;
}

TEST_F(Trial, NoIndexWithPar2AndComment) {
  const RunResult r = run({u"t", u"/rn3", u"/in", u"/p2", u"/chéllo", u"x.pa3", u"*"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(after_settings(r.output), std::string(kPlan) +
                                          "\n"
                                          "PAR File count\t: 1\n"
                                          "         size  packet  slice :  file name\n"
                                          "         3481      12      3 : \"x.vol0+3.pa3\"\n"
                                          "\n"
                                          "PAR File total size\t: 3481\n"
                                          "Efficiency rate\t\t: 53.8%\n"
                                          "\n"
                                          "Trial end\n");
}

TEST_F(Trial, Par2WithIndex) {
  // The index gets the container too: 350 + 821 + 41.
  const RunResult r = run({u"t", u"/rn3", u"/p2", u"x.pa3", u"*"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("         1212       8      0 : \"x.pa3\"\n"
                          "         3447      11      3 : \"x.vol0+3.pa3\"\n"),
            std::string::npos)
      << r.output;
}

TEST_F(Trial, WithoutRecoveryBlocksOnlyTheIndex) {
  const RunResult r = run({u"t", u"x.pa3", u"a.txt", u"sub", u"empty"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string out = after_settings(r.output);
  EXPECT_NE(out.find("Recovery File count\t: 0\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("PAR File count\t: 1\n"
                            "         size  packet  slice :  file name\n"
                            "          391       7      0 : \"x.pa3\"\n"
                            "\n"
                            "PAR File total size\t: 391\n"
                            "Efficiency rate\t\t: 0.0%\n"
                            "\n"
                            "Trial end\n"))
      << out;
}

TEST_F(Trial, RepetitionAndNamesByIndex) {
  // 3 x 745 x 4 blocks per file... four files of 4, 4, 3 and 3 blocks: the
  // common packets twice in the files of 4 blocks, once in those of 3, and
  // once only with /lp1.
  const RunResult r = run({u"t", u"/rn14", u"/rf4", u"/ri", u"x.pa3", u"*"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("         3721      17      4 : \"x.vol_1.pa3\"\n"
                          "         3721      17      4 : \"x.vol_2.pa3\"\n"
                          "         2626      10      3 : \"x.vol_3.pa3\"\n"
                          "         2626      10      3 : \"x.vol_4.pa3\"\n"),
            std::string::npos)
      << r.output;
  const RunResult limited = run({u"t", u"/rn14", u"/rf4", u"/lp1", u"x.pa3", u"*"});
  EXPECT_NE(limited.output.find("         3371      11      4 : \"x.vol00+4.pa3\"\n"),
            std::string::npos)
      << limited.output;
}

// A terabyte in four sparse files: the efficiency's products pass 64 bits.
TEST_F(Trial, TerabyteSet) {
  if constexpr (platform::kWindows) GTEST_SKIP() << "wine refuses sparse files of this size";
  TempDir big;
  for (const char* name : {"f1", "f2", "f3", "f4"}) {
    std::ofstream(big.path() / name).flush();
    std::filesystem::resize_file(big.path() / name, uint64_t{1} << 38);
  }
  const RunResult r = run_trelka(big.path(), {u"t", u"/sn32768", u"/rn32767", u"x.pa3", u"*"});
  EXPECT_EQ(r.exit_code, 0);
  // Common packets 393603 bytes, eight times in the recovery file; recovery
  // block packets of 33554979 bytes.
  EXPECT_TRUE(after_settings(r.output).ends_with(
      "       393644      10      0 : \"x.pa3\"\n"
      "1099499145758   32840  32767 : \"x.vol0+32767.pa3\"\n"
      "\n"
      "PAR File total size\t: 1099499539402\n"
      "Efficiency rate\t\t: 99.9%\n"
      "\n"
      "Trial end\n"))
      << r.output;
}

TEST_F(Trial, FileListInput) {
  text_file("list.txt", "a.txt\r\nsub/b.bin\r\n\r\nempty\r\na.txt\r\n");
  const RunResult r = run({u"t", u"/rn3", u"/fu", u"x.pa3", u"list.txt"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(after_settings(r.output).substr(0, std::string(kPlan).size()), kPlan);
}

TEST_F(Trial, DefaultInputIsTheFileTheSetIsNamedAfter) {
  const RunResult r = run({u"t", u"a.txt.pa3"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("Input File count\t: 1\nInput File total size\t: 3\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\"a.txt.pa3\"\n"), std::string::npos) << r.output;
}

TEST_F(Trial, InputErrors) {
  struct Case {
    std::vector<std::u16string> args;
    std::string message;
  };
  const Case cases[] = {
      {{u"t", u"x.pa3", u"missing.txt"}, "input file is not found, missing.txt\n"},
      {{u"t", u"x.pa3", u"*.none"}, "input file is not found\n"},
      {{u"t", u"/fo", u"x.pa3", u"sub"}, "input file is not found, sub\n"},
      {{u"t", u"x.pa3", u"a.txt", u"../elsewhere"}, "out of base-directory, ../elsewhere\n"},
      {{u"t", u"x.pa3", u"a.txt", u".."}, "out of base-directory, ..\n"},
      {{u"t", u"x.pa3", u"a.txt", u"/"}, "out of base-directory, /\n"},
      {{u"t", u"/rn1", u"x.pa3", u"a.txt"}, "there is only one block\n"},
      {{u"t", u"missing.txt.pa3"}, "input file is not found, missing.txt\n"},
      {{u"t", u"/f", u"x.pa3", u"no-list.txt"}, "cannot open file-list, no-list.txt\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << utf8(c.args.back());
    EXPECT_TRUE(r.output.ends_with(c.message)) << r.output;
  }
}

// Windows refuses an input named like the set; Linux, whose shell's "*"
// names the set's files when it is made again, skips it with a note.
TEST_F(Trial, InputNamedLikeTheSet) {
  text_file("x.pa3", "old");
  const RunResult r = run({u"t", u"x.pa3", u"*"});
  if constexpr (platform::kWindows) {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.output.ends_with("filename is invalid, x.pa3\n")) << r.output;
  } else {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("\nfile of the recovery set, skipped, x.pa3\nInput File count\t: 3\n"),
              std::string::npos)
        << r.output;
  }
  const RunResult no_index = run({u"t", u"/in", u"x.pa3", u"*"});
  EXPECT_EQ(no_index.exit_code, 0);
  EXPECT_NE(no_index.output.find("Input File count\t: 4\n"), std::string::npos) << no_index.output;
}

}  // namespace
