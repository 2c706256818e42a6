// Creates a COM object and hands out the requested interface as its first reference.
#pragma once

#include <windows.h>

#include <new>

namespace shellext {

template <class Object>
HRESULT create_object(REFIID iid, void** out) {
  *out = nullptr;
  Object* object = new (std::nothrow) Object;
  if (!object) return E_OUTOFMEMORY;
  // The temporary reference deletes the object again when the interface is refused.
  object->AddRef();
  HRESULT result = object->QueryInterface(iid, out);
  object->Release();
  return result;
}

}  // namespace shellext
