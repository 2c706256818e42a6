// Profile files on Windows: the system's profile API.
#include <windows.h>

#include <algorithm>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/profile.h"

namespace platform {

namespace {

// Section and key names for the W functions (they stop at a NUL anyway).
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

struct ProfileFile::State {
  std::wstring path;
};

ProfileFile::ProfileFile() : state_(std::make_unique<State>()) {}
ProfileFile::~ProfileFile() = default;

bool ProfileFile::open(std::u16string_view path) { return detail::wide_path(path, state_->path); }

std::u16string ProfileFile::get(std::u16string_view section, std::u16string_view key,
                                size_t limit) const {
  std::wstring value(std::min<size_t>(limit, 65535) + 1, L'\0');
  const DWORD n =
      GetPrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), L"", value.data(),
                               static_cast<DWORD>(value.size()), state_->path.c_str());
  return std::u16string(value.begin(), value.begin() + std::min<size_t>(n, limit));
}

uint32_t ProfileFile::get_number(std::u16string_view section, std::u16string_view key) const {
  return GetPrivateProfileIntW(wide(section).c_str(), wide(key).c_str(), 0, state_->path.c_str());
}

bool ProfileFile::set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  return WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), wide(value).c_str(),
                                    state_->path.c_str()) ||
         detail::fail_system();
}

bool ProfileFile::remove(std::u16string_view section, std::u16string_view key) {
  // Removing a key that is not there is no failure.
  WritePrivateProfileStringW(wide(section).c_str(), wide(key).c_str(), nullptr,
                             state_->path.c_str());
  return true;
}

bool ProfileFile::save() {
  // All nulls: the system writes out what it may still hold of the file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, state_->path.c_str());
  // A file that was never written to does not exist yet.
  const HANDLE h =
      CreateFileW(state_->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return detail::fail_system();
  CloseHandle(h);
  return true;
}

bool ProfileFile::remove_file() {
  return DeleteFileW(state_->path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
         detail::fail_system();
}

}  // namespace platform
