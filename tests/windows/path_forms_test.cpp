// The Windows program on the forms a Windows path takes: plain names, a
// relative base folder, relative-path parts, drive letters in either case,
// forward slashes, the long-path prefix and a folder beyond 260 characters.
// Every form must give the same set and the same listing, verify the intact
// tree and repair a damaged one to the same bytes; the run settings show the
// folders without the prefix, as the system names them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "e2e/run_trelka.h"
#include "windows/set_files.h"
#include "windows/sample_tree.h"

namespace {

struct Form {
  const char* what;
  const char16_t* folder;  // where trelka runs, relative to the test's folder
  const char16_t* option;  // before the recovery file, or empty
  // %D stands for the data folder, %d for it with a lower-case drive letter
  // and forward slashes.
  const char16_t* recovery;
  const char16_t* prefix;  // before each input name
  bool deep;               // the data folder lies beyond 260 characters
};

const Form kForms[] = {
    {"names in the base folder", u"data", u"", u"x.pa3", u"", false},
    {"a relative base folder", u"", u"/ddata\\", u"data\\x.pa3", u"", false},
    {"relative-path parts", u"data\\\u0416\u0443\u043A", u"", u"..\\x.pa3", u"..\\", false},
    {"drive letters", u"", u"", u"%D\\x.pa3", u"%D\\", false},
    {"a lower-case drive and forward slashes", u"", u"", u"%d/x.pa3", u"%d/", false},
    {"the long-path prefix", u"", u"", u"\\\\?\\%D\\x.pa3", u"\\\\?\\%D\\", false},
    {"a folder beyond 260 characters", u"", u"", u"%D\\x.pa3", u"%D\\", true},
};

std::u16string lower_drive(std::u16string path) {
  if (path[0] >= u'A' && path[0] <= u'Z') path[0] = static_cast<char16_t>(path[0] - u'A' + u'a');
  return path;
}

// The data folder as a form names it.
std::u16string expand(std::u16string_view text, const std::filesystem::path& data) {
  std::u16string lower = lower_drive(data.u16string());
  for (char16_t& c : lower) c = c == u'\\' ? u'/' : c;
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      out += text[++i] == u'D' ? data.u16string() : lower;
    } else {
      out += text[i];
    }
  }
  return out;
}

class PathForms : public ::testing::Test {
 protected:
  void TearDown() override { sample_tree::remove_tree(root_.path()); }
  TempDir root_;
};

TEST_F(PathForms, EveryFormGivesTheSameSetAndListingAndRepairs) {
  SetFiles first_set;
  std::string first_listing;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    std::filesystem::path data = root_.path();
    if (form.deep) {
      for (char16_t c : {u'd', u'e', u'f'}) data /= std::u16string(90, c);
    }
    data /= u"data";
    sample_tree::write(data);
    const std::u16string recovery = expand(form.recovery, data);
    std::vector<std::u16string> args{u"/rr10"};
    if (*form.option != 0) args.push_back(form.option);
    args.push_back(recovery);
    for (const std::u16string& input : sample_tree::inputs(expand(form.prefix, data)))
      args.push_back(input);
    // Shown as the system names the folder; a drive letter keeps its case.
    std::u16string base = data.u16string() + u'\\';
    if (std::u16string_view(form.recovery).starts_with(u"%d")) base = lower_drive(base);
    const std::string settings = "Base Directory: \"" + utf8(base) + "\"\nRecovery File : \"" +
                                 utf8(base) + "x.pa3\"\n";
    if (form.deep) {
      EXPECT_GT(base.size(), 260u);
    }
    const std::filesystem::path folder = root_.path() / form.folder;

    const auto run = [&](const char16_t* command) {
      std::vector<std::u16string> line{command};
      line.insert(line.end(), args.begin(), args.end());
      return run_trelka(folder, line);
    };

    const RunResult trial = run(u"t");
    EXPECT_EQ(trial.exit_code, 0) << trial.output;
    EXPECT_NE(trial.output.find(settings), std::string::npos) << trial.output;
    EXPECT_TRUE(trial.output.ends_with("\nTrial end\n")) << trial.output;

    const RunResult create = run(u"c");
    EXPECT_EQ(create.exit_code, 0) << create.output;
    EXPECT_NE(create.output.find(settings), std::string::npos) << create.output;
    EXPECT_TRUE(create.output.ends_with("\nCreated successfully\n")) << create.output;
    const SetFiles set = set_files(data);

    const RunResult list = run_trelka(folder, {u"l", u"/uo", recovery});
    EXPECT_EQ(list.exit_code, 0) << list.output;
    EXPECT_NE(list.output.find(settings), std::string::npos) << list.output;
    const std::string listing = after_settings(list.output);
    if (first_listing.empty()) {
      EXPECT_EQ(set.size(), 2u) << "the index file and one recovery file";
      EXPECT_NE(listing.find(" : \"" + utf8(u"\u0416\u0443\u043A/\u65E5\u672C/z.txt") + "\"\n"),
                std::string::npos)
          << listing;
      first_set = set;
      first_listing = listing;
    } else {
      expect_same_set(set, first_set);
      EXPECT_EQ(listing, first_listing);
    }

    std::vector<std::u16string> verify{u"v"}, repair{u"r"};
    for (std::vector<std::u16string>* line : {&verify, &repair}) {
      if (*form.option != 0) line->push_back(form.option);
      line->push_back(recovery);
    }
    const RunResult intact = run_trelka(folder, verify);
    EXPECT_EQ(intact.exit_code, 0) << intact.output;
    EXPECT_NE(intact.output.find(settings), std::string::npos) << intact.output;
    EXPECT_TRUE(intact.output.ends_with("\nAll Files Complete\n")) << intact.output;
    sample_tree::damage(data);
    const RunResult damaged = run_trelka(folder, verify);
    EXPECT_EQ(damaged.exit_code, 4) << damaged.output;
    EXPECT_TRUE(damaged.output.ends_with("\nReady to repair\n")) << damaged.output;
    const RunResult repaired = run_trelka(folder, repair);
    EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
    EXPECT_TRUE(repaired.output.ends_with("\nRepaired successfully\n")) << repaired.output;
    expect_tree_repaired(data, set);
    sample_tree::remove_tree(data);
  }
}

}  // namespace
