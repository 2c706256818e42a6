// InvokeCommand: the create and verify launches of the stand-in front end, the
// command lines it receives and the list file for long selections.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "installed_extension.h"
#include "launch_record.h"
#include "test_data_object.h"

namespace {

// Command offsets in submenu order: create is the first entry and verify the second.
enum : UINT_PTR { create_command = 0, verify_command = 1 };

HRESULT invoke(IContextMenu* extension, const char* verb) {
  CMINVOKECOMMANDINFO info = {};
  info.cbSize = sizeof info;
  info.lpVerb = verb;
  info.nShow = SW_SHOWNORMAL;
  return extension->InvokeCommand(&info);
}

// The offset rides in lpVerb as an integer, which IContextMenu tells apart from a verb string
// because its high bits are zero.
HRESULT invoke(IContextMenu* extension, UINT_PTR offset) {
  return invoke(extension, reinterpret_cast<const char*>(offset));
}

std::string utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// One UTF-8 line per path, each ending in "\n", which is the layout the list file is compared
// against.
std::string list_of(const std::vector<std::wstring>& paths) {
  std::string list;
  for (const std::wstring& path : paths) list += utf8(path) + "\n";
  return list;
}

// The plain rule for paths without trailing backslashes: quotes exactly when there is a space.
std::wstring quoted(const std::wstring& path) {
  return path.find(L' ') == std::wstring::npos ? path : L"\"" + path + L"\"";
}

// `count` distinct paths, `length_sum` characters in all, each with a space or none.
std::vector<std::wstring> paths_totalling(std::size_t count, std::size_t length_sum, bool spaces) {
  std::vector<std::wstring> paths;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = length_sum / count + (i < length_sum % count ? 1 : 0);
    std::wstring path = (spaces ? L"C:\\my files\\" : L"C:\\my_files\\") + std::to_wstring(i) + L"_";
    path.resize(length, L'x');
    paths.push_back(path);
  }
  return paths;
}

// The length estimate that decides between command line and list file.
std::size_t estimate(const std::vector<std::wstring>& paths) {
  // 7 is the length of "/create". Each path adds 3, for a space and two quotes, as if every path
  // were quoted. One path "C:\\a" gives 7 + 4 + 3 = 14, while the real line "/create C:\\a" has 12
  // characters.
  std::size_t sum = 7;
  for (const std::wstring& path : paths) sum += path.size() + 3;
  return sum;
}

std::wstring shell_folder(int csidl) {
  wchar_t path[MAX_PATH];
  return SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK ? path : L"";
}

// Any attributes count, so a folder exists too.
bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class LaunchTest : public testing::Test {
 protected:
  void SetUp() override { install(fresh_temp_folder(L"shellext launch")); }
  void TearDown() override {
    // Unloads the DLL and deletes its folder before the media count is checked.
    dll.reset();
    EXPECT_EQ(test_data_object::outstanding_media(), 0) << "a storage medium was not released";
  }

  void install(const std::wstring& folder) {
    dll = std::make_unique<installed_extension>(folder);
    // The ASSERT only leaves install, but a fatal failure during SetUp still keeps gtest from
    // running the test body.
    ASSERT_TRUE(dll->loaded());
  }

  // Selects `paths`, runs one command and returns the single launch it caused.
  launch_record launch(const std::vector<std::wstring>& paths, UINT_PTR command) {
    // The data object is a temporary, so the extension must take what it needs during Initialize
    // inside context_menu.
    com_ptr<IContextMenu> extension = dll->context_menu(test_data_object::with_paths(paths).get());
    EXPECT_TRUE(extension);
    if (!extension) return {};
    EXPECT_EQ(invoke(extension.get(), command), S_OK);
    std::vector<launch_record> records = wait_for_launches(dll->folder(), 1);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? launch_record{} : records[0];
  }

  // The install folder is where these tests expect the list file; ProgramFilesTest expects it
  // elsewhere.
  std::wstring list_path() const { return dll->folder() + L"\\Verdanix_list.tmp"; }

  std::unique_ptr<installed_extension> dll;
};

struct verify_case {
  const char* name;
  std::vector<std::wstring> paths;
  std::wstring parameters;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const verify_case& c, std::ostream* out) { *out << c.name; }

class VerifyTest : public LaunchTest, public testing::WithParamInterface<verify_case> {};

TEST_P(VerifyTest, StartsTheFrontEndWithTheFirstPath) {
  launch_record record = launch(GetParam().paths, verify_command);
  EXPECT_EQ(parameters_of(record.command_line), GetParam().parameters);
  EXPECT_FALSE(record.list_given);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, VerifyTest,
    testing::Values(verify_case{"PathWithSpace", {L"C:\\Data\\My Set.pa3"}, L"/verify \"C:\\Data\\My Set.pa3\""},
                    verify_case{"PathWithoutSpace", {L"C:\\Data\\set.pa3"}, L"/verify C:\\Data\\set.pa3"},
                    verify_case{"SeveralPaths", {L"C:\\first.pa3", L"D:\\second.pa3"}, L"/verify C:\\first.pa3"},
                    verify_case{"NonAsciiPath", {L"C:\\データ\\セット.pa3"}, L"/verify C:\\データ\\セット.pa3"}),
    [](const testing::TestParamInfo<verify_case>& info) { return std::string(info.param.name); });

struct create_case {
  const char* name;
  std::vector<std::wstring> paths;
  std::wstring command_line;
};

void PrintTo(const create_case& c, std::ostream* out) { *out << c.name; }

class CreateTest : public LaunchTest, public testing::WithParamInterface<create_case> {};

TEST_P(CreateTest, PutsEveryPathOnTheCommandLine) {
  launch_record record = launch(GetParam().paths, create_command);
  // Started with the application name given apart: the line is exactly the parameters.
  EXPECT_EQ(record.command_line, GetParam().command_line);
  // Parsing the line back must give exactly "/create" and the paths, which checks the quoting as
  // well as the text.
  std::vector<std::wstring> expected = {L"/create"};
  expected.insert(expected.end(), GetParam().paths.begin(), GetParam().paths.end());
  EXPECT_EQ(split_arguments(record.command_line), expected);
  EXPECT_FALSE(file_exists(list_path()));
}

// The share path is quoted because of its space, and its trailing backslash is doubled before the
// closing quote, so parsing gives back a single backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, CreateTest,
    testing::Values(
        create_case{"QuotesOnlyPathsWithSpaces", {L"C:\\a.txt", L"D:\\b c.txt"}, L"/create C:\\a.txt \"D:\\b c.txt\""},
        create_case{"OnePath", {L"C:\\Data"}, L"/create C:\\Data"},
        // A closing quote after a backslash would be taken as part of the path.
        create_case{"TrailingBackslashInsideQuotes",
                    {L"\\\\server\\share name\\", L"C:\\x"},
                    L"/create \"\\\\server\\share name\\\\\" C:\\x"}),
    [](const testing::TestParamInfo<create_case>& info) { return std::string(info.param.name); });

struct length_case {
  const char* name;
  std::size_t estimate;
  bool spaces;
  bool list;
};

void PrintTo(const length_case& c, std::ostream* out) { *out << c.name; }

class LengthTest : public LaunchTest, public testing::WithParamInterface<length_case> {};

TEST_P(LengthTest, LongSelectionsGoThroughTheListFile) {
  const length_case& c = GetParam();
  const std::size_t count = 120;
  // For "LastThatFits": 32767 - 7 - 360 = 32400 characters over 120 paths, 270 each. The ASSERT
  // guards this arithmetic.
  std::vector<std::wstring> paths = paths_totalling(count, c.estimate - 7 - 3 * count, c.spaces);
  ASSERT_EQ(estimate(paths), c.estimate);
  launch_record record = launch(paths, create_command);
  if (c.list) {
    // When a list is used, the line carries only the list file's path, quoted by the same rule as
    // the paths.
    EXPECT_EQ(parameters_of(record.command_line), L"/create /list " + quoted(list_path()));
    EXPECT_TRUE(record.list_read);
    EXPECT_EQ(record.list, list_of(paths));
  } else {
    std::wstring expected = L"/create";
    for (const std::wstring& path : paths) expected += L" " + quoted(path);
    EXPECT_EQ(record.command_line, expected);
    EXPECT_FALSE(file_exists(list_path()));
  }
}

// Without spaces, the real line is 2 × 120 = 240 characters shorter than the estimate (32527 at
// 32767), yet 32768 is expected to use a list; the estimate alone decides these cases. With
// spaces, every path is quoted and the real line equals the estimate.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LengthTest,
    testing::Values(length_case{"LastThatFits", 32767, false, false},
                    length_case{"FirstThatDoesNot", 32768, false, true},
                    length_case{"QuotedPathsThatFit", 32766, true, false},
                    // Every path quoted makes the line 32767 characters, one more than a
                    // process accepts with its terminator.
                    length_case{"QuotedPathsOneTooLong", 32767, true, true}),
    [](const testing::TestParamInfo<length_case>& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, ListFileHoldsUtf8LinesAndLeavesOutWhatDoesNotFit) {
  // 130 paths of 260 characters give an estimate of 7 + 130 × 263 = 34197, far past the limit, so
  // a list is written.
  std::vector<std::wstring> paths = paths_totalling(130, 130 * 260, false);
  const std::wstring japanese(258, L'\u3042');  // three UTF-8 bytes each
  const std::wstring fits = L"C:\\" + japanese + L"ab";        // 779 bytes and the terminator
  const std::wstring too_long = L"C:\\" + japanese + L"abc";   // 780 bytes and the terminator
  const std::wstring broken = L"C:\\bad\xD800name.txt";          // a lone surrogate
  const std::wstring mixed = L"C:\\日本\\ファイル 1.txt";
  ASSERT_EQ(utf8(fits).size(), 779u);
  // After the insert, fits is at index 5, too_long at 6, broken at 7 and mixed at 8.
  paths.insert(paths.begin() + 5, {fits, too_long, broken, mixed});
  // An earlier, longer list must not show through.
  std::ofstream(std::filesystem::path(list_path()), std::ios::binary) << std::string(200000, 'z');

  launch_record record = launch(paths, create_command);
  ASSERT_TRUE(record.list_read);
  std::vector<std::wstring> kept = paths;
  // Drops too_long and broken (indexes 6 and 7), keeping fits and mixed in their places.
  kept.erase(kept.begin() + 6, kept.begin() + 8);
  EXPECT_EQ(record.list, list_of(kept));
}

TEST_F(LaunchTest, RefusedCommandsStartNothing) {
  com_ptr<test_data_object> data = test_data_object::with_paths({L"C:\\Data\\set.pa3"});
  com_ptr<IContextMenu> extension = dll->context_menu(data.get());
  ASSERT_TRUE(extension);
  // The menu text is not accepted as a verb. Offset 2 is past the two entries, and 0xFFFF is the
  // largest value with a zero high word.
  EXPECT_EQ(invoke(extension.get(), "Create Recovery Volumes"), E_INVALIDARG);
  EXPECT_EQ(invoke(extension.get(), UINT_PTR{2}), E_INVALIDARG);
  EXPECT_EQ(invoke(extension.get(), UINT_PTR{0xFFFF}), E_INVALIDARG);
  // A pointer whose bits 16 to 31 happen to be zero is still not an offset.
  EXPECT_EQ(invoke(extension.get(), UINT_PTR{0x100000000}), E_INVALIDARG);
  EXPECT_EQ(invoke(extension.get(), UINT_PTR{0x100000001}), E_INVALIDARG);

  // Without Initialize the extension has no paths, so both commands are turned down.
  com_ptr<IContextMenu> uninitialized = dll->context_menu(nullptr);
  EXPECT_EQ(invoke(uninitialized.get(), create_command), E_INVALIDARG);
  EXPECT_EQ(invoke(uninitialized.get(), verify_command), E_INVALIDARG);

  // Initialize already accepted this object; after refuse() the same extension must turn both
  // commands down.
  data->refuse();
  EXPECT_EQ(invoke(extension.get(), create_command), E_INVALIDARG);
  EXPECT_EQ(invoke(extension.get(), verify_command), E_INVALIDARG);

  // One good launch afterwards must be the only one recorded.
  launch_record record = launch({L"C:\\Data\\set.pa3"}, verify_command);
  EXPECT_EQ(parameters_of(record.command_line), L"/verify C:\\Data\\set.pa3");
  // Waiting again still finds one record, so none of the refused calls started the front end.
  EXPECT_EQ(wait_for_launches(dll->folder(), 1).size(), 1u);
}

TEST_F(LaunchTest, MissingFrontEndIsNotReported) {
  ASSERT_TRUE(DeleteFileW((dll->folder() + L"\\Verdanix.exe").c_str()));
  com_ptr<IContextMenu> extension = dll->context_menu(test_data_object::with_paths({L"C:\\a.txt"}).get());
  ASSERT_TRUE(extension);
  // Starting a program that is not there still reports S_OK for both commands.
  EXPECT_EQ(invoke(extension.get(), create_command), S_OK);
  EXPECT_EQ(invoke(extension.get(), verify_command), S_OK);
}

class ProgramFilesTest : public LaunchTest {
 protected:
  void SetUp() override {
    const std::wstring program_files = shell_folder(CSIDL_PROGRAM_FILES);
    app_data_list_folder = shell_folder(CSIDL_APPDATA) + L"\\Verdanix";
    ASSERT_FALSE(program_files.empty());
    // Installing under Program Files needs write access there. The process id keeps the folder
    // apart from other runs.
    install(program_files + L"\\Verdanix Test " + std::to_wstring(GetCurrentProcessId()));
  }
  void TearDown() override {
    // Removes the Verdanix folder under Application Data that the test created, then does the base
    // cleanup.
    remove_tree(app_data_list_folder);
    LaunchTest::TearDown();
  }

  std::wstring app_data_list_folder;
};

TEST_F(ProgramFilesTest, ListFileGoesToApplicationData) {
  ASSERT_TRUE(CreateDirectoryW(app_data_list_folder.c_str(), nullptr));
  // 33000 characters over 120 paths give an estimate of 7 + 33000 + 360 = 33367, past the limit,
  // so a list is needed.
  std::vector<std::wstring> paths = paths_totalling(120, 33000, true);
  launch_record record = launch(paths, create_command);
  const std::wstring list = app_data_list_folder + L"\\Verdanix_list.tmp";
  EXPECT_EQ(parameters_of(record.command_line), L"/create /list " + quoted(list));
  EXPECT_EQ(record.list, list_of(paths));
  // The list must go to Application Data and must not also appear in the install folder.
  EXPECT_FALSE(file_exists(list_path()));
}

TEST_F(ProgramFilesTest, MissingApplicationDataFolderIsAFailure) {
  remove_tree(app_data_list_folder);
  com_ptr<IContextMenu> extension =
      dll->context_menu(test_data_object::with_paths(paths_totalling(120, 33000, false)).get());
  ASSERT_TRUE(extension);
  // The extension must not create the missing folder, and it must write no list anywhere.
  EXPECT_EQ(invoke(extension.get(), create_command), E_INVALIDARG);
  EXPECT_FALSE(file_exists(app_data_list_folder));
  EXPECT_FALSE(file_exists(list_path()));
}

}  // namespace
