// Files, folders and their information on Linux.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace detail {

// A NUL inside the path would end the C string that the system calls read, so such a path is
// refused with EINVAL; otherwise the path is converted to UTF-8 into out, and text that does not
// convert fails with EILSEQ.
bool native_path(std::u16string_view path, std::string& out) {
  if (path.find(u'\0') != std::u16string_view::npos) return fail(EINVAL);
  return utf16_to_utf8(path, out) || fail(EILSEQ);
}

}  // namespace detail

namespace {

// Each read or write call asks for at most 2^30 bytes and the loops keep going for the rest, so a
// 3 GiB read takes at least three calls.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// The handle holds a file descriptor, or -1 while the File is closed.
int fd_of(intptr_t handle) { return static_cast<int>(handle); }

// Read-only means that none of the owner, group or other write bits is set: mode 0444 gives true,
// 0644 gives false.
bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

}  // namespace

// Any file already open is closed first, so a failed open leaves this File closed.
bool File::open(std::u16string_view path, OpenMode mode) {
  close();
  std::string native;
  if (!detail::native_path(path, native)) return false;
  // What the path names is looked at first: opening a device or a named pipe
  // can have effects of its own (a pipe's writer is let through, a tape
  // rewinds), so such a path is refused without being opened.
  struct stat before;
  // A path that cannot be stat'ed, usually because it does not exist yet, goes on to open, where
  // the creating modes can make it.
  if (stat(native.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    return detail::fail(S_ISDIR(before.st_mode) ? EISDIR : EINVAL);
  }
  // O_NONBLOCK keeps the open of a named pipe that took the file's place
  // since from waiting for a writer; it is refused below.
  int flags = O_CLOEXEC | O_NONBLOCK;
  // create_new, temporary and create_movable all use O_EXCL, so an existing name fails.
  // open_private adds O_NOFOLLOW, so a symbolic link as the last part of the path is refused. hold
  // only reads.
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
    case OpenMode::create_new: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::create_always: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::temporary: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::open_always: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::open_private: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
    case OpenMode::create_movable: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::hold: flags |= O_RDONLY; break;
  }
  // The permission argument is used only when O_CREAT makes a new file, and the process umask
  // still applies; 0600 keeps a private file to its owner.
  const int fd = ::open(native.c_str(), flags, mode == OpenMode::open_private ? 0600 : 0666);
  if (fd < 0) return detail::fail_system();
  struct stat st;
  int refusal = 0;
  // The path may name something else since the earlier stat, so the descriptor that was actually
  // opened is checked again.
  if (fstat(fd, &st) != 0) {
    refusal = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    refusal = EINVAL;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refusal = errno;
  } else if (mode == OpenMode::temporary && unlink(native.c_str()) != 0) {
    refusal = errno;
  }
  // Every refusal closes the descriptor, so none leaks and handle_ stays -1.
  if (refusal != 0) {
    ::close(fd);
    return detail::fail(refusal);
  }
  handle_ = fd;
  return true;
}

// O_TMPFILE makes a file with no name inside folder, or inside the current folder when folder is
// empty; link_as can give it a name later.
bool File::open_unnamed(std::u16string_view folder) {
  close();
  std::string native;
  if (!detail::native_path(folder.empty() ? std::u16string_view(u".") : folder, native)) return false;
  const int fd = ::open(native.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return detail::fail_system();
  handle_ = fd;
  return true;
}

bool File::link_as(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  // /proc/self/fd/N names the open file, and AT_SYMLINK_FOLLOW makes linkat link the file that it
  // points to, not the /proc entry; descriptor 7 gives "/proc/self/fd/7".
  const std::string self = "/proc/self/fd/" + std::to_string(fd_of(handle_));
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // An existing target would make the second attempt fail the same way, so it is reported at once.
  if (errno == EEXIST) return detail::fail_system();
  // Without /proc the file is linked itself, which older kernels allow
  // only to privileged processes.
  return linkat(fd_of(handle_), "", AT_FDCWD, native.c_str(), AT_EMPTY_PATH) == 0 ||
         detail::fail_system();
}

// Calling close on a closed File does nothing, so it may be called more than once.
void File::close() {
  if (handle_ < 0) return;
  ::close(fd_of(handle_));
  handle_ = -1;
}

bool File::is_open() const { return handle_ >= 0; }

// Negative offsets are refused here before lseek sees them.
bool File::seek(int64_t offset) {
  if (offset < 0) return detail::fail(EINVAL);
  return lseek(fd_of(handle_), offset, SEEK_SET) >= 0 || detail::fail_system();
}

bool File::tell(int64_t& offset) {
  const off_t at = lseek(fd_of(handle_), 0, SEEK_CUR);
  if (at < 0) return detail::fail_system();
  offset = at;
  return true;
}

// got is set to zero first, so it is always valid. A true result with got less than count means
// the end of the file was reached.
bool File::read(void* buffer, size_t count, size_t& got) {
  detail::note_read(*this, count);
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_of(handle_), static_cast<char*>(buffer) + got,
                             std::min(count - got, kMaxTransfer));
    if (n < 0) {
      if (errno == EINTR) continue;
      return detail::fail_system();
    }
    // End of file ends the loop without an error: asking for 100 bytes with 40 left gives got = 40
    // and true.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Short writes are continued from where they stopped, and EINTR repeats the same call.
bool File::write(const void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_of(handle_), static_cast<const char*>(buffer) + done,
                              std::min(count - done, kMaxTransfer));
    if (n < 0) {
      if (errno == EINTR) continue;
      return detail::fail_system();
    }
    // A write that takes nothing means the device is full.
    if (n == 0) return detail::fail(ENOSPC);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::size(int64_t& bytes) {
  struct stat st;
  if (fstat(fd_of(handle_), &st) != 0) return detail::fail_system();
  bytes = st.st_size;
  return true;
}

// A negative size is refused before ftruncate, which grows the file with zero bytes or cuts it.
bool File::set_size(int64_t bytes) {
  if (bytes < 0) return detail::fail(EINVAL);
  return ftruncate(fd_of(handle_), bytes) == 0 || detail::fail_system();
}

bool File::flush() { return fsync(fd_of(handle_)) == 0 || detail::fail_system(); }

// copy_file_range moves the offsets in and out itself, so the file positions of both descriptors
// stay as they were. The result may be less than count: with 4 MiB left after offset and count 10
// MiB, the loop returns 4 MiB once a call gives 0.
int64_t File::copy_to(int64_t offset, File& destination, int64_t destination_offset,
                      int64_t count) {
  loff_t in = offset, out = destination_offset;
  int64_t copied = 0;
  while (copied < count) {
    const ssize_t n = copy_file_range(fd_of(handle_), &in, fd_of(destination.handle_), &out,
                                      static_cast<size_t>(count - copied), 0);
    if (n <= 0) break;   // the end of this file, or no copy here: the caller reads the rest
    copied += n;
  }
  return copied;
}

// This only asks for write-out to begin and does not wait; where the flag is not defined, the call
// is left out.
void File::start_writeback() {
#ifdef SYNC_FILE_RANGE_WRITE
  (void)sync_file_range(fd_of(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// flock locks belong to the open file and end when it is closed. A lock held elsewhere makes this
// fail at once through fail_system.
bool File::try_lock() {
  return flock(fd_of(handle_), LOCK_EX | LOCK_NB) == 0 || detail::fail_system();
}

// Waits for the exclusive lock and starts the wait again when a signal interrupts it.
bool File::lock() {
  for (;;) {
    if (flock(fd_of(handle_), LOCK_EX) == 0) return true;
    if (errno != EINTR) return detail::fail_system();
  }
}

// lstat gives the link flag and stat gives everything else from the target, so a link that leads
// nowhere makes the whole call fail.
bool file_info(std::u16string_view path, FileInfo& info) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  struct stat link;
  struct stat st;
  if (lstat(native.c_str(), &link) != 0 || stat(native.c_str(), &st) != 0) {
    return detail::fail_system();
  }
  info = FileInfo{};
  info.is_directory = S_ISDIR(st.st_mode);
  info.is_special = !info.is_directory && !S_ISREG(st.st_mode);
  info.is_link = S_ISLNK(link.st_mode);
  info.read_only = is_read_only(st);
  // Folders and special files report size 0.
  info.size = info.is_directory || info.is_special ? 0 : st.st_size;
  info.last_write = detail::filetime(st.st_mtim);
  return true;
}

// A link is described as itself: its size is that of the link, and the folder and special flags
// stay false. Any other entry goes through file_info.
bool entry_info(std::u16string_view path, FileInfo& info) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return detail::fail_system();
  if (!S_ISLNK(st.st_mode)) return file_info(path, info);
  info = FileInfo{};
  info.is_link = true;
  info.size = st.st_size;
  info.last_write = detail::filetime(st.st_mtim);
  return true;
}

// Setting read-only clears all three write bits; clearing it adds only the owner's bit. For
// example 0664 becomes 0444, and then 0644. The 07777 mask drops the file type bits from st_mode.
bool set_read_only(std::u16string_view path, bool read_only) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return detail::fail_system();
  const mode_t mode = read_only ? st.st_mode & ~mode_t{0222} : st.st_mode | S_IWUSR;
  return chmod(native.c_str(), mode & 07777) == 0 || detail::fail_system();
}

namespace {

// The identity statx gives for path relative to folder (or for folder itself
// with AT_EMPTY_PATH).
bool statx_identity(int folder, const char* path, int flags, FileIdentity& id) {
  struct statx sx;
  if (statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return detail::fail_system();
  }
  // The device number is built from its major and minor parts and then cut to 32 bits for
  // volume_serial.
  const uint64_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  const auto to_timespec = [](const struct statx_timestamp& t) {
    return timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
  };
  id = FileIdentity{};
  id.volume_serial = static_cast<uint32_t>(device);
  // The 64-bit inode number is split into halves: inode 0x100000002 gives index_high 1 and
  // index_low 2.
  id.index_high = static_cast<uint32_t>(sx.stx_ino >> 32);
  id.index_low = static_cast<uint32_t>(sx.stx_ino);
  // Not every file system reports a birth time; the change time stands in.
  id.creation_time =
      detail::filetime(to_timespec((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime));
  id.last_write_time = detail::filetime(to_timespec(sx.stx_mtime));
  id.change_time = detail::filetime(to_timespec(sx.stx_ctime));
  // Folders report size 0, as in file_info.
  id.size = S_ISDIR(sx.stx_mode) ? 0 : static_cast<int64_t>(sx.stx_size);
  return true;
}

}  // namespace

bool file_identity(File& file, FileIdentity& id) {
  // An empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself.
  return statx_identity(fd_of(file.native()), "", AT_EMPTY_PATH, id);
}

bool path_identity(std::u16string_view path, FileIdentity& id) {
  std::string native;
  return detail::native_path(path, native) && statx_identity(AT_FDCWD, native.c_str(), 0, id);
}

bool set_last_write_time(std::u16string_view path, uint64_t time) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  // time counts 100-nanosecond ticks, 10,000,000 per second, from a start kFiletime1970 ticks
  // before 1970. Division truncates toward zero, so a negative remainder is moved up a second: -5
  // ticks gives seconds -1 and rest 9,999,995, which is 999,999,500 ns.
  const int64_t since_1970 = static_cast<int64_t>(time) - detail::kFiletime1970;
  int64_t seconds = since_1970 / 10000000;
  int64_t rest = since_1970 % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  // UTIME_OMIT leaves the access time as it is, and only the write time is set.
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {static_cast<time_t>(seconds), static_cast<long>(rest * 100)}};
  return utimensat(AT_FDCWD, native.c_str(), times, 0) == 0 || detail::fail_system();
}

bool list_directory(std::u16string_view dir, std::u16string_view pattern,
                    std::vector<DirEntry>& entries, std::vector<std::string>* skipped) {
  // Both outputs are cleared first, so results from an earlier call never mix in.
  entries.clear();
  if (skipped != nullptr) skipped->clear();
  std::string native;
  if (!detail::native_path(dir.empty() ? std::u16string_view(u".") : dir, native)) return false;
  DIR* folder = opendir(native.c_str());
  if (folder == nullptr) return detail::fail_system();
  const int folder_fd = dirfd(folder);
  int error = 0;
  for (;;) {
    // errno is reset so that a null result from readdir can tell the end of the folder, with errno
    // still 0, apart from an error.
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    DirEntry item;
    // A name that is not valid UTF-8 cannot be returned. A decoded form of it is matched against
    // pattern, and the raw bytes go to skipped when the caller asks for them.
    if (!utf8_to_utf16(raw, item.name)) {
      std::u16string shown;
      detail::decode_utf8(raw, shown, true);
      if (skipped != nullptr && wildcard_match(pattern, shown)) skipped->emplace_back(raw);
      continue;
    }
    if (!wildcard_match(pattern, item.name)) continue;
    struct stat st;
    // An entry that vanished since readdir, or a link to nothing, is passed
    // over. One that cannot be examined (in a folder readable but not
    // searchable) fails the listing rather than silently go missing.
    if (fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      error = errno;
      break;
    }
    item.is_link = S_ISLNK(st.st_mode);
    // Links are followed for their type and size; a link whose target is gone is left out.
    if (item.is_link && fstatat(folder_fd, entry->d_name, &st, 0) != 0) continue;
    // Only folders and regular files are listed; devices, pipes and sockets are dropped. Folders
    // keep the default size.
    if (S_ISDIR(st.st_mode)) {
      item.is_directory = true;
    } else if (S_ISREG(st.st_mode)) {
      item.size = st.st_size;
    } else {
      continue;
    }
    entries.push_back(std::move(item));
  }
  closedir(folder);
  // After an error the partial listing is dropped, so the caller sees either every entry or none.
  if (error == 0) return true;
  entries.clear();
  return detail::fail(error);
}

bool make_directory(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  // The new folder's mode is 0777 less the process umask.
  return mkdir(native.c_str(), 0777) == 0 || detail::fail_system();
}

bool remove_directory(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  return rmdir(native.c_str()) == 0 || detail::fail_system();
}

bool delete_file(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  return unlink(native.c_str()) == 0 || detail::fail_system();
}

bool delete_unlocked_file(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  // A link, or a file this user may not read, cannot be locked: only the
  // folder entry goes.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A lock held by someone else makes the call fail before anything is deleted. When open itself
  // fails, the name is still removed by unlink.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return detail::fail(error);
  }
  // The lock, if taken, is kept until after the unlink and ends with the close that follows.
  const bool ok = unlink(native.c_str()) == 0 || detail::fail_system();
  if (fd >= 0) ::close(fd);
  return ok;
}

namespace detail {

// rename that refuses an existing target, also on file systems without
// RENAME_NOREPLACE (there with a check that leaves a short race).
bool rename_no_replace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE checks and renames in one step. EINVAL or ENOSYS means the flag is not
  // supported, and any other error, EEXIST included, is final.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return fail_system();
  struct stat st;
  // lstat counts even a link that leads nowhere as an existing target.
  if (lstat(to.c_str(), &st) == 0) return fail(EEXIST);
  return std::rename(from.c_str(), to.c_str()) == 0 || fail_system();
}

}  // namespace detail

bool move_file(std::u16string_view from, std::u16string_view to) {
  std::string source;
  std::string target;
  if (!detail::native_path(from, source) || !detail::native_path(to, target)) return false;
  return detail::rename_no_replace(source, target);
}

bool move_file_over(std::u16string_view from, std::u16string_view to) {
  std::string source;
  std::string target;
  if (!detail::native_path(from, source) || !detail::native_path(to, target)) return false;
  // rename puts the source in place of an existing target in one step.
  return std::rename(source.c_str(), target.c_str()) == 0 || detail::fail_system();
}

namespace {

// The replacement gets the permission bits of the file it replaces, so a
// private file stays private; links and folders keep their own.
bool take_permissions(const std::string& from, const std::string& to) {
  struct stat old_st;
  struct stat new_st;
  if (lstat(from.c_str(), &old_st) != 0 || lstat(to.c_str(), &new_st) != 0) {
    return detail::fail_system();
  }
  if (!S_ISREG(old_st.st_mode) || !S_ISREG(new_st.st_mode)) return true;
  // Only the 0777 bits are copied; setuid, setgid and sticky bits do not carry over.
  return chmod(to.c_str(), old_st.st_mode & 0777) == 0 || detail::fail_system();
}

bool sync_path(const std::string& path) {
  // A read-only open also works on folders, which flush_folder_of needs; O_NONBLOCK keeps a named
  // pipe from waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return detail::fail_system();
  const bool ok = fsync(fd) == 0 || detail::fail_system();
  ::close(fd);
  return ok;
}

}  // namespace

bool replace_file(std::u16string_view target, std::u16string_view replacement,
                  std::u16string_view backup, void (*between)()) {
  std::string old_path;
  std::string new_path;
  std::string backup_path;
  if (!detail::native_path(target, old_path) || !detail::native_path(replacement, new_path) ||
      !detail::native_path(backup, backup_path)) {
    return false;
  }
  // Like ReplaceFileW, there must be something to replace.
  struct stat st;
  // Both the target and the replacement must exist, and a link counts as existing.
  if (lstat(old_path.c_str(), &st) != 0 || lstat(new_path.c_str(), &st) != 0) {
    return detail::fail_system();
  }
  if (!take_permissions(old_path, new_path)) return false;
  // rename() swaps the folder entry: a link is replaced, never followed.
  if (backup_path.empty()) {
    // Without a backup a single rename puts the replacement over the target, and the old file is
    // gone.
    return std::rename(new_path.c_str(), old_path.c_str()) == 0 || detail::fail_system();
  }
  // The old file moves to the backup name only if that name is free. between runs while the target
  // name is free.
  if (!detail::rename_no_replace(old_path, backup_path)) return false;
  if (between != nullptr) between();
  // If the replacement cannot take the name, the old file is moved back and the first error is
  // reported.
  if (std::rename(new_path.c_str(), old_path.c_str()) != 0) {
    const int error = errno;
    std::rename(backup_path.c_str(), old_path.c_str());
    return detail::fail(error);
  }
  return true;
}

bool flush_file(std::u16string_view path) {
  std::string native;
  return detail::native_path(path, native) && sync_path(native);
}

bool flush_folder_of(std::u16string_view path) {
  std::string native;
  if (!detail::native_path(path, native)) return false;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  const size_t slash = native.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  // Syncing the folder writes its own entries to disk, such as a name added by create or rename.
  return sync_path(folder);
}

}  // namespace platform
