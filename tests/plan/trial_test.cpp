// The trial command end to end: the program run on a small tree, its plan
// and listing compared byte for byte with sizes worked out by hand from the
// packet layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plan_support.h"

namespace {

struct Outcome {
  int exit_code = -1;
  std::string output;
};

class Trial : public plan_test::Tree {
 protected:
  void SetUp() override {
    Tree::SetUp();
    // a.txt: 3 bytes; sub/b.bin: 5000 bytes; empty/: an empty folder.
    text_file("a.txt", "abc");
    text_file("sub/b.bin", std::string(5000, 'q'));
    folder("empty");
  }

  // Runs trelka in the tree with the given arguments (shell words).
  Outcome run(const std::string& arguments) const {
    const std::filesystem::path out = root_.string() + ".out", code = root_.string() + ".rc";
    const std::string command = "cd '" + root_.string() + "' && '" TRELKA_EXE "' " + arguments +
                                " > '" + out.string() + "' 2>&1; echo $? > '" + code.string() + "'";
    Outcome result;
    if (std::system(command.c_str()) == -1) return result;
    std::ifstream(code) >> result.exit_code;
    std::stringstream text;
    text << std::ifstream(out, std::ios::binary).rdbuf();
    result.output = text.str();
    std::filesystem::remove(out);
    std::filesystem::remove(code);
    return result;
  }

  // What follows the run settings (their memory line differs by machine).
  static std::string after_settings(const std::string& output) {
    const size_t memory = output.find("Memory usage");
    const size_t end = output.find("\n\n", memory);
    return memory == std::string::npos || end == std::string::npos ? output : output.substr(end + 2);
  }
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
  const Outcome r = run("t /rn3 x.pa3 '*'");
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
  EXPECT_FALSE(std::filesystem::exists(at("x.pa3"))) << "trial writes nothing";
}

// PAR2 packets: a.txt 128 + 100, empty/ 128, sub/b.bin 132 + 100, main and
// creator 204: 792 bytes, a container of 821. Comment "héllo": 34.
TEST_F(Trial, NoIndexWithPar2AndComment) {
  const Outcome r = run("t /rn3 /in /p2 '/ch\xc3\xa9llo' x.pa3 '*'");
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
  const Outcome r = run("t /rn3 /p2 x.pa3 '*'");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("         1212       8      0 : \"x.pa3\"\n"
                          "         3447      11      3 : \"x.vol0+3.pa3\"\n"),
            std::string::npos)
      << r.output;
}

TEST_F(Trial, WithoutRecoveryBlocksOnlyTheIndex) {
  const Outcome r = run("t x.pa3 a.txt sub empty");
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
  const Outcome r = run("t /rn14 /rf4 /ri x.pa3 '*'");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("         3721      17      4 : \"x.vol_1.pa3\"\n"
                          "         3721      17      4 : \"x.vol_2.pa3\"\n"
                          "         2626      10      3 : \"x.vol_3.pa3\"\n"
                          "         2626      10      3 : \"x.vol_4.pa3\"\n"),
            std::string::npos)
      << r.output;
  const Outcome limited = run("t /rn14 /rf4 /lp1 x.pa3 '*'");
  EXPECT_NE(limited.output.find("         3371      11      4 : \"x.vol00+4.pa3\"\n"),
            std::string::npos)
      << limited.output;
}

TEST_F(Trial, FileListInput) {
  text_file("list.txt", "a.txt\r\nsub/b.bin\r\n\r\nempty\r\na.txt\r\n");
  const Outcome r = run("t /rn3 /fu x.pa3 list.txt");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(after_settings(r.output).substr(0, std::string(kPlan).size()), kPlan);
}

TEST_F(Trial, DefaultInputIsTheFileTheSetIsNamedAfter) {
  const Outcome r = run("t a.txt.pa3");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("Input File count\t: 1\nInput File total size\t: 3\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\"a.txt.pa3\"\n"), std::string::npos) << r.output;
}

TEST_F(Trial, InputErrors) {
  struct Case {
    std::string arguments, message;
  };
  const Case cases[] = {
      {"t x.pa3 missing.txt", "input file is not found, missing.txt\n"},
      {"t x.pa3 '*.none'", "input file is not found\n"},
      {"t /fo x.pa3 sub", "input file is not found, sub\n"},
      {"t x.pa3 a.txt ../elsewhere", "out of base-directory, ../elsewhere\n"},
      {"t /rn1 x.pa3 a.txt", "there is only one block\n"},
      {"t missing.txt.pa3", "input file is not found, missing.txt\n"},
      {"t /f x.pa3 no-list.txt", "cannot open file-list, no-list.txt\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.exit_code, 1) << c.arguments;
    EXPECT_TRUE(r.output.ends_with(c.message)) << c.arguments << "\n" << r.output;
  }
}

TEST_F(Trial, InputNamedLikeTheSetIsRefused) {
  text_file("x.pa3", "old");
  const Outcome r = run("t x.pa3 '*'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.output.ends_with("filename is invalid, x.pa3\n")) << r.output;
  EXPECT_EQ(run("t /in x.pa3 '*'").exit_code, 0);
}

}  // namespace
