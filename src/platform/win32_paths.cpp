// Full paths, the program's folder and the recycle bin on Windows.
#include <windows.h>
#include <shellapi.h>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

// GetFullPathNameW returns the length without the NUL when the buffer was big enough, and the size
// it needs, NUL included, when not. So n < out.size() means success, and any other n grows the
// buffer to n for another try.
bool resolve_full_path(std::u16string_view path, std::u16string& full) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  // An empty path is refused as an invalid name before the system is asked.
  if (native.empty()) return detail::fail(ERROR_INVALID_NAME);
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    if (n == 0) return detail::fail_system();
    if (n < out.size()) {
      full.assign(out.begin(), out.begin() + n);
      return true;
    }
    out.resize(n);
  }
}

bool executable_path(std::u16string& path) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // A name that does not fit comes back cut to the buffer's size, so n equal to the size doubles
    // the buffer: 260, 520, 1040 and so on.
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return detail::fail_system();
    if (n < name.size()) {
      path.assign(name.begin(), name.begin() + n);
      return true;
    }
    name.resize(name.size() * 2);
  }
}

bool program_data_dir(std::u16string& dir) {
  if (!executable_path(dir)) return false;
  dir.resize(dir.rfind(u'\\') + 1);
  return true;
}

bool send_to_trash(std::u16string_view path) {
  std::u16string full;
  if (!resolve_full_path(path, full)) return false;
  // The shell takes a list of names ended by an empty one.
  std::wstring list(full.begin(), full.end());
  list.append(2, L'\0');
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  // FOF_ALLOWUNDO sends the file to the recycle bin instead of deleting it; the other flags keep
  // the shell from asking or showing anything.
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  const int result = SHFileOperationW(&operation);
  if (result != 0) return detail::fail(result);
  // A cancelled operation is reported as ERROR_CANCELLED, which error_kind maps to
  // ErrorKind::aborted.
  return !operation.fAnyOperationsAborted || detail::fail(ERROR_CANCELLED);
}

}  // namespace platform
