// Files, folders and their information on Windows.
#include <windows.h>

#include <algorithm>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

// ReadFile and WriteFile take a DWORD count, so larger requests are split into pieces of at most 1
// GiB.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

// The handle is stored as intptr_t, with -1 meaning closed.
HANDLE handle_of(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

uint64_t to_u64(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

int64_t to_i64(DWORD high, DWORD low) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// dir joined with name; a drive ("C:") or a trailing separator needs none.
std::wstring join(std::u16string_view dir, std::u16string_view name) {
  // "dir" with "x" gives "dir\x"; "C:" with "x" gives "C:x", and "dir\" gets no second separator.
  std::wstring path(dir.begin(), dir.end());
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/' && path.back() != L':') {
    path += L'\\';
  }
  path.append(name.begin(), name.end());
  return path;
}

// What a link or other reparse point leads to.
bool target_information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Opened without the FILE_FLAG_OPEN_REPARSE_POINT flag, the handle leads to the link's target,
  // and FILE_FLAG_BACKUP_SEMANTICS lets a folder open too. No access rights are asked for, only
  // information.
  const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return detail::fail_system();
  const bool ok = GetFileInformationByHandle(h, &info) || detail::fail_system();
  CloseHandle(h);
  return ok;
}

// The fields of info that a file's attributes, size and time give.
void set_attributes(FileInfo& info, DWORD attributes, int64_t size, uint64_t last_write) {
  info.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A device never counts as a folder. Both folders and devices report size 0.
  info.is_special = !info.is_directory && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
  info.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  info.size = info.is_directory || info.is_special ? 0 : size;
  info.last_write = last_write;
}

// Closes the search on every return from list_directory.
struct FindHandle {
  HANDLE h;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

}  // namespace

bool File::open(std::u16string_view path, OpenMode mode) {
  // Any handle already held is closed first, so reopening a File never leaks it, even when the new
  // open fails.
  close();
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  // These defaults serve read_write: read and write access, others may only read, and the file
  // must already exist.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (mode) {
    case OpenMode::read:
      access = GENERIC_READ;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    case OpenMode::read_write: break;
    case OpenMode::create_new: disposition = CREATE_NEW; break;
    case OpenMode::create_always: disposition = CREATE_ALWAYS; break;
    case OpenMode::open_always: disposition = OPEN_ALWAYS; break;
    // A temporary file is shared with no one and is deleted by the system when its handle closes.
    case OpenMode::temporary:
      share = 0;
      disposition = CREATE_NEW;
      flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE;
      break;
    // Others may read, rename or delete a file created this way while it is open.
    case OpenMode::create_movable:
      share = FILE_SHARE_READ | FILE_SHARE_DELETE;
      disposition = CREATE_NEW;
      break;
    // hold reads an existing file while letting others read, write, rename or delete it.
    case OpenMode::hold:
      access = GENERIC_READ;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      break;
    case OpenMode::open_private:
      disposition = OPEN_ALWAYS;
      // The link itself is opened, so that it can be refused below.
      flags |= FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_RANDOM_ACCESS;
      break;
  }
  // A device is refused before it is opened; GetFileType below catches the
  // device names (CON, a pipe) that report no attributes of their own.
  const DWORD existing = GetFileAttributesW(native.c_str());
  // An existing path whose attributes mark a device fails with ERROR_INVALID_FUNCTION before
  // anything is opened.
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DEVICE) != 0) {
    return detail::fail(ERROR_INVALID_FUNCTION);
  }
  const HANDLE h = CreateFileW(native.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return detail::fail_system();
  // Device names such as CON open too; only files on a disk are files here.
  DWORD refusal = GetFileType(h) == FILE_TYPE_DISK ? 0 : ERROR_INVALID_FUNCTION;
  // Because open_private opened the link itself, its attributes show whether the path is a reparse
  // point. Such a path, or one whose information cannot be read, is closed again and refused.
  if (refusal == 0 && mode == OpenMode::open_private) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
      refusal = GetLastError();
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      refusal = ERROR_CANT_ACCESS_FILE;
    }
  }
  if (refusal != 0) {
    CloseHandle(h);
    return detail::fail(static_cast<int>(refusal));
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

// Closes any handle held before failing with ERROR_NOT_SUPPORTED.
bool File::open_unnamed(std::u16string_view) {
  close();
  return detail::fail(ERROR_NOT_SUPPORTED);
}

bool File::link_as(std::u16string_view) { return detail::fail(ERROR_NOT_SUPPORTED); }

void File::close() {
  if (handle_ == -1) return;
  CloseHandle(handle_of(handle_));
  handle_ = -1;
}

bool File::is_open() const { return handle_ != -1; }

bool File::seek(int64_t offset) {
  // A negative offset fails with ERROR_NEGATIVE_SEEK without a system call.
  if (offset < 0) return detail::fail(ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER at;
  at.QuadPart = offset;
  return SetFilePointerEx(handle_of(handle_), at, nullptr, FILE_BEGIN) || detail::fail_system();
}

bool File::tell(int64_t& offset) {
  LARGE_INTEGER zero = {};
  LARGE_INTEGER at;
  if (!SetFilePointerEx(handle_of(handle_), zero, &at, FILE_CURRENT)) return detail::fail_system();
  offset = at.QuadPart;
  return true;
}

bool File::read(void* buffer, size_t count, size_t& got) {
  detail::note_read(*this, count);
  got = 0;
  while (got < count) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - got, kMaxTransfer));
    if (!ReadFile(handle_of(handle_), static_cast<char*>(buffer) + got, want, &n, nullptr)) {
      return detail::fail_system();
    }
    // A read of zero bytes means end of file. The call still succeeds, with got below count.
    if (n == 0) break;
    got += n;
  }
  return true;
}

bool File::write(const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, kMaxTransfer));
    if (!WriteFile(handle_of(handle_), static_cast<const char*>(buffer) + done, want, &n, nullptr)) {
      return detail::fail_system();
    }
    // A write that accepts no bytes is reported as a full disk, so the loop cannot spin.
    if (n == 0) return detail::fail(ERROR_DISK_FULL);
    done += n;
  }
  return true;
}

bool File::size(int64_t& bytes) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle_of(handle_), &length)) return detail::fail_system();
  bytes = length.QuadPart;
  return true;
}

// SetEndOfFile cuts or extends the file at the current pointer, so the pointer moves to bytes
// first and returns to where it was afterwards. False when either the resize or the return seek
// fails.
bool File::set_size(int64_t bytes) {
  int64_t position = 0;
  if (!tell(position) || !seek(bytes)) return false;
  const bool ok = SetEndOfFile(handle_of(handle_)) || detail::fail_system();
  return seek(position) && ok;
}

bool File::flush() { return FlushFileBuffers(handle_of(handle_)) || detail::fail_system(); }

int64_t File::copy_to(int64_t, File&, int64_t, int64_t) { return 0; }

void File::start_writeback() {}

namespace {

// One byte at 2^62, where no file reaches: byte-range locks on Windows
// block other handles' reads and writes of the range.
bool lock_far_byte(HANDLE h, DWORD flags) {
  // Takes an exclusive lock on one byte. With LOCKFILE_FAIL_IMMEDIATELY it fails at once when
  // another handle holds the byte; without it, it waits.
  OVERLAPPED where = {};
  where.OffsetHigh = 0x40000000;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &where) || detail::fail_system();
}

}  // namespace

bool File::try_lock() { return lock_far_byte(handle_of(handle_), LOCKFILE_FAIL_IMMEDIATELY); }

bool File::lock() { return lock_far_byte(handle_of(handle_), 0); }

// Describes the entry itself. A link reports its own attributes, with is_link set.
bool entry_info(std::u16string_view path, FileInfo& info) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
    return detail::fail_system();
  }
  // Every field is reset, so nothing from an earlier call stays in info.
  info = FileInfo{};
  info.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  set_attributes(info, data.dwFileAttributes, to_i64(data.nFileSizeHigh, data.nFileSizeLow),
                 to_u64(data.ftLastWriteTime));
  return true;
}

// For a link, attributes, size and time come from the target, while is_link stays true. A link
// whose target cannot be opened fails.
bool file_info(std::u16string_view path, FileInfo& info) {
  if (!entry_info(path, info)) return false;
  if (!info.is_link) return true;
  std::wstring native;
  BY_HANDLE_FILE_INFORMATION target;
  if (!detail::wide_path(path, native) || !target_information(native, target)) return false;
  set_attributes(info, target.dwFileAttributes, to_i64(target.nFileSizeHigh, target.nFileSizeLow),
                 to_u64(target.ftLastWriteTime));
  return true;
}

bool set_read_only(std::u16string_view path, bool read_only) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return detail::fail_system();
  DWORD changed = read_only ? attributes | FILE_ATTRIBUTE_READONLY
                            : attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  // A file marked only read-only becomes FILE_ATTRIBUTE_NORMAL when the mark is cleared, since its
  // remaining attribute set would be 0.
  if (changed == 0) changed = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(native.c_str(), changed) || detail::fail_system();
}

namespace {

// Two handles to the same file give the same volume serial and index. Times and size are filled
// from the same call.
bool handle_identity(HANDLE h, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return detail::fail_system();
  id = FileIdentity{};
  id.volume_serial = info.dwVolumeSerialNumber;
  id.index_high = info.nFileIndexHigh;
  id.index_low = info.nFileIndexLow;
  id.creation_time = to_u64(info.ftCreationTime);
  id.last_write_time = to_u64(info.ftLastWriteTime);
  // Folders report size 0, whatever the system gives.
  id.size = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? 0
                : to_i64(info.nFileSizeHigh, info.nFileSizeLow);
  return true;
}

// A handle that may only read attributes (or, with write_attributes, also
// set times) of a file or folder.
HANDLE open_attributes(std::u16string_view path, bool write_attributes) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return INVALID_HANDLE_VALUE;
  // With no access rights the handle can still read attributes. FILE_FLAG_BACKUP_SEMANTICS lets a
  // folder open as well as a file.
  const HANDLE h = CreateFileW(native.c_str(), write_attributes ? FILE_WRITE_ATTRIBUTES : 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The error is recorded here; callers only compare the handle with INVALID_HANDLE_VALUE.
  if (h == INVALID_HANDLE_VALUE) detail::fail_system();
  return h;
}

}  // namespace

bool file_identity(File& file, FileIdentity& id) {
  return handle_identity(handle_of(file.native()), id);
}

bool path_identity(std::u16string_view path, FileIdentity& id) {
  const HANDLE h = open_attributes(path, false);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = handle_identity(h, id);
  CloseHandle(h);
  return ok;
}

bool set_last_write_time(std::u16string_view path, uint64_t time) {
  const HANDLE h = open_attributes(path, true);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME written;
  // The 64-bit time is split into the two FILETIME halves, low half first.
  written.dwLowDateTime = static_cast<DWORD>(time);
  written.dwHighDateTime = static_cast<DWORD>(time >> 32);
  // The null pointers leave the creation and last access times unchanged.
  const bool ok = SetFileTime(h, nullptr, nullptr, &written) || detail::fail_system();
  CloseHandle(h);
  return ok;
}

bool list_directory(std::u16string_view dir, std::u16string_view pattern,
                    std::vector<DirEntry>& entries, std::vector<std::string>* skipped) {
  entries.clear();
  if (skipped != nullptr) skipped->clear();
  // The system takes NUL-terminated strings, and an embedded NUL would cut the path short, so such
  // input fails with ERROR_INVALID_NAME.
  if (dir.find(u'\0') != std::u16string_view::npos || pattern.find(u'\0') != std::u16string_view::npos) {
    return detail::fail(ERROR_INVALID_NAME);
  }
  WIN32_FIND_DATAW found;
  FindHandle search{FindFirstFileW(join(dir, pattern).c_str(), &found)};
  if (search.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // No match at all is success with an empty list.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES || detail::fail(error);
  }
  do {
    const std::u16string_view name(reinterpret_cast<const char16_t*>(found.cFileName));
    // The system also matches the short 8.3 names; only the real name counts.
    if (name == u"." || name == u".." || !wildcard_match(pattern, name)) continue;
    DirEntry item;
    item.name = name;
    item.is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    DWORD attributes = found.dwFileAttributes;
    int64_t size = to_i64(found.nFileSizeHigh, found.nFileSizeLow);
    if (item.is_link) {
      BY_HANDLE_FILE_INFORMATION target;
      // A link whose target cannot be opened is left out of the list, and the search goes on.
      if (!target_information(join(dir, name), target)) continue;
      attributes = target.dwFileAttributes;
      size = to_i64(target.nFileSizeHigh, target.nFileSizeLow);
    }
    item.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Folders get size 0; for a link, the target decides both folder and size.
    item.size = item.is_directory ? 0 : size;
    entries.push_back(std::move(item));
  } while (FindNextFileW(search.h, &found));
  const DWORD error = GetLastError();
  // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES counts as finished; any other
  // error fails the call, though entries collected so far stay in the list.
  return error == ERROR_NO_MORE_FILES || detail::fail(error);
}

bool make_directory(std::u16string_view path) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  return CreateDirectoryW(native.c_str(), nullptr) || detail::fail_system();
}

bool remove_directory(std::u16string_view path) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  return RemoveDirectoryW(native.c_str()) || detail::fail_system();
}

bool delete_file(std::u16string_view path) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  return DeleteFileW(native.c_str()) || detail::fail_system();
}

// An open file without delete sharing already makes DeleteFileW fail.
bool delete_unlocked_file(std::u16string_view path) { return delete_file(path); }

bool move_file(std::u16string_view from, std::u16string_view to) {
  std::wstring source;
  std::wstring target;
  if (!detail::wide_path(from, source) || !detail::wide_path(to, target)) return false;
  // Without MOVEFILE_REPLACE_EXISTING, the move fails when to already exists.
  return MoveFileW(source.c_str(), target.c_str()) || detail::fail_system();
}

bool move_file_over(std::u16string_view from, std::u16string_view to) {
  std::wstring source;
  std::wstring target;
  if (!detail::wide_path(from, source) || !detail::wide_path(to, target)) return false;
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ||
         detail::fail_system();
}

bool replace_file(std::u16string_view target, std::u16string_view replacement,
                  std::u16string_view backup, void (*)()) {
  std::wstring old_path;
  std::wstring new_path;
  std::wstring backup_path;
  if (!detail::wide_path(target, old_path) || !detail::wide_path(replacement, new_path) ||
      !detail::wide_path(backup, backup_path)) {
    return false;
  }
  // An empty backup path means no backup is kept.
  if (ReplaceFileW(old_path.c_str(), new_path.c_str(), backup_path.empty() ? nullptr : backup_path.c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return true;
  }
  const DWORD error = GetLastError();
  // The old file already went to the backup name but the new one could not
  // follow it: the old one comes back, so the name is never left empty.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !backup_path.empty()) {
    // The result of the move back is not checked. The error reported is always the one from
    // ReplaceFileW.
    MoveFileW(backup_path.c_str(), old_path.c_str());
  }
  return detail::fail(static_cast<int>(error));
}

bool flush_file(std::u16string_view path) {
  std::wstring native;
  if (!detail::wide_path(path, native)) return false;
  // FlushFileBuffers needs write access.
  const HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return detail::fail_system();
  const bool ok = FlushFileBuffers(h) || detail::fail_system();
  CloseHandle(h);
  return ok;
}

bool flush_folder_of(std::u16string_view path) {
  std::wstring native;
  return detail::wide_path(path, native);
}

}  // namespace platform
