// The context-menu extension object: one per context menu that Explorer shows.
#pragma once

#include <windows.h>
#include <shlobj.h>

namespace shellext {

class CShellExtension final : public IShellExtInit, public IContextMenu {
 public:
  CShellExtension();
  ~CShellExtension();
  CShellExtension(const CShellExtension&) = delete;
  CShellExtension& operator=(const CShellExtension&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY class_key) override;

  STDMETHODIMP QueryContextMenu(HMENU menu, UINT position, UINT first_id, UINT last_id, UINT flags) override;
  STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  STDMETHODIMP GetCommandString(UINT_PTR command, UINT type, UINT* reserved, CHAR* name, UINT size) override;

 private:
  HRESULT read_single_file_flag();

  LONG references_ = 0;
  IDataObject* data_object_ = nullptr;
  // 1 when the selection is one item that is neither a folder nor a system file.
  LONG single_file_ = 0;
};

}  // namespace shellext
