/*
 * Implements the extension object's reference counting and IShellExtInit. The constructor and
 * destructor adjust the module's live count. Initialize keeps one reference to the shell's data
 * object, dropping any earlier one, and reads whether the selection is a single plain file.
 * QueryContextMenu and InvokeCommand later use that flag and that data object.
 */
#include "shell_extension.h"

#include <new>

#include "module.h"
#include "selection.h"

namespace shellext {

CShellExtension::CShellExtension() { object_created(); }

CShellExtension::~CShellExtension() {
  if (data_object_) data_object_->Release();
  object_destroyed();
}

STDMETHODIMP CShellExtension::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown always yields the IShellExtInit pointer, so the object's identity stays the same
  // whichever interface it is asked from.
  if (IsEqualIID(iid, IID_IShellExtInit) || IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IShellExtInit*>(this);
  } else if (IsEqualIID(iid, IID_IContextMenu)) {
    *out = static_cast<IContextMenu*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CShellExtension::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) CShellExtension::Release() {
  LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CShellExtension::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  if (data_object_) {
    data_object_->Release();
    data_object_ = nullptr;
  }
  if (!data) return S_OK;
  data_object_ = data;
  data_object_->AddRef();
  try {
    return read_single_file_flag();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CShellExtension::read_single_file_flag() {
  drop_selection selection;
  if (selection.open(data_object_) != S_OK || selection.count() == 0) return E_INVALIDARG;
  single_file_ = 0;
  if (selection.count() == 1) {
    std::wstring path;
    if (!selection.path(0, path)) return E_INVALIDARG;
    // Unreadable attributes are all bits set, which counts as a system folder.
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A plain file with only FILE_ATTRIBUTE_ARCHIVE (0x20) masks to 0 and sets the flag; a folder
    // (0x10) does not.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) == 0) single_file_ = 1;
  }
  return S_OK;
}

}  // namespace shellext
