// The IContextMenu side of CShellExtension: the submenu, its texts and the launches.
#include <climits>
#include <new>

#include "launch.h"
#include "module.h"
#include "resource.h"
#include "shell_extension.h"

namespace shellext {

namespace {

// Offsets added to first_id to form the menu ids; the shell hands these same offsets back to
// GetCommandString and InvokeCommand.
enum command_offset : UINT { create_command = 0, verify_command = 1 };

// Returns a success code whose code part is the number of ids taken. Because offsets start at 0,
// this equals one past the highest offset used: 2 when both entries are added.
HRESULT used_ids(USHORT count) { return MAKE_HRESULT(SEVERITY_SUCCESS, 0, count); }

bool add_entry(HMENU popup, UINT position, UINT id, UINT text_id) {
  wchar_t text[32];
  // A missing string leaves an entry with empty text rather than no entry; a longer string is cut
  // to 31 characters.
  if (LoadStringW(module_handle(), text_id, text, 32) == 0) text[0] = L'\0';
  return InsertMenuW(popup, position, MF_BYPOSITION | MF_STRING, id, text);
}

}  // namespace

STDMETHODIMP CShellExtension::QueryContextMenu(HMENU menu, UINT position, UINT first_id, UINT, UINT flags) {
  // When the shell asks only for the default verb or for no verbs, nothing is added and no ids are
  // taken.
  if (flags & (CMF_DEFAULTONLY | CMF_VERBSONLY | CMF_NOVERBS)) return used_ids(0);
  HMENU popup = CreatePopupMenu();
  if (!popup) return E_FAIL;
  USHORT used = 1;
  bool added = add_entry(popup, 0, first_id + create_command, IDS_CREATE);
  // Verify is offered only when Initialize found exactly one plain file.
  if (added && single_file_ == 1) {
    added = add_entry(popup, 1, first_id + verify_command, IDS_VERIFY);
    used = 2;
  }
  if (!added || !InsertMenuW(menu, position, MF_BYPOSITION | MF_POPUP | MF_STRING,
                             reinterpret_cast<UINT_PTR>(popup), L"&Verdanix")) {
    // The popup is not part of the shell's menu yet, so nothing else would destroy it.
    DestroyMenu(popup);
    return E_FAIL;
  }
  return used_ids(used);
}

STDMETHODIMP CShellExtension::GetCommandString(UINT_PTR command, UINT type, UINT*, CHAR* name, UINT size) {
  if (command != create_command && command != verify_command) return E_FAIL;
  const UINT text_id = command == create_command ? IDS_CREATE : IDS_VERIFY;
  const UINT help_id = command == create_command ? IDS_CREATE_HELP : IDS_VERIFY_HELP;
  const bool help = type == GCS_HELPTEXTA || type == GCS_HELPTEXTW;
  const bool wide = type == GCS_VERBW || type == GCS_HELPTEXTW;
  // Any other request type, such as validation, is answered with S_OK and nothing written.
  if (!help && type != GCS_VERBA && type != GCS_VERBW) return S_OK;
  // LoadString given no room writes a pointer into the buffer instead of text.
  if (!name || size == 0) return E_INVALIDARG;
  const int room = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  if (wide) {
    // For the wide types the buffer holds wchar_t and size counts characters.
    LoadStringW(module_handle(), help ? help_id : text_id, reinterpret_cast<wchar_t*>(name), room);
  } else {
    LoadStringA(module_handle(), help ? help_id : text_id, name, room);
  }
  return S_OK;
}

STDMETHODIMP CShellExtension::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  if (!info) return E_INVALIDARG;
  // A command offset is a small integer in the verb pointer; anything above 16 bits is a verb string.
  const ULONG_PTR verb = reinterpret_cast<ULONG_PTR>(info->lpVerb);
  if (verb >> 16) return E_INVALIDARG;
  if (verb != create_command && verb != verify_command) return E_INVALIDARG;
  try {
    // Allocation failures during the launch become an error code, so no exception leaves the COM
    // call.
    return verb == create_command ? launch_create(data_object_) : launch_verify(data_object_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace shellext
