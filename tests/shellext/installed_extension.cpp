#include "installed_extension.h"

#include <filesystem>
#include <system_error>

// Kept as a struct for DllGetClassObject and as braced text; the two must name the same class.
const CLSID verdanix_clsid = {0x6B1E0C4D, 0x92F7, 0x4A3B, {0x8D, 0x15, 0xC0, 0x7E, 0x3A, 0x9B, 0x2F, 0x41}};
const wchar_t verdanix_clsid_text[] = L"{6B1E0C4D-92F7-4A3B-8D15-C07E3A9B2F41}";

std::wstring harness_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path().wstring();
}

// For the name "shellext launch" and process 4120 the folder is "<temp>shellext launch 4120".
// Clearing it first empties anything left by an earlier process with the same id.
std::wstring fresh_temp_folder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L" " + std::to_wstring(GetCurrentProcessId());
  remove_tree(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void remove_tree(const std::wstring& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

installed_extension::installed_extension(const std::wstring& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  const std::wstring from = harness_folder();
  for (const wchar_t* name : {L"VerdanixShell64.dll", L"Verdanix.exe"}) {
    // FALSE lets the copy overwrite an existing file. Returning on the first failed copy skips
    // LoadLibraryW.
    if (!CopyFileW((from + L"\\" + name).c_str(), (folder_ + L"\\" + name).c_str(), FALSE)) return;
  }
  module_ = LoadLibraryW(dll_path().c_str());
}

installed_extension::~installed_extension() {
  if (module_) FreeLibrary(module_);
  remove_tree(folder_);
}

FARPROC installed_extension::export_named(const char* name) const { return GetProcAddress(module_, name); }

// The ordinal travels in the name pointer with its high bits zero, which GetProcAddress reads as
// an ordinal rather than a string.
FARPROC installed_extension::export_ordinal(WORD ordinal) const {
  return GetProcAddress(module_, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
}

namespace {

// Calls an export by name; a missing export reports E_NOTIMPL instead of crashing the harness.
template <class... Arguments>
HRESULT call_export(HMODULE module, const char* name, Arguments... arguments) {
  using function = HRESULT(STDAPICALLTYPE*)(Arguments...);
  FARPROC address = module ? GetProcAddress(module, name) : nullptr;
  if (!address) return E_NOTIMPL;
  return reinterpret_cast<function>(reinterpret_cast<void (*)()>(address))(arguments...);
}

}  // namespace

HRESULT installed_extension::can_unload_now() const { return call_export(module_, "DllCanUnloadNow"); }

HRESULT installed_extension::get_class_object(REFCLSID clsid, REFIID iid, void** out) const {
  // The argument types are named here because deducing them from the call would turn REFCLSID and
  // REFIID into GUID copies.
  return call_export<REFCLSID, REFIID, void**>(module_, "DllGetClassObject", clsid, iid, out);
}

HRESULT installed_extension::register_server() const { return call_export(module_, "DllRegisterServer"); }

HRESULT installed_extension::unregister_server() const { return call_export(module_, "DllUnregisterServer"); }

com_ptr<IClassFactory> installed_extension::factory() const {
  com_ptr<IClassFactory> factory;
  get_class_object(verdanix_clsid, IID_IClassFactory, factory.put());
  return factory;
}

// Only an exact S_OK counts at each step. With a null selection the object comes back
// uninitialized, so tests can call Initialize themselves.
com_ptr<IContextMenu> installed_extension::context_menu(IDataObject* selection) const {
  com_ptr<IContextMenu> menu;
  com_ptr<IClassFactory> made_by = factory();
  if (!made_by || made_by->CreateInstance(nullptr, IID_IContextMenu, menu.put()) != S_OK) return {};
  if (selection) {
    com_ptr<IShellExtInit> init;
    if (menu->QueryInterface(IID_IShellExtInit, init.put()) != S_OK ||
        init->Initialize(nullptr, selection, nullptr) != S_OK) {
      return {};
    }
  }
  return menu;
}
