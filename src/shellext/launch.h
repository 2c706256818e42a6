// Starting the front end Verdanix.exe from the DLL's folder with the selection.
#pragma once

#include <windows.h>
#include <objidl.h>

namespace shellext {

// "/verify" and the first selected path.
HRESULT launch_verify(IDataObject* selection);

// "/create" and every selected path, or "/create /list" and a list file of them.
HRESULT launch_create(IDataObject* selection);

}  // namespace shellext
