/*
 * Decides where the list file of a long selection goes and writes it. list_file_path moves the
 * file to a subfolder of the roaming application data only when the DLL's folder starts with the
 * Program Files path and that data path is short enough. write_list_file then recreates the file
 * and writes each convertible path as one UTF-8 line.
 */
#include "list_file.h"

#include <windows.h>
#include <shlobj.h>

#include "handle.h"

namespace shellext {

namespace {

constexpr int utf8_line_size = 780;
// Leaves room for "\Verdanix\Verdanix_list.tmp" within MAX_PATH.
constexpr std::size_t app_data_limit = 231;

bool shell_folder(int csidl, std::wstring& folder) {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return false;
  folder = path;
  return true;
}

}  // namespace

std::wstring list_file_path(const std::wstring& program_folder) {
  std::wstring folder = program_folder;
  std::wstring program_files;
  std::wstring app_data;
  if (shell_folder(CSIDL_PROGRAM_FILES, program_files) && program_folder.starts_with(program_files) &&
      shell_folder(CSIDL_APPDATA, app_data) && app_data.size() <= app_data_limit) {
    folder = app_data + L"\\Verdanix";
  }
  return folder + L"\\Verdanix_list.tmp";
}

bool write_list_file(const std::wstring& list_path, const std::vector<std::wstring>& paths) {
  // CREATE_ALWAYS empties a list left by an earlier launch, and share mode 0 keeps others from
  // opening the file while it is written.
  scoped_handle file(CreateFileW(list_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  for (const std::wstring& path : paths) {
    char line[utf8_line_size];
    // A path that is not valid UTF-16 would come out as another name: leave it out too.
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path.c_str(), -1, line, utf8_line_size,
                                   nullptr, nullptr);
    if (size <= 0) continue;
    // The converted size counts the terminating zero, which becomes the newline: "a\b" gives 4
    // bytes, written as a, \, b and a newline.
    line[size - 1] = '\n';
    DWORD written = 0;
    if (!WriteFile(file.get(), line, static_cast<DWORD>(size), &written, nullptr) ||
        written != static_cast<DWORD>(size)) {
      return false;
    }
  }
  return true;
}

}  // namespace shellext
