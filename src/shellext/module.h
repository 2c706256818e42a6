// Process-wide state of VerdanixShell64: the module handle, the count of live
// COM objects, and the identity under which the extension is registered.
#pragma once

#include <windows.h>

#define VERDANIX_CLSID_TEXT L"{6B1E0C4D-92F7-4A3B-8D15-C07E3A9B2F41}"
#define VERDANIX_EXTENSION_NAME L"Verdanix Shell Extension"

namespace shellext {

extern const CLSID verdanix_clsid;

// Set once when the DLL is attached; resources and the DLL's own path come from it.
HINSTANCE module_handle();

// Every class factory and extension object counts itself here for its lifetime.
void object_created();
void object_destroyed();
LONG object_count();

// The DLL's full path in a buffer of MAX_PATH characters; false when it does not fit.
bool module_path(wchar_t (&path)[MAX_PATH]);

}  // namespace shellext
