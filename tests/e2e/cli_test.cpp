// The built trelka from the outside: banner, self-test, usage, option errors,
// the recovery-file name, the printed run settings and the exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"

namespace {

// Each run starts with this banner; an error before the settings prints only the banner and its
// message.
const std::string kBanner = "Parchive 3.0 client version 1.2.1.4 by Orvane\n\n";
// Tests check the usage by its start and end, not its middle.
const std::string kUsageStart = "Usage\nt(rial)  [options] <par file> [input files]\n";
// Linux adds its own rules of the command line after the options.
const std::string kUsageEnd = platform::kWindows
                                  ? " /h    : List hash value of input files\n"
                                  : " --version: program and version; -h, --help: this text\n";

class Cli : public testing::Test {
 protected:
  RunResult run(const std::vector<std::u16string>& args) { return run_trelka(dir.path(), args); }
  void touch(std::u16string_view name) { std::ofstream(dir.path() / name) << "x"; }
  // A folder in the temporary folder as the program shows it, separator included.
  std::string shown_dir() {
    // Adding the platform's separator lets expected lines match on both Windows and Linux.
    std::string path = utf8(dir.u16());
    return path + char(platform::kSeparator);
  }
  TempDir dir;
};

TEST_F(Cli, SelfTestAndUsageWithoutACommand) {
  // No arguments and a bare c both run the self-test and print the usage, exiting with 0.
  for (const auto& args : {std::vector<std::u16string>{}, std::vector<std::u16string>{u"c"}}) {
    const RunResult result = run(args);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.output.starts_with(kBanner + "Self-Test: Success\n\n" + kUsageStart))
        << result.output;
    EXPECT_TRUE(result.output.ends_with(kUsageEnd)) << result.output;
  }
}

// Windows shows the usage as it would for a question; on Linux a word that
// names no command is a mistake (tests/e2e/shell_cli_test.cpp).
TEST_F(Cli, OtherCommandLetterPrintsUsage) {
  // Includes an upper-case C and an empty argument, neither of which is taken as the create
  // command.
  for (std::u16string_view letter : {u"x", u"C", u"help", u""}) {
    const RunResult result = run({std::u16string(letter), u"a.pa3"});
    EXPECT_EQ(result.exit_code, platform::kWindows ? 0 : 1);
    EXPECT_TRUE(result.output.starts_with(kBanner + kUsageStart)) << result.output;
    EXPECT_TRUE(result.output.ends_with(kUsageEnd));
  }
}

TEST_F(Cli, CorruptedCopyFailsTheSelfTest) {
  // Both copies keep the executable's name; the intact one shows that copying alone keeps the
  // self-test passing.
  const std::filesystem::path intact = dir.path() / "intact" / trelka_exe().filename();
  const std::filesystem::path corrupt = dir.path() / "corrupt" / trelka_exe().filename();
  for (const auto& copy : {intact, corrupt}) {
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(trelka_exe(), copy);
  }
  {
    // One bit of a message that a run without arguments never prints: a flip
    // in code could crash the program before its self-test.
    std::fstream file(corrupt, std::ios::in | std::ios::out | std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = image.find("cannot open file, %s");
    ASSERT_NE(at, std::string::npos);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(static_cast<char>(image[at] ^ 0x10));
  }
  RunResult result = run_trelka(dir.path(), {}, intact);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.output.starts_with(kBanner + "Self-Test: Success\n\n")) << result.output;
  result = run_trelka(dir.path(), {}, corrupt);
  // A failed self-test exits with 1, and the usage still follows its line.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.output.starts_with(kBanner + "Self-Test: Failed, the executable is corrupt\n\n" +
                                        kUsageStart))
      << result.output;
}

#ifndef _WIN32
// Every package build strips the program, some keep its debugging data in a
// file of their own: the self-test still passes.
TEST_F(Cli, StrippedCopyPassesTheSelfTest) {
  // The first strips in place; the second moves the debug data to trelka.debug, strips more and
  // links that file back.
  const std::string commands[] = {
      "strip trelka",
      "objcopy --only-keep-debug trelka trelka.debug && "
      "strip --remove-section=.comment --remove-section=.note --strip-unneeded trelka && "
      "objcopy --add-gnu-debuglink=trelka.debug trelka",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::filesystem::path copy = dir.path() / "trelka";
    std::filesystem::remove(copy);
    std::filesystem::copy_file(trelka_exe(), copy);
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + command).c_str()), 0);
    // Makes sure the command changed the copy, so the check below does not pass on an unchanged
    // file.
    ASSERT_LT(std::filesystem::file_size(copy), std::filesystem::file_size(trelka_exe()));
    const RunResult result = run_trelka(dir.path(), {}, copy);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.output.starts_with(kBanner + "Self-Test: Success\n\n")) << result.output;
  }
}
#endif

TEST_F(Cli, ErrorsBeforeTheSettings) {
  // x.pa3 exists so that in the last two cases only the missing folder is wrong.
  touch(u"x.pa3");
  struct Case {
    std::vector<std::u16string> args;
    std::string message;
  };
  // A comment of 128 characters fails here, while 127 passes in PrintsTheRunSettings. The invalid
  // PAR name differs by platform: con is a reserved device name on Windows, and a?b holds a
  // wildcard.
  const Case cases[] = {
      {{u"c", u"/x", u"a.pa3"}, "invalid option, /x\n"},
      {{u"c", u"-ss4", u"-x", u"a.pa3"}, "invalid option, -x\n"},
      {{u"t", u"/c" + std::u16string(128, u'c'), u"a.pa3"}, "comment is too long\n"},
      {{u"c", u"/ss4"}, "PAR file is not specified\n"},
      {{u"c", u"a*b"}, "PAR filename is invalid\n"},
      {{u"t", platform::kWindows ? u"con" : u"a?b"}, "PAR filename is invalid\n"},
      {{u"v", u"none.pa3"}, "valid file is not found\n"},
      {{u"l", u"/h", u"none"}, "valid file is not found\n"},
      {{u"r", u"/dmissing-folder", u"x.pa3"}, "base-directory is invalid\n"},
      {{u"v", u"/vdmissing-folder", u"x.pa3"}, "save-directory is invalid\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = run(c.args);
    EXPECT_EQ(result.exit_code, 1) << c.message;
    EXPECT_EQ(result.output, kBanner + c.message);
  }
}

TEST_F(Cli, PrintsTheRunSettings) {
  touch(u"data.txt");
  const RunResult result =
      run({u"t", u"/m3", u"/lc9", u"/c" + std::u16string(127, u'c'), u"data.txt"});
  const std::string settings = kBanner + "Base Directory: \"" + shown_dir() + "\"\n" +
                               "Recovery File : \"" + shown_dir() + "data.txt.pa3\"\n" +
                               "CPU number    : 1\n" + "Memory usage  : 3/8 (";
  // The recovery file name is the input's with .pa3 appended; the memory figure in MB depends on
  // the machine and is left unchecked.
  EXPECT_TRUE(result.output.starts_with(settings)) << result.output;
  // Searching after the prefix ensures "MB)" follows the memory line.
  EXPECT_NE(result.output.find("MB)\n\n", settings.size()), std::string::npos) << result.output;
}

TEST_F(Cli, VerifyFindsAFileOfTheSet) {
  touch(u"missing.vol00+10.pa3");
  // Only a volume file exists, yet a run given missing.pa3 reports it; /m without a number shows
  // Auto.
  const RunResult result = run({u"v", u"/m", u"missing.pa3"});
  EXPECT_TRUE(result.output.starts_with(kBanner + "Base Directory: \"" + shown_dir() + "\"\n" +
                                        "Recovery File : \"" + shown_dir() +
                                        "missing.vol00+10.pa3\"\n"))
      << result.output;
  EXPECT_NE(result.output.find("Memory usage  : Auto ("), std::string::npos);
}

TEST_F(Cli, ExternalFileMustExist) {
  touch(u"x.pa3");
  std::filesystem::create_directory(dir.path() / "folder");
  // A missing file and a folder give the same error.
  for (std::u16string_view name : {u"nope.bin", u"folder"}) {
    const RunResult result = run({u"v", u"x.pa3", std::u16string(name)});
    EXPECT_EQ(result.exit_code, 1);
    // The path is shown in its long-path form, prefix included.
    const std::string full = (platform::kWindows ? "\\\\?\\" : "") + shown_dir() + utf8(name);
    EXPECT_TRUE(result.output.ends_with("\n\nexternal file is not found, " + full + "\n"))
        << result.output;
  }
}

TEST_F(Cli, JapaneseNames) {
  const std::u16string name = u"\u65E5\u672C\u8A9E.pa3";
  touch(name);
  const std::string line = "Recovery File : \"" + shown_dir() + utf8(name) + "\"\n";
  // With /uo the line with the name is found on both platforms.
  RunResult result = run({u"l", u"/uo", name});
  EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
  // Linux consoles are UTF-8 anyway. A Windows console page that cannot show
  // the characters gets no look-alikes in their place.
  result = run({u"l", name});
  // On Windows without /uo the name's line is absent, yet the label is still printed.
  EXPECT_EQ(result.output.find(line) != std::string::npos, !platform::kWindows) << result.output;
  EXPECT_NE(result.output.find("Recovery File : \""), std::string::npos) << result.output;
}

#ifndef _WIN32
TEST_F(Cli, ArgumentThatIsNoUtf8) {
  // The argument holds the byte 0xFF, which is never valid in UTF-8; the program prints only the
  // banner and the error, and exits with 1.
  const RunResult result = run_trelka_shell(dir.path(), "c \"$(printf 'a\\377b')\"");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, kBanner + "command line is not valid UTF-8\n");
}
#endif

}  // namespace
