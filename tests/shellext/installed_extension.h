// A copy of VerdanixShell64.dll and the stand-in Verdanix.exe in a folder of the
// test's own, with the DLL loaded from there.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "com_ptr.h"

extern const CLSID verdanix_clsid;
extern const wchar_t verdanix_clsid_text[];

// The folder that holds the harness, the built DLL and the stand-in front end.
std::wstring harness_folder();
// A new, empty folder under the temporary folder; the name is made unique per run.
std::wstring fresh_temp_folder(const std::wstring& name);
void remove_tree(const std::wstring& folder);

class installed_extension {
 public:
  // Creates `folder`, copies both programs into it and loads the DLL.
  explicit installed_extension(const std::wstring& folder);
  ~installed_extension();
  installed_extension(const installed_extension&) = delete;
  installed_extension& operator=(const installed_extension&) = delete;

  bool loaded() const { return module_ != nullptr; }
  HMODULE module() const { return module_; }
  const std::wstring& folder() const { return folder_; }
  std::wstring dll_path() const { return folder_ + L"\\VerdanixShell64.dll"; }

  HRESULT can_unload_now() const;
  HRESULT get_class_object(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT register_server() const;
  HRESULT unregister_server() const;
  FARPROC export_named(const char* name) const;
  FARPROC export_ordinal(WORD ordinal) const;

  com_ptr<IClassFactory> factory() const;
  // A new extension object, initialized with `selection` when one is given.
  com_ptr<IContextMenu> context_menu(IDataObject* selection) const;

 private:
  std::wstring folder_;
  HMODULE module_ = nullptr;
};
