// Initialize with a selection, the submenu that QueryContextMenu builds, and GetCommandString.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "installed_extension.h"
#include "test_data_object.h"

namespace {

// Expected in English because harness_main sets the thread's UI language before the tests run.
const std::wstring create_text = L"Create Recovery Volumes";
const std::wstring verify_text = L"Verify Recovery Volume";
const std::wstring create_help = L"Create PAR Recovery Volumes for the selected files";
const std::wstring verify_help = L"Verify files by the selected PAR Recovery Volume";

struct menu_item {
  std::wstring text;
  UINT id;
  HMENU submenu;
};

// Texts longer than 127 characters are cut. GetMenuItemID gives -1 for an entry that opens a
// submenu.
std::vector<menu_item> items_of(HMENU menu) {
  std::vector<menu_item> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
    items.push_back({text, GetMenuItemID(menu, i), GetSubMenu(menu, i)});
  }
  return items;
}

// A menu as Explorer hands it over: some entries of its own already in place.
struct explorer_menu {
  // Ids 1 and 2; the tests insert the extension's entry at position 1, between these two.
  explorer_menu() {
    AppendMenuW(menu, MF_STRING, 1, L"Open");
    AppendMenuW(menu, MF_STRING, 2, L"Properties");
  }
  ~explorer_menu() { DestroyMenu(menu); }
  HMENU menu = CreatePopupMenu();
};

// Files and a folder to select, with the attributes that decide the verify entry.
class sample_items {
 public:
  // hidden.txt gets both hidden and read-only, and system.dat gets system. missing.txt is never
  // created.
  sample_items() : folder_(fresh_temp_folder(L"shellext items")) {
    for (const wchar_t* name : {L"plain.txt", L"hidden.txt", L"system.dat"}) std::ofstream(std::filesystem::path(path(name))) << "data";
    CreateDirectoryW(path(L"folder").c_str(), nullptr);
    SetFileAttributesW(path(L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(path(L"system.dat").c_str(), FILE_ATTRIBUTE_SYSTEM);
  }
  ~sample_items() {
    // Clears read-only first; a read-only file cannot be deleted, and remove_tree ignores the
    // failure, so the file would be left behind.
    SetFileAttributesW(path(L"hidden.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(path(L"system.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    remove_tree(folder_);
  }
  std::wstring path(const std::wstring& name) const { return folder_ + L"\\" + name; }

 private:
  std::wstring folder_;
};

class MenuTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    // The SystemFile case depends on this attribute having been set.
    ASSERT_TRUE(GetFileAttributesW(items.path(L"system.dat").c_str()) & FILE_ATTRIBUTE_SYSTEM);
  }
  void TearDown() override {
    EXPECT_EQ(test_data_object::outstanding_media(), 0) << "a storage medium was not released";
    EXPECT_EQ(test_data_object::media_released_locked(), 0) << "a medium was released while locked";
  }

  com_ptr<IContextMenu> menu_for(const std::vector<std::wstring>& names) {
    std::vector<std::wstring> paths;
    for (const std::wstring& name : names) paths.push_back(items.path(name));
    return dll.context_menu(test_data_object::with_paths(paths).get());
  }

  // Declared before items, so it is built first and destroyed after the sample files are gone.
  installed_extension dll{fresh_temp_folder(L"shellext menu")};
  sample_items items;
};

struct selection_case {
  const char* name;
  std::vector<std::wstring> items;
  // 1 means only the create entry is expected; 2 means create and verify.
  USHORT entries;
};

void PrintTo(const selection_case& c, std::ostream* out) { *out << c.name; }

class SelectionTest : public MenuTest, public testing::WithParamInterface<selection_case> {};

TEST_P(SelectionTest, SubmenuHoldsTheEntriesForTheSelection) {
  com_ptr<IContextMenu> extension = menu_for(GetParam().items);
  ASSERT_TRUE(extension);
  explorer_menu explorer;
  const USHORT entries = GetParam().entries;
  // Position 1, with ids from 100 to 200 allowed. The HRESULT's code part must equal the number of
  // ids used, one per submenu entry.
  EXPECT_EQ(extension->QueryContextMenu(explorer.menu, 1, 100, 200, CMF_NORMAL), MAKE_HRESULT(0, 0, entries));

  std::vector<menu_item> top = items_of(explorer.menu);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].text, L"Open");
  EXPECT_EQ(top[2].text, L"Properties");
  EXPECT_EQ(top[1].text, L"&Verdanix");
  // The popup entry itself carries no command id and is not counted in the returned number.
  EXPECT_EQ(top[1].id, static_cast<UINT>(-1));
  ASSERT_NE(top[1].submenu, nullptr);

  std::vector<menu_item> sub = items_of(top[1].submenu);
  ASSERT_EQ(sub.size(), entries);
  EXPECT_EQ(sub[0].text, create_text);
  EXPECT_EQ(sub[0].id, 100u);
  if (entries == 2) {
    EXPECT_EQ(sub[1].text, verify_text);
    EXPECT_EQ(sub[1].id, 101u);
  }
}

// Only a single existing, non-system file gets the verify entry. Hidden and read-only do not stop
// it; a folder, a system file, a missing file or two files do.
INSTANTIATE_TEST_SUITE_P(
    Items, SelectionTest,
    testing::Values(selection_case{"OneFile", {L"plain.txt"}, 2},
                    selection_case{"HiddenReadOnlyFile", {L"hidden.txt"}, 2},
                    selection_case{"OneFolder", {L"folder"}, 1},
                    selection_case{"SystemFile", {L"system.dat"}, 1},
                    selection_case{"MissingFile", {L"missing.txt"}, 1},
                    selection_case{"TwoFiles", {L"plain.txt", L"hidden.txt"}, 1}),
    [](const testing::TestParamInfo<selection_case>& info) { return std::string(info.param.name); });

TEST_F(MenuTest, AnsiDropListIsReadToo) {
  std::wstring wide = items.path(L"plain.txt");
  // Narrowing each character this way gives a correct ANSI path only while the temporary path is
  // ASCII.
  std::string path(wide.begin(), wide.end());
  com_ptr<IContextMenu> extension = dll.context_menu(test_data_object::with_block(ansi_drop_block({path})).get());
  ASSERT_TRUE(extension);
  explorer_menu explorer;
  EXPECT_EQ(extension->QueryContextMenu(explorer.menu, 0, 1, 2, CMF_NORMAL), MAKE_HRESULT(0, 0, 2));
}

struct flags_case {
  UINT flags;
  USHORT entries;
};

void PrintTo(const flags_case& c, std::ostream* out) { *out << "flags " << c.flags; }

class FlagsTest : public MenuTest, public testing::WithParamInterface<flags_case> {};

TEST_P(FlagsTest, SomeFlagsAddNothing) {
  com_ptr<IContextMenu> extension = menu_for({L"plain.txt"});
  ASSERT_TRUE(extension);
  explorer_menu explorer;
  EXPECT_EQ(extension->QueryContextMenu(explorer.menu, 0, 10, 20, GetParam().flags),
            MAKE_HRESULT(0, 0, GetParam().entries));
  // With no entries added, the menu keeps only Explorer's two items.
  EXPECT_EQ(GetMenuItemCount(explorer.menu), GetParam().entries ? 3 : 2);
}

// DEFAULTONLY, VERBSONLY and NOVERBS add nothing, and EXPLORE does not undo DEFAULTONLY. EXPLORE,
// EXTENDEDVERBS and CANRENAME alone still give both entries.
INSTANTIATE_TEST_SUITE_P(Flags, FlagsTest,
                         testing::Values(flags_case{CMF_DEFAULTONLY, 0}, flags_case{CMF_VERBSONLY, 0},
                                         flags_case{CMF_NOVERBS, 0}, flags_case{CMF_EXPLORE | CMF_DEFAULTONLY, 0},
                                         flags_case{CMF_EXPLORE, 2}, flags_case{CMF_EXTENDEDVERBS, 2},
                                         flags_case{CMF_CANRENAME, 2}));

// pFiles is the offset of the names from the start of the block; passing sizeof(DROPFILES) puts
// them right after the header.
std::vector<BYTE> with_header(UINT names_offset, BOOL wide, const std::vector<BYTE>& names) {
  DROPFILES header = {};
  header.pFiles = names_offset;
  header.fWide = wide;
  std::vector<BYTE> block(sizeof header + names.size());
  std::memcpy(block.data(), &header, sizeof header);
  std::copy(names.begin(), names.end(), block.begin() + sizeof header);
  return block;
}

struct bad_selection {
  const char* name;
  std::vector<BYTE> block;
};

void PrintTo(const bad_selection& c, std::ostream* out) { *out << c.name; }

class BadSelectionTest : public MenuTest, public testing::WithParamInterface<bad_selection> {};

TEST_P(BadSelectionTest, InitializeRefusesIt) {
  com_ptr<test_data_object> data = test_data_object::with_block(GetParam().block);
  // Made without a selection, so the bad block reaches Initialize here rather than failing inside
  // context_menu.
  com_ptr<IContextMenu> extension = dll.context_menu(nullptr);
  com_ptr<IShellExtInit> init;
  ASSERT_EQ(extension->QueryInterface(IID_IShellExtInit, init.put()), S_OK);
  EXPECT_EQ(init->Initialize(nullptr, data.get(), nullptr), E_INVALIDARG);
}

// Twelve wide characters and no terminator: a multiple of 16 bytes with the header,
// so no allocation slack can hide the missing end.
const std::vector<BYTE> unterminated(12 * sizeof(wchar_t), 'x');

// ShorterThanHeader has 8 bytes, less than a DROPFILES header. NamesBeyondBlock points at 4096 in
// a much smaller block. UnterminatedLastName holds L"a", its terminator, then L"bc" with no
// terminator at all.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BadSelectionTest,
    testing::Values(bad_selection{"EmptyList", wide_drop_block({})},
                    bad_selection{"LoneTerminator", with_header(sizeof(DROPFILES), TRUE, {0, 0})},
                    bad_selection{"ShorterThanHeader", std::vector<BYTE>(8, 0)},
                    bad_selection{"NamesBeyondBlock", with_header(4096, TRUE, {0, 0, 0, 0})},
                    bad_selection{"UnterminatedList", with_header(sizeof(DROPFILES), TRUE, unterminated)},
                    bad_selection{"UnterminatedLastName",
                                  with_header(sizeof(DROPFILES), TRUE, {'a', 0, 0, 0, 'b', 0, 'c', 0})}),
    [](const testing::TestParamInfo<bad_selection>& info) { return std::string(info.param.name); });

TEST_F(MenuTest, InitializeRefusesDataObjectsWithoutADropList) {
  com_ptr<test_data_object> refusing = test_data_object::with_paths({items.path(L"plain.txt")});
  refusing->refuse();
  com_ptr<test_data_object> wrong_medium = test_data_object::with_paths({items.path(L"plain.txt")});
  wrong_medium->serve_wrong_medium();
  com_ptr<IContextMenu> extension = dll.context_menu(nullptr);
  com_ptr<IShellExtInit> init;
  ASSERT_EQ(extension->QueryInterface(IID_IShellExtInit, init.put()), S_OK);
  EXPECT_EQ(init->Initialize(nullptr, refusing.get(), nullptr), E_INVALIDARG);
  // A data object that serves the drop list on an unexpected medium must be refused just like one
  // that serves nothing.
  EXPECT_EQ(init->Initialize(nullptr, wrong_medium.get(), nullptr), E_INVALIDARG);
}

TEST_F(MenuTest, InitializeHoldsOneReferenceToTheLatestSelection) {
  com_ptr<test_data_object> first = test_data_object::with_paths({items.path(L"plain.txt")});
  com_ptr<test_data_object> second = test_data_object::with_paths({items.path(L"folder")});
  com_ptr<IContextMenu> extension = dll.context_menu(nullptr);
  com_ptr<IShellExtInit> init;
  ASSERT_EQ(extension->QueryInterface(IID_IShellExtInit, init.put()), S_OK);

  ASSERT_EQ(init->Initialize(nullptr, first.get(), nullptr), S_OK);
  // Two references: the test's own and the one the extension took.
  EXPECT_EQ(first->references(), 2);
  ASSERT_EQ(init->Initialize(nullptr, second.get(), nullptr), S_OK);
  // A new selection releases the old one, so the extension never holds two.
  EXPECT_EQ(first->references(), 1);
  EXPECT_EQ(second->references(), 2);
  // A null selection succeeds and only releases the current one.
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(second->references(), 1);

  ASSERT_EQ(init->Initialize(nullptr, first.get(), nullptr), S_OK);
  init.reset();
  extension.reset();
  EXPECT_EQ(first->references(), 1);
  // S_OK means no object of the DLL is still alive after the last references are released.
  EXPECT_EQ(dll.can_unload_now(), S_OK);
}

struct string_case {
  UINT_PTR command;
  UINT type;
  std::wstring expected;
};

void PrintTo(const string_case& c, std::ostream* out) { *out << "command " << c.command << " type " << c.type; }

class CommandStringTest : public MenuTest, public testing::WithParamInterface<string_case> {};

TEST_P(CommandStringTest, GivesTheEntryTexts) {
  com_ptr<IContextMenu> extension = menu_for({L"plain.txt"});
  ASSERT_TRUE(extension);
  const string_case& c = GetParam();
  // GCS_UNICODE picks the wide buffer. The size of 128 counts characters, not bytes.
  if (c.type & GCS_UNICODE) {
    wchar_t text[128];
    ASSERT_EQ(extension->GetCommandString(c.command, c.type, nullptr, reinterpret_cast<CHAR*>(text), 128), S_OK);
    EXPECT_EQ(text, c.expected);
  } else {
    char text[128];
    ASSERT_EQ(extension->GetCommandString(c.command, c.type, nullptr, text, 128), S_OK);
    EXPECT_EQ(std::string(text), std::string(c.expected.begin(), c.expected.end()));
  }
}

// The ANSI cases narrow the expected text character by character, which holds because all four
// texts are ASCII.
INSTANTIATE_TEST_SUITE_P(Strings, CommandStringTest,
                         testing::Values(string_case{0, GCS_VERBW, create_text},
                                         string_case{0, GCS_HELPTEXTW, create_help},
                                         string_case{1, GCS_VERBW, verify_text},
                                         string_case{1, GCS_HELPTEXTW, verify_help},
                                         string_case{0, GCS_VERBA, create_text},
                                         string_case{0, GCS_HELPTEXTA, create_help},
                                         string_case{1, GCS_VERBA, verify_text},
                                         string_case{1, GCS_HELPTEXTA, verify_help}));

TEST_F(MenuTest, CommandStringEdges) {
  com_ptr<IContextMenu> extension = menu_for({L"plain.txt"});
  ASSERT_TRUE(extension);
  wchar_t wide[16];
  char narrow[16];
  for (UINT type : {GCS_VERBA, GCS_HELPTEXTA, GCS_VERBW, GCS_HELPTEXTW, GCS_VALIDATEW}) {
    // Id 2 is past both entries, so every request type fails with E_FAIL, VALIDATEW included.
    EXPECT_EQ(extension->GetCommandString(2, type, nullptr, narrow, 16), E_FAIL) << type;
  }

  // A request the extension does not serve succeeds without touching the buffer.
  std::wmemset(wide, L'x', 16);
  EXPECT_EQ(extension->GetCommandString(0, GCS_VALIDATEW, nullptr, reinterpret_cast<CHAR*>(wide), 16), S_OK);
  EXPECT_EQ(std::wstring(wide, 16), std::wstring(16, L'x'));

  // The text is cut to the buffer, terminator included.
  ASSERT_EQ(extension->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<CHAR*>(wide), 5), S_OK);
  EXPECT_EQ(std::wstring(wide), L"Crea");
  ASSERT_EQ(extension->GetCommandString(1, GCS_VERBA, nullptr, narrow, 5), S_OK);
  EXPECT_EQ(std::string(narrow), "Veri");

  // With no room at all nothing may be written.
  std::wmemset(wide, L'x', 16);
  // A size of 0 must be refused with E_INVALIDARG.
  EXPECT_EQ(extension->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<CHAR*>(wide), 0), E_INVALIDARG);
  EXPECT_EQ(std::wstring(wide, 16), std::wstring(16, L'x'));
}

}  // namespace
