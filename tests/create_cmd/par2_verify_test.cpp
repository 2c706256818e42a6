// With /p2 the set carries PAR2 packets that a PAR2 client reads: Debian's
// par2 (par2cmdline, installed by tools/deps) verifies the input files of a
// set made by trelka against them, as an outside check of the container.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "create_support.h"
#include "e2e/run_trelka.h"

namespace {

using create_test::write_file;

const std::filesystem::path kPar2 = "/usr/bin/par2";

class Par2Verify : public ::testing::TestWithParam<std::vector<std::u16string>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kPar2)) << "par2 is missing: run tools/deps test";
    std::filesystem::create_directories(dir_.path() / "sub");
    write_file(dir_.path() / "a.bin", create_test::random_bytes(300000, 21));
    write_file(dir_.path() / "b.txt", "a short file of a few bytes");
    write_file(dir_.path() / "sub/c.bin", create_test::random_bytes(70001, 22));
    std::vector<std::u16string> args{u"c"};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    args.insert(args.end(), {u"/p2", u"x.par2", u"a.bin", u"b.txt", u"sub"});
    const RunResult create = run_trelka(dir_.path(), args);
    ASSERT_EQ(create.exit_code, 0) << create.output;
  }
  // The index file, or without one (/in) the recovery file.
  RunResult verify() const {
    const bool index = std::filesystem::exists(dir_.path() / "x.par2");
    return run_trelka(dir_.path(), {u"verify", index ? u"x.par2" : u"x.vol0+1.par2"}, kPar2);
  }

  TempDir dir_;
};

TEST_P(Par2Verify, IntactSetIsAllCorrect) {
  const RunResult result = verify();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("There are 3 recoverable files and 0 other files."),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("All files are correct, repair is not required."), std::string::npos)
      << result.output;
}

TEST_P(Par2Verify, DamagedFileIsReportedDamaged) {
  std::fstream file(dir_.path() / "a.bin", std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(299999);
  file.put('!');
  file.close();
  const RunResult result = verify();
  EXPECT_NE(result.exit_code, 0) << result.output;
  // par2 says "no data found" when the file has a single PAR2 block.
  EXPECT_TRUE(result.output.find("Target: \"a.bin\" - damaged.") != std::string::npos ||
              result.output.find("File: \"a.bin\" - no data found.") != std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Target: \"sub/c.bin\" - found."), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Target: \"b.txt\" - found."), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Repair is required."), std::string::npos) << result.output;
}

// The default plan, slices whose PAR2 blocks (16 slices) end with a padded
// one, and recovery files holding several copies of the container.
INSTANTIATE_TEST_SUITE_P(Plans, Par2Verify,
                         ::testing::Values(std::vector<std::u16string>{u"/rn5"},
                                           std::vector<std::u16string>{u"/ss1024", u"/rn20"},
                                           std::vector<std::u16string>{u"/ss65536", u"/rn1",
                                                                       u"/in"}));

}  // namespace
