// What repair keeps of the files it replaces or cuts short: with /b each
// under the lowest free number beside it, earlier backups left alone; with
// /br the same backups go to the recycle bin through the shell, and the
// folder holds only the repaired files.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_trelka.h"
#include "windows/protected_tree.h"
#include "windows/sample_tree.h"
#include "windows/set_files.h"

namespace {

const std::u16string kChanged = u"\u0101\u65E5.bin", kCut = u"\u0416\u0443\u043A/a.txt",
                     kEmpty = u"\u0416\u0443\u043A/zero";

class Backups : public ProtectedTree {
 protected:
  // Damages the tree, an empty file given content too, and returns what
  // repair will take away: the changed, the cut and the no longer empty file.
  std::map<std::u16string, std::string> damage() const {
    sample_tree::damage(data_);
    sample_tree::write_file(data_ / kEmpty, "more");
    std::map<std::u16string, std::string> old;
    for (const std::u16string& name : {kChanged, kCut, kEmpty}) old[name] = sample_tree::read_file(data_ / name);
    return old;
  }
};

TEST_F(Backups, NumberedBesideTheFile) {
  SetFiles expected = set_;
  for (const char16_t* taken : {u".1", u".2"}) {
    sample_tree::write_file(data_ / (kChanged + taken), "earlier");
    expected[kChanged + taken] = "earlier";
  }
  // Two repairs: the second keeps its backups under the next numbers.
  for (const int round : {1, 2}) {
    SCOPED_TRACE(round);
    for (const auto& [name, bytes] : damage()) {
      const int number = name == kChanged ? round + 2 : round;
      expected[name + u"." + std::u16string(1, char16_t(u'0' + number))] = bytes;
    }
    const RunResult repaired = run_trelka(data_, {u"r", u"/b", u"x.pa3"});
    EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
    expect_tree_repaired(data_, expected);
  }
}

// Wine's shell keeps its recycle bin in the freedesktop.org trash of the
// user it runs for, which XDG_DATA_HOME moves; the Unix folder of a Windows
// path comes from wine's own kernel32 export. Empty when not under wine.
std::filesystem::path unix_folder(const std::filesystem::path& windows) {
  using Convert = char*(CDECL*)(const wchar_t*);
  const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return {};
  char* name = convert(windows.c_str());
  if (name == nullptr) return {};
  std::filesystem::path unix_name(name);
  HeapFree(GetProcessHeap(), 0, name);
  return unix_name;
}

TEST_F(Backups, RecycledThroughTheShell) {
  const std::filesystem::path home = root_.path() / "home";
  std::filesystem::create_directories(home);
  const std::filesystem::path unix_home = unix_folder(home);
  if (!unix_home.empty()) SetEnvironmentVariableW(L"XDG_DATA_HOME", unix_home.c_str());
  const std::map<std::u16string, std::string> old = damage();
  const RunResult repaired = run_trelka(data_, {u"r", u"/br", u"x.pa3"});
  SetEnvironmentVariableW(L"XDG_DATA_HOME", nullptr);
  EXPECT_EQ(repaired.exit_code, 16) << repaired.output;
  expect_tree_repaired(data_, set_);
  if (unix_home.empty()) GTEST_SKIP() << "not under wine: the recycle bin is the system's own";
  std::map<std::u16string, std::string> recycled;
  for (const auto& [name, bytes] : old) recycled[name.substr(name.rfind(u'/') + 1) + u".1"] = bytes;
  EXPECT_TRUE(sample_tree::files_under(home / "Trash" / "files") == recycled);
}

}  // namespace
