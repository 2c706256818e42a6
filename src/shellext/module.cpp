/*
 * Holds the DLL's process-wide state and its COM entry points. DllMain records the module handle
 * that resources and the DLL path come from. Objects adjust a shared live count through
 * interlocked calls, and DllCanUnloadNow lets the DLL go only at 0. DllGetClassObject hands out a
 * class factory for one CLSID only.
 */
#include "module.h"

#include <objbase.h>

#include "class_factory.h"
#include "create_object.h"

namespace shellext {

const CLSID verdanix_clsid = {0x6B1E0C4D, 0x92F7, 0x4A3B, {0x8D, 0x15, 0xC0, 0x7E, 0x3A, 0x9B, 0x2F, 0x41}};

namespace {
HINSTANCE instance = nullptr;
LONG live_objects = 0;
}  // namespace

HINSTANCE module_handle() { return instance; }

void object_created() { InterlockedIncrement(&live_objects); }

void object_destroyed() { InterlockedDecrement(&live_objects); }

// A compare-exchange of 0 with 0 changes nothing and returns the current value, so this is an
// atomic read.
LONG object_count() { return InterlockedCompareExchange(&live_objects, 0, 0); }

bool module_path(wchar_t (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short.
  return length != 0 && length < MAX_PATH;
}

}  // namespace shellext

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) shellext::instance = instance;
  return TRUE;
}

STDAPI DllCanUnloadNow() { return shellext::object_count() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, shellext::verdanix_clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return shellext::create_object<shellext::CShellExtClassFactory>(iid, out);
}
