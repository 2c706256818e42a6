// The class factory that Explorer obtains through DllGetClassObject.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace shellext {

// The reference count starts at 0, so callers take the first reference through QueryInterface.
// Release deletes the factory at zero, so it must be made with new.
class CShellExtClassFactory final : public IClassFactory {
 public:
  CShellExtClassFactory();
  ~CShellExtClassFactory();
  CShellExtClassFactory(const CShellExtClassFactory&) = delete;
  CShellExtClassFactory& operator=(const CShellExtClassFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  // Changed only through Interlocked calls, so threads can share the factory.
  LONG references_ = 0;
};

}  // namespace shellext
