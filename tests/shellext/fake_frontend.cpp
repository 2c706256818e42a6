// Stands in for the front end Verdanix.exe: records the command line it was given
// and, for "/list <file>", the list file's bytes at the time of the launch.
// The record goes beside this program as <process id>.rec.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

bool read_file(const wchar_t* path, std::string& content) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return true;
}

bool write_file(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
            written == content.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int wmain() {
  const wchar_t* command_line = GetCommandLineW();
  std::string record = utf8(command_line) + "\n";
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(command_line, &count);
  for (int i = 0; arguments && i + 1 < count; ++i) {
    if (std::wstring(arguments[i]) != L"/list") continue;
    std::string list;
    record += read_file(arguments[i + 1], list) ? "LIST\n" + list : "NOLIST\n";
    break;
  }
  LocalFree(arguments);

  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::wstring folder(self);
  folder.resize(folder.rfind(L'\\') + 1);
  std::wstring name = folder + std::to_wstring(GetCurrentProcessId());
  // Written under another name first, so that the harness never sees half a record.
  if (!write_file(name + L".part", record)) return 1;
  return MoveFileW((name + L".part").c_str(), (name + L".rec").c_str()) ? 0 : 1;
}
