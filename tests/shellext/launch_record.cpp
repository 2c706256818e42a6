#include "launch_record.h"

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

std::wstring from_utf8(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// For "x /list f\nLIST\nab\n" this gives command_line "x /list f", list_given true, list_read true
// and list "ab\n". With "NOLIST\n" after the first line, only list_given is set. With no newline
// at all, neither flag is set.
launch_record parse_record(const std::string& bytes) {
  launch_record record;
  std::size_t end = bytes.find('\n');
  record.command_line = from_utf8(bytes.substr(0, end));
  if (end == std::string::npos) return record;
  std::string rest = bytes.substr(end + 1);
  record.list_given = !rest.empty();
  if (rest.starts_with("LIST\n")) {
    record.list_read = true;
    record.list = rest.substr(5);
  }
  return record;
}

// The error code swallows a missing folder, which gives no files. Only ".rec" counts, so a record
// still being written under ".part" is never read half done.
std::vector<std::filesystem::path> record_files(const std::wstring& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == L".rec") files.push_back(entry.path());
  }
  return files;
}

void wait_for_process(const std::filesystem::path& record_file) {
  // The file stem is the process id that the front end named the file after. If the process has
  // already gone and cannot be opened, there is nothing to wait for.
  DWORD id = static_cast<DWORD>(std::stoul(record_file.stem().wstring()));
  if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id)) {
    WaitForSingleObject(process, 60000);
    CloseHandle(process);
  }
}

}  // namespace

std::vector<launch_record> wait_for_launches(const std::wstring& folder, std::size_t count) {
  std::vector<std::filesystem::path> files;
  // Polls every 50 ms for up to 60000 ms. All records found are returned, so there may be fewer
  // than `count` after a timeout, or more.
  for (int waited = 0; waited < 60000; waited += 50) {
    files = record_files(folder);
    if (files.size() >= count) break;
    Sleep(50);
  }
  std::vector<launch_record> records;
  for (const auto& file : files) {
    wait_for_process(file);
    std::ifstream in(file, std::ios::binary);
    records.push_back(parse_record(std::string(std::istreambuf_iterator<char>(in), {})));
  }
  return records;
}

std::wstring parameters_of(const std::wstring& command_line) {
  // For "\"C:\\a b\\V.exe\" /verify x", end lands just past the closing quote, and substr(end + 1)
  // skips the space to give "/verify x". A quote that is never closed gives npos + 1, which is 0,
  // and so returns an empty string.
  std::size_t end = command_line.starts_with(L'"') ? command_line.find(L'"', 1) + 1 : command_line.find(L' ');
  if (end == 0 || end == std::wstring::npos || end >= command_line.size()) return L"";
  return command_line.substr(end + 1);
}

std::vector<std::wstring> split_arguments(const std::wstring& parameters) {
  // The first word would be parsed as a program name, with other rules.
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW((L"program " + parameters).c_str(), &count);
  std::vector<std::wstring> out;
  for (int i = 1; arguments && i < count; ++i) out.emplace_back(arguments[i]);
  LocalFree(arguments);
  return out;
}
