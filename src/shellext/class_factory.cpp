/*
 * The COM class factory that creates CShellExtension objects. Each factory reports its life to the
 * module through object_created and object_destroyed, so the server stays loaded while a factory
 * exists.
 */
#include "class_factory.h"

#include "create_object.h"
#include "module.h"
#include "shell_extension.h"

namespace shellext {

CShellExtClassFactory::CShellExtClassFactory() { object_created(); }

CShellExtClassFactory::~CShellExtClassFactory() { object_destroyed(); }

STDMETHODIMP CShellExtClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CShellExtClassFactory::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) CShellExtClassFactory::Release() {
  LONG left = InterlockedDecrement(&references_);
  // The local count is returned because the object may already be deleted.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CShellExtClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Aggregation is refused; out has already been set to null.
  if (outer) return CLASS_E_NOAGGREGATION;
  return create_object<CShellExtension>(iid, out);
}

// The server stays loaded while any object lives; locking adds nothing to that.
STDMETHODIMP CShellExtClassFactory::LockServer(BOOL) { return S_OK; }

}  // namespace shellext
