// DllRegisterServer and DllUnregisterServer, read back from the current user's registry.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "installed_extension.h"

namespace {

// Every key below is a path under HKEY_CURRENT_USER; key_exists, create_key, set_value and
// read_string all open it against that root.
const std::wstring classes = L"Software\\Classes\\";
const std::wstring server_key = classes + L"CLSID\\" + verdanix_clsid_text + L"\\InprocServer32";
const std::wstring clsid_key = classes + L"CLSID\\" + verdanix_clsid_text;
const std::wstring file_handler = classes + L"*\\shellex\\ContextMenuHandlers\\Verdanix Shell Extension";
const std::wstring folder_handler = classes + L"Directory\\shellex\\ContextMenuHandlers\\Verdanix Shell Extension";
const std::wstring extensions_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions";
const std::wstring approved_key = extensions_key + L"\\Approved";

// Any failure to open counts as absent, whatever the error code is, so an unreadable key also
// reads as missing.
bool key_exists(const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// ASSERT_EQ here returns only from this helper; the failure is still recorded, but the calling
// test carries on.
void create_key(const std::wstring& path) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The byte count includes the terminating NUL, so L"kept" is stored as 5 wchar_t, 10 bytes;
// passing L"" as the name sets the key's default value.
void set_value(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(), size), ERROR_SUCCESS);
}

// The status starts as ERROR_FILE_NOT_FOUND, and size is in bytes as RegGetValueW reports it.
struct registry_string {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::wstring value;
};

// The buffer holds 1024 wchar_t, 2048 bytes; RRF_RT_ANY accepts every value type and RRF_NOEXPAND
// keeps REG_EXPAND_SZ text as stored. A null name reads the default value, which gives
// ERROR_FILE_NOT_FOUND on a key without one.
registry_string read_string(const std::wstring& path, const wchar_t* name) {
  registry_string out;
  std::vector<wchar_t> buffer(1024);
  out.size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  out.status = RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &out.type,
                            buffer.data(), &out.size);
  // The reported size includes the NUL, which is dropped: L"Apartment" comes back as 20 bytes, 20
  // / 2 - 1 = 9 characters.
  if (out.status == ERROR_SUCCESS) out.value.assign(buffer.data(), out.size / sizeof(wchar_t) - 1);
  return out;
}

void expect_string(const std::wstring& path, const wchar_t* name, const std::wstring& expected) {
  // The wide path is narrowed one character at a time for the trace, which keeps ASCII paths
  // readable.
  SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()));
  registry_string got = read_string(path, name);
  // A missing value stops here, so the type, text and size checks only run on a value that was
  // read.
  ASSERT_EQ(got.status, ERROR_SUCCESS);
  EXPECT_EQ(got.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(got.value, expected);
  // The stored size counts the terminating NUL.
  EXPECT_EQ(got.size, (expected.size() + 1) * sizeof(wchar_t));
}

// Each test gets its own DLL copy in a fresh temp folder. SetUp refuses to run unless none of the
// keys it will write exist yet, so whatever TearDown deletes was made by the test.
class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    // The harness runs in a wine prefix made for it, where nothing else has registered.
    ASSERT_FALSE(key_exists(classes + L"*")) << "the registry is not fresh";
    ASSERT_FALSE(key_exists(classes + L"Directory")) << "the registry is not fresh";
    ASSERT_FALSE(key_exists(clsid_key)) << "the registry is not fresh";
    // Recorded so TearDown removes the Shell Extensions key only if the test brought it into
    // being.
    had_extensions_key = key_exists(extensions_key);
  }
  void TearDown() override {
    // Runs after every test, passed or failed; results are ignored because a successful unregister
    // already removed these trees.
    for (const std::wstring& key : {classes + L"*", classes + L"Directory", clsid_key}) {
      RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    }
    // RegCreateKeyExW in create_key makes missing parents too, so if the Shell Extensions key was
    // absent before, the whole key goes; otherwise only its Approved subkey.
    RegDeleteTreeW(HKEY_CURRENT_USER, (had_extensions_key ? approved_key : extensions_key).c_str());
  }

  // The loaded module's full file name, the text DllRegisterServer is expected to store as
  // InprocServer32's default value; it is limited to MAX_PATH characters.
  std::wstring loaded_path() const {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(dll.module(), path, MAX_PATH);
    return path;
  }

  installed_extension dll{fresh_temp_folder(L"shellext registration")};
  bool had_extensions_key = false;
};

TEST_F(RegistrationTest, RegisterWritesTheEntriesAndUnregisterTakesThemAway) {
  // The registration is made in the state SetUp checked, with no Approved key present.
  ASSERT_EQ(dll.register_server(), S_OK);
  EXPECT_TRUE(key_exists(clsid_key));
  // The CLSID key is made but carries no default value of its own.
  EXPECT_EQ(read_string(clsid_key, nullptr).status, ERROR_FILE_NOT_FOUND);
  expect_string(server_key, nullptr, loaded_path());
  expect_string(server_key, L"ThreadingModel", L"Apartment");
  expect_string(file_handler, nullptr, verdanix_clsid_text);
  expect_string(folder_handler, nullptr, verdanix_clsid_text);
  // Without an Approved key there is nothing to approve, and none is made.
  EXPECT_FALSE(key_exists(approved_key));
  // Registering over existing entries still succeeds.
  EXPECT_EQ(dll.register_server(), S_OK);

  ASSERT_EQ(dll.unregister_server(), S_OK);
  for (const std::wstring& key : {server_key, clsid_key, file_handler, folder_handler}) {
    EXPECT_FALSE(key_exists(key)) << std::string(key.begin(), key.end());
  }
  // The parents were made for the handlers alone, so they go with them.
  EXPECT_FALSE(key_exists(classes + L"*"));
  EXPECT_FALSE(key_exists(classes + L"Directory"));

  // A second unregister, with nothing left to remove, reports E_FAIL rather than S_OK.
  EXPECT_EQ(dll.unregister_server(), E_FAIL);
}

TEST_F(RegistrationTest, ApprovedValueIsSetAndRemovedWhenTheKeyExists) {
  // Made before registering, so the registration finds the Approved key already present.
  create_key(approved_key);
  ASSERT_EQ(dll.register_server(), S_OK);
  // The Approved value is named by the CLSID text and holds the handler's name.
  expect_string(approved_key, verdanix_clsid_text, L"Verdanix Shell Extension");

  ASSERT_EQ(dll.unregister_server(), S_OK);
  EXPECT_EQ(read_string(approved_key, verdanix_clsid_text).status, ERROR_FILE_NOT_FOUND);
  // Only the value goes; the Approved key, made by the test, stays.
  EXPECT_TRUE(key_exists(approved_key));
  EXPECT_EQ(dll.unregister_server(), E_FAIL);
}

// One registry state prepared before a register and unregister round trip, with the keys that must
// survive it and the keys that must be gone afterwards.
struct parent_case {
  const char* name;
  std::wstring key;          // made before registering
  const wchar_t* value;      // the name of a value set on it ("" is the default value), or none
  std::vector<std::wstring> kept;
  std::vector<std::wstring> removed;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const parent_case& c, std::ostream* out) { *out << c.name; }

class ParentChainTest : public RegistrationTest, public testing::WithParamInterface<parent_case> {};

TEST_P(ParentChainTest, OnlyEmptiedParentsAreRemoved) {
  const parent_case& c = GetParam();
  create_key(c.key);
  // A null value means the key is made empty; an empty name sets its default value.
  if (c.value) set_value(c.key, c.value, L"kept");
  ASSERT_EQ(dll.register_server(), S_OK);
  ASSERT_EQ(dll.unregister_server(), S_OK);
  for (const std::wstring& key : c.kept) EXPECT_TRUE(key_exists(key)) << std::string(key.begin(), key.end());
  for (const std::wstring& key : c.removed) EXPECT_FALSE(key_exists(key)) << std::string(key.begin(), key.end());
}

// OtherHandler keeps the shared ContextMenuHandlers chain under * alive while the Directory chain
// goes. ValueOnDirectory and DefaultValueOnStar show that a named or a default value keeps a key,
// while the shellex child under it is still removed. The last case puts a 200-character subkey
// beside shellex, and that sibling must keep * alive.
INSTANTIATE_TEST_SUITE_P(
    Chains, ParentChainTest,
    testing::Values(
        parent_case{"OtherHandler", classes + L"*\\shellex\\ContextMenuHandlers\\Other", nullptr,
                    {classes + L"*\\shellex\\ContextMenuHandlers\\Other"},
                    {file_handler, classes + L"Directory"}},
        parent_case{"ValueOnDirectory", classes + L"Directory", L"EditFlags",
                    {classes + L"Directory"},
                    {classes + L"Directory\\shellex", classes + L"*"}},
        parent_case{"DefaultValueOnStar", classes + L"*", L"",
                    {classes + L"*"},
                    {classes + L"*\\shellex", classes + L"Directory"}},
        parent_case{"SubkeyNameLongerThanTheBuffer", classes + L"*\\" + std::wstring(200, L'k'), nullptr,
                    {classes + L"*\\" + std::wstring(200, L'k')},
                    {classes + L"*\\shellex"}}),
    [](const testing::TestParamInfo<parent_case>& info) { return std::string(info.param.name); });

}  // namespace
