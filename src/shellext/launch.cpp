/*
 * Starts the front end executable that lies beside this DLL, passing it the selection from the
 * shell's data object. The folder comes from the DLL's own path. launch_verify passes one path
 * through ShellExecuteW. launch_create reads every path first and puts them straight on a
 * CreateProcessW command line when they fit; otherwise it writes them to a list file and passes
 * that file's path instead.
 */
#include "launch.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "list_file.h"
#include "module.h"
#include "selection.h"

namespace shellext {

namespace {

bool program_folder(std::wstring& folder) {
  wchar_t path[MAX_PATH];
  if (!module_path(path)) return false;
  folder = path;
  // Cuts at the last backslash: a module path C:\A\ext.dll gives the folder C:\A.
  std::size_t cut = folder.rfind(L'\\');
  if (cut == std::wstring::npos) return false;
  folder.resize(cut);
  return true;
}

// The front end is named by its full path so that a missing Verdanix.exe is never
// replaced by another one found along the search path.
std::wstring program_path(const std::wstring& folder) { return folder + L"\\Verdanix.exe"; }

void shell_start(const std::wstring& folder, const std::wstring& parameters) {
  ShellExecuteW(nullptr, L"open", program_path(folder).c_str(), parameters.c_str(), folder.c_str(),
                SW_SHOWNORMAL);
}

// command_line is not const because CreateProcessW may write into the buffer it is given.
void process_start(const std::wstring& folder, std::wstring& command_line) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(program_path(folder).c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &process)) {
    // Neither handle is waited on, so both are closed at once rather than kept open in the shell's
    // process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace

HRESULT launch_verify(IDataObject* data) {
  std::wstring folder;
  if (!program_folder(folder)) return E_INVALIDARG;
  drop_selection selection;
  std::wstring path;
  if (selection.open(data) != S_OK || !selection.path(0, path)) return E_INVALIDARG;
  std::wstring parameters = L"/verify ";
  append_argument(parameters, path);
  shell_start(folder, parameters);
  return S_OK;
}

HRESULT launch_create(IDataObject* data) {
  std::wstring folder;
  if (!program_folder(folder)) return E_INVALIDARG;
  drop_selection selection;
  if (selection.open(data) != S_OK) return E_INVALIDARG;
  std::vector<std::wstring> paths(selection.count());
  std::size_t length_sum = 0;
  for (UINT i = 0; i < paths.size(); ++i) {
    // One unreadable path fails the whole launch instead of starting with only part of the
    // selection.
    if (!selection.path(i, paths[i])) return E_INVALIDARG;
    length_sum += paths[i].size();
  }
  if (selection_fits_command_line(length_sum, paths.size())) {
    std::wstring command_line = L"/create";
    for (const std::wstring& path : paths) {
      command_line += L' ';
      append_argument(command_line, path);
    }
    // Quotes and doubled backslashes can still push the line past what a process accepts.
    if (command_line.size() < command_line_limit) {
      process_start(folder, command_line);
      return S_OK;
    }
  }
  // Reached when the paths are too long for a command line: they go to a list file and only its
  // path is passed.
  std::wstring list_path = list_file_path(folder);
  if (!write_list_file(list_path, paths)) return E_INVALIDARG;
  std::wstring parameters = L"/create /list ";
  append_argument(parameters, list_path);
  shell_start(folder, parameters);
  return S_OK;
}

}  // namespace shellext
