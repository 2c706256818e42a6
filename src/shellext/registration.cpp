// Self-registration under HKEY_CURRENT_USER, so that no administrator rights are needed.
#include <windows.h>
#include <olectl.h>

#include "module.h"

namespace {

// Each key path is built by joining adjacent literals, so all paths are compile-time constants
// relative to HKEY_CURRENT_USER.
#define CLASSES L"Software\\Classes\\"
#define HANDLERS L"\\shellex\\ContextMenuHandlers"

constexpr const wchar_t* clsid_key = CLASSES L"CLSID\\" VERDANIX_CLSID_TEXT;
constexpr const wchar_t* server_key = CLASSES L"CLSID\\" VERDANIX_CLSID_TEXT L"\\InprocServer32";
// The handler is registered for all files (*) and for folders (Directory), with the class id as
// each key's default value.
constexpr const wchar_t* handler_keys[] = {
    CLASSES L"*" HANDLERS L"\\" VERDANIX_EXTENSION_NAME,
    CLASSES L"Directory" HANDLERS L"\\" VERDANIX_EXTENSION_NAME,
};
// Deleted in this order: a key goes only once its subkeys are gone.
constexpr const wchar_t* owned_keys[] = {server_key, clsid_key, handler_keys[0], handler_keys[1]};
// The parents of each handler key, innermost first; removed while they are left empty.
constexpr const wchar_t* parent_chains[][3] = {
    {CLASSES L"*" HANDLERS, CLASSES L"*\\shellex", CLASSES L"*"},
    {CLASSES L"Directory" HANDLERS, CLASSES L"Directory\\shellex", CLASSES L"Directory"},
};
constexpr const wchar_t* approved_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

class registry_key {
 public:
  registry_key() = default;
  ~registry_key() { close(); }
  registry_key(const registry_key&) = delete;
  registry_key& operator=(const registry_key&) = delete;

  bool create(const wchar_t* path) {
    // Creates the key, or opens it when it already exists, asking only for the right to set
    // values.
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                           nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  bool open(const wchar_t* path, REGSAM access) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key_) == ERROR_SUCCESS;
  }
  bool set_string(const wchar_t* name, const wchar_t* value) {
    // The size is in bytes and counts the terminating zero: "Apartment" has 9 characters, so 20
    // bytes.
    DWORD size = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) == ERROR_SUCCESS;
  }
  // True only when index 0 yields neither a subkey nor a value. A name longer than the
  // 128-character buffer returns a different error and so counts as not empty.
  bool empty() const {
    wchar_t name[128];
    DWORD length = 128;
    if (RegEnumKeyExW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS) {
      return false;
    }
    length = 128;
    return RegEnumValueW(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
  }
  HKEY get() const { return key_; }
  void close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

bool delete_key(const wchar_t* path) { return RegDeleteKeyW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS; }

}  // namespace

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  // The DLL path is read first so that nothing is written when it does not fit.
  if (!shellext::module_path(path)) return E_FAIL;
  {
    // Each key lives in its own block so that its handle is closed before the next key is created.
    registry_key key;
    if (!key.create(clsid_key)) return E_FAIL;
  }
  {
    registry_key key;
    if (!key.create(server_key) || !key.set_string(nullptr, path) ||
        !key.set_string(L"ThreadingModel", L"Apartment")) {
      return E_FAIL;
    }
  }
  for (const wchar_t* handler : handler_keys) {
    registry_key key;
    if (!key.create(handler) || !key.set_string(nullptr, VERDANIX_CLSID_TEXT)) return E_FAIL;
  }
  registry_key approved;
  // Without the Approved key the shell asks for no approval: nothing more to do.
  if (!approved.open(approved_key, KEY_SET_VALUE)) return S_OK;
  return approved.set_string(VERDANIX_CLSID_TEXT, VERDANIX_EXTENSION_NAME) ? S_OK : E_FAIL;
}

STDAPI DllUnregisterServer() {
  int failures = 0;
  // Every deletion is attempted even after one fails; the failures only decide the result.
  for (const wchar_t* key : owned_keys) {
    if (!delete_key(key)) ++failures;
  }
  for (const auto& chain : parent_chains) {
    for (const wchar_t* parent : chain) {
      registry_key key;
      if (!key.open(parent, KEY_READ)) continue;
      // A parent that still holds something stops the chain, since the parents outside it then
      // contain it too; a parent that cannot be opened is skipped.
      if (!key.empty()) break;
      key.close();
      if (!delete_key(parent)) ++failures;
    }
  }
  registry_key approved;
  if (approved.open(approved_key, KEY_SET_VALUE) &&
      RegDeleteValueW(approved.get(), VERDANIX_CLSID_TEXT) != ERROR_SUCCESS) {
    ++failures;
  }
  return failures == 0 ? S_OK : E_FAIL;
}
