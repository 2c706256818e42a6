// Names outside the console code page: with /uo trelka prints them in UTF-8,
// without it every character the page lacks becomes the page's default
// character, never a look-alike (ā as a), and the work is the same either
// way. A file list in UTF-8 (/fu) names such files too.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "platform/platform.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

namespace {

// The recovery file's name is a single character outside ASCII, so a page without it prints the
// name as "?.pa3", which the tests below look for.
const std::u16string kRecovery = u"\u96C6.pa3";

// The page trelka prints in without /uo: the console's, else the OEM page.
UINT console_page() {
  const UINT page = GetConsoleOutputCP();
  // A process with no console gets 0 here, so the OEM page stands in for it.
  return page != 0 ? page : GetOEMCP();
}

// True when the page has none of the characters of the names.
bool page_lacks_all(UINT page, const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) {
    for (const char16_t c : name) {
      // ASCII characters are skipped. Each other character is converted alone with
      // WC_NO_BEST_FIT_CHARS, so a look-alike mapping such as ā to a sets used_default instead of
      // counting as present.
      if (c < 0x80) continue;
      const wchar_t wide = static_cast<wchar_t>(c);
      char out[8];
      BOOL used_default = FALSE;
      if (WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof(out), nullptr,
                              &used_default) == 0 ||
          !used_default) {
        // One character the page can show, or a failed conversion, is enough to make the answer
        // false.
        return false;
      }
    }
  }
  return true;
}

// UTF-8 output as the page shows it when it lacks every character beyond ASCII.
std::string question_marks(const std::string& output) {
  std::u16string wide;
  EXPECT_TRUE(platform::utf8_to_utf16(output, wide));
  std::string out;
  for (const char16_t c : wide) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class ConsoleNames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::u16string> names{kRecovery};
    for (const auto& [name, bytes] : sample_tree::files()) names.push_back(name);
    // The comparisons with question_marks hold only when no name shows on the page, so any page
    // showing even one is skipped.
    if (!page_lacks_all(console_page(), names)) {
      GTEST_SKIP() << "code page " << console_page() << " shows some of the names";
    }
    sample_tree::write(data_);
  }
  void TearDown() override { sample_tree::remove_tree(root_.path()); }
  RunResult run(std::vector<std::u16string> args) const { return run_trelka(data_, args); }

  TempDir root_;
  // root_ is declared before data_ and so is built first, which lets data_ be taken from
  // root_.path().
  const std::filesystem::path data_ = root_.path() / "data";
};

TEST_F(ConsoleNames, ShowAsTheDefaultCharacterWithoutUo) {
  std::vector<std::u16string> trial_args{u"t", u"/rn2", kRecovery};
  std::vector<std::u16string> create_args{u"c", u"/uo", u"/rn2", kRecovery};
  for (const std::u16string& input : sample_tree::inputs()) {
    trial_args.push_back(input);
    create_args.push_back(input);
  }
  const RunResult trial = run(trial_args);
  EXPECT_EQ(trial.exit_code, 0) << trial.output;
  const std::string folder = utf8(data_.u16string() + u'\\');
  // Without /uo the recovery name in the trial's report comes out as the page's default character.
  EXPECT_NE(trial.output.find("Recovery File : \"" + folder + "?.pa3\"\n"), std::string::npos)
      << trial.output;
  EXPECT_NE(trial.output.find(" : \"?.pa3\"\n"), std::string::npos) << trial.output;

  const RunResult create = run(create_args);
  EXPECT_EQ(create.exit_code, 0) << create.output;
  // With /uo, create names the same recovery file in UTF-8.
  EXPECT_NE(create.output.find("Recovery File : \"" + folder + utf8(kRecovery) + "\"\n"),
            std::string::npos)
      << create.output;
  const SetFiles set = set_files(data_);
  // The set holds two files, one of them under kRecovery itself.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.count(kRecovery), 1u);

  const RunResult utf8_list = run({u"l", u"/uo", u"/h", kRecovery});
  EXPECT_EQ(utf8_list.exit_code, 0) << utf8_list.output;
  for (const auto& [name, bytes] : sample_tree::files())
    EXPECT_NE(utf8_list.output.find(" : \"" + utf8(name) + "\"\n"), std::string::npos) << utf8(name);
  // The empty folder is listed with a trailing '/'.
  EXPECT_NE(utf8_list.output.find(" : \"" + utf8(sample_tree::kEmptyFolder) + "/\"\n"),
            std::string::npos);
  const RunResult page_list = run({u"l", u"/h", kRecovery});
  EXPECT_EQ(page_list.exit_code, 0) << page_list.output;
  // After the run settings, the page listing must equal the UTF-8 listing with every non-ASCII
  // unit turned into '?', so only the names differ.
  EXPECT_EQ(after_settings(page_list.output), question_marks(after_settings(utf8_list.output)));
  EXPECT_NE(page_list.output.find("Recovery File : \"" + folder + "?.pa3\"\n"), std::string::npos)
      << page_list.output;
}

// The reports of verify and repair name the files the same way, and the
// repair is the same with and without /uo.
TEST_F(ConsoleNames, VerifyAndRepairWithAndWithoutUo) {
  std::vector<std::u16string> create_args{u"c", u"/rr20", kRecovery};
  for (const std::u16string& input : sample_tree::inputs()) create_args.push_back(input);
  const RunResult create = run(create_args);
  ASSERT_EQ(create.exit_code, 0) << create.output;
  const SetFiles set = set_files(data_);
  sample_tree::damage(data_);

  const RunResult utf8_verify = run({u"v", u"/uo", kRecovery});
  // The damage made earlier leaves the set needing repair, which verify reports with 4.
  EXPECT_EQ(utf8_verify.exit_code, 4) << utf8_verify.output;
  const std::string utf8_report = after_settings(without_progress(utf8_verify.output));
  for (const char16_t* name : {u"\u0101\u65E5.bin", u"\u0416\u0443\u043A\\\u65E5\u672C\\z.txt"})
    EXPECT_NE(utf8_report.find(" : \"" + utf8(name) + "\"\n"), std::string::npos) << utf8(name);
  const RunResult page_verify = run({u"v", kRecovery});
  EXPECT_EQ(page_verify.exit_code, 4) << page_verify.output;
  EXPECT_EQ(after_settings(without_progress(page_verify.output)), question_marks(utf8_report));

  std::string utf8_repair;
  for (const bool uo : {true, false}) {
    SCOPED_TRACE(uo ? "with /uo" : "without /uo");
    if (!uo) sample_tree::damage(data_);
    const RunResult repair = uo ? run({u"r", u"/uo", kRecovery}) : run({u"r", kRecovery});
    EXPECT_EQ(repair.exit_code, 16) << repair.output;
    expect_tree_repaired(data_, set);
    const std::string report = after_settings(without_progress(repair.output));
    if (uo) {
      EXPECT_NE(report.find(" Repaired : \"" + utf8(u"\u0101\u65E5.bin") + "\"\n"), std::string::npos)
          << report;
      utf8_repair = report;
    } else {
      EXPECT_EQ(report, question_marks(utf8_repair));
    }
  }
}

TEST_F(ConsoleNames, NamedByAUtf8FileList) {
  const std::u16string file = u"\u0416\u0443\u043A\\\u65E5\u672C\\z.txt";
  // ā日.bin is listed twice, with a blank line and mixed CRLF/LF endings. The count of 2 checked
  // below shows that the repeat and the blank line add no input file.
  sample_tree::write_file(data_ / "names.txt", utf8(u"\u0101\u65E5.bin\r\n\r\n" + file +
                                                    u"\r\n\u0101\u65E5.bin\n"));
  const RunResult create = run({u"c", u"/fu", u"/rn2", kRecovery, u"names.txt"});
  EXPECT_EQ(create.exit_code, 0) << create.output;
  const RunResult list = run({u"l", u"/uo", kRecovery});
  EXPECT_EQ(list.exit_code, 0) << list.output;
  const std::string listing = after_settings(list.output);
  EXPECT_NE(listing.find("\nInput File count: 2\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" : \"" + utf8(u"\u0101\u65E5.bin") + "\"\n"), std::string::npos) << listing;
  // A name given with backslashes in the list is shown with '/' in the listing.
  EXPECT_NE(listing.find(" : \"" + utf8(u"\u0416\u0443\u043A/\u65E5\u672C/z.txt") + "\"\n"),
            std::string::npos)
      << listing;
}

}  // namespace
