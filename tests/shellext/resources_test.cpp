// The DLL's resources: string table in six languages, version information, manifest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "installed_extension.h"

namespace {

// Every test loads its own DLL copy; SetUp stops a test whose DLL failed to load.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dll.loaded()); }

  // Strings 1 to 4 of one language, read from the string block that holds ids 0 to 15.
  std::vector<std::wstring> strings(LANGID language) const {
    // Resource type 6 is RT_STRING; the lookup is for the exact language, and a language without a
    // block returns an empty list that fails the comparison.
    HRSRC found = FindResourceExW(dll.module(), MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), language);
    if (!found) return {};
    // A string block is a run of entries, each a WORD count followed by that many characters with
    // no terminator.
    const wchar_t* entry = static_cast<const wchar_t*>(LockResource(LoadResource(dll.module(), found)));
    std::vector<std::wstring> out;
    // Entry 0 is stepped over unread; for the others, L"Create Recovery Volumes" has count 23, and
    // the pointer advances 24 wchar_t to the next entry.
    for (int id = 0; id <= 4; ++id) {
      if (id > 0) out.emplace_back(entry + 1, *entry);
      entry += 1 + *entry;
    }
    return out;
  }

  installed_extension dll{fresh_temp_folder(L"shellext resources")};
};

struct language_case {
  const char* name;
  LANGID language;
  std::vector<std::wstring> texts;
};

void PrintTo(const language_case& c, std::ostream* out) { *out << c.name; }

class StringTableTest : public ResourcesTest, public testing::WithParamInterface<language_case> {};

// The whole list is compared, so the order and the count of four both matter.
TEST_P(StringTableTest, HoldsTheFourTexts) { EXPECT_EQ(strings(GetParam().language), GetParam().texts); }

INSTANTIATE_TEST_SUITE_P(
    Languages, StringTableTest,
    testing::Values(
        language_case{"English", 1033,
                      {L"Create Recovery Volumes", L"Verify Recovery Volume",
                       L"Create PAR Recovery Volumes for the selected files",
                       L"Verify files by the selected PAR Recovery Volume"}},
        language_case{"Italian", 1040,
                      {L"Crea Volumi di Recupero", L"Verifica Volumi di Recupero",
                       L"Crea i Volumi di Recupero PAR per i file selezionati",
                       L"Verifica i file utilizzando i Volumi di Recupero PAR selezionati"}},
        language_case{"Japanese", 1041,
                      {L"リカバリ・ファイルを作成", L"リカバリ・ファイルで検査",
                       L"選択したファイルに対してリカバリ・ファイルを作成する",
                       L"選択したリカバリ・ファイルを使ってファイルを検査する"}},
        language_case{"Dutch", 1043,
                      {L"Creeer Herstelvolumes", L"Verifieer Herstelvolumes",
                       L"Creeer PAR Herstelvolumes voor de geselecteerde bestanden",
                       L"Verifieer bestanden met het geselecteerde PAR Herstelvolume"}},
        language_case{"Russian", 1049,
                      {L"Создать файл восстановления", L"Проверить файл восстановления",
                       L"Создать PAR файл восстановления для выбранных файлов",
                       L"Проверить файлы выбранным PAR файлом для восстановления"}},
        language_case{"ChineseSimplified", 2052,
                      {L"创建恢复文件", L"校验恢复文件", L"为选中的文件创建PAR恢复文件",
                       L"用选中的PAR恢复文件进行校验"}}),
    [](const testing::TestParamInfo<language_case>& info) { return std::string(info.param.name); });

TEST_F(ResourcesTest, VersionInformation) {
  DWORD ignored = 0;
  // The first call gives the size of the version block, and the second fills a buffer of that
  // size.
  DWORD size = GetFileVersionInfoSizeW(dll.dll_path().c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(dll.dll_path().c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query "\\" returns the fixed-size VS_FIXEDFILEINFO part.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  const std::pair<const wchar_t*, const wchar_t*> values[] = {
      {L"FileDescription", L"64-bit Shell Extension for Verdanix"},
      {L"FileVersion", L"1.2.0.1"},
      {L"ProductName", L"Verdanix"},
      {L"ProductVersion", L"1.2.0"},
      {L"OriginalFilename", L"VerdanixShell64.dll"},
  };
  // ASSERT stops at the first name the string table lacks, so later names are not reported.
  for (const auto& [name, expected] : values) {
    wchar_t* value = nullptr;
    // Each name is looked up in the string table under the key 040904B0.
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), expected);
  }
}

TEST_F(ResourcesTest, ManifestAsksForDpiAwarenessAndAdministrator) {
  // Type 24 is RT_MANIFEST and name 2 is the ISOLATIONAWARE manifest id.
  HRSRC found = FindResourceW(dll.module(), MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(dll.module(), found)));
  // The resource is not NUL-terminated, so its length comes from SizeofResource.
  std::string manifest(text, SizeofResource(dll.module(), found));
  // These are plain substring searches, so the attribute spelling and quoting must match exactly.
  EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
  EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
}

}  // namespace
