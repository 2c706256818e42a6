// Profile files on Linux: the program's own reader and writer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/profile.h"

namespace platform {

namespace {

// Far beyond any file the program writes; a larger one is not read into memory.
constexpr int64_t kLargestProfile = int64_t{64} << 20;

// Loops because write may accept fewer bytes than asked. An interrupted call is retried. A call
// that writes nothing is reported as ENOSPC rather than retried, so the loop cannot spin forever.
// Any failure leaves its code in the thread's last error and returns false.
bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return detail::fail_system();
    if (n == 0) return detail::fail(ENOSPC);
    done += size_t(n);
  }
  return true;
}

}  // namespace

// path is kept from open so that save and remove_file know which file to touch. saved turns false
// after every change, and save skips writing only while it is true.
struct ProfileFile::State {
  std::u16string path;
  ProfileText text;
  bool saved = false;  // the file holds text as it is now
};

ProfileFile::ProfileFile() : state_(std::make_unique<State>()) {}
ProfileFile::~ProfileFile() = default;

bool ProfileFile::open(std::u16string_view path) {
  state_->path = path;
  state_->text.clear();
  state_->saved = false;
  File file;
  // A missing file counts as success with empty text. saved stays false then, so the next save
  // creates the file even when nothing was set. Any other open failure returns false with the code
  // File::open left.
  if (!file.open(path, OpenMode::read)) return error_kind(last_error()) == ErrorKind::not_found;
  int64_t size = 0;
  if (!file.size(size)) return false;
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kLargestProfile) return detail::fail(EFBIG);
  std::string bytes(size_t(size), '\0');
  size_t got = 0;
  if (!file.read(bytes.data(), bytes.size(), got)) return false;
  // The file may have shrunk between size and read; only the bytes actually read are parsed.
  bytes.resize(got);
  state_->text.parse(bytes);
  state_->saved = true;
  return true;
}

std::u16string ProfileFile::get(std::u16string_view section, std::u16string_view key,
                                size_t limit) const {
  const std::u16string* value = state_->text.find(section, key);
  return value == nullptr ? std::u16string() : value->substr(0, limit);
}

uint32_t ProfileFile::get_number(std::u16string_view section, std::u16string_view key) const {
  const std::u16string* value = state_->text.find(section, key);
  return value == nullptr ? 0 : detail::profile_number(*value);
}

bool ProfileFile::set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  state_->text.set(section, key, value);
  state_->saved = false;
  return true;
}

bool ProfileFile::remove(std::u16string_view section, std::u16string_view key) {
  state_->text.remove(section, key);
  state_->saved = false;
  return true;
}

bool ProfileFile::save() {
  // Nothing changed since open or the last save: the file on disk already matches the text.
  if (state_->saved) return true;
  std::string path;
  if (!detail::native_path(state_->path, path)) return false;
  const std::string temporary = path + ".tmp";
  // A temporary file left by a run that was killed goes first.
  unlink(temporary.c_str());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return detail::fail_system();
  // fsync runs before the rename, so the new name never points at content that has not reached the
  // disk. close runs even after a failed write, so the descriptor is always released. The first
  // failure's code is the one kept in the last error.
  bool ok = write_all(fd, state_->text.bytes()) && (fsync(fd) == 0 || detail::fail_system());
  ok = (::close(fd) == 0 || detail::fail_system()) && ok;
  // rename replaces the folder entry: a link at path is replaced, not followed.
  ok = ok && (std::rename(temporary.c_str(), path.c_str()) == 0 || detail::fail_system());
  if (!ok) {
    // The code of the first failure is taken before the cleanup and set again afterwards, so the
    // caller sees why the save failed.
    const int error = last_error();
    unlink(temporary.c_str());
    return detail::fail(error);
  }
  state_->saved = true;
  return true;
}

bool ProfileFile::remove_file() {
  state_->text.clear();
  state_->saved = false;
  std::string path;
  if (!detail::native_path(state_->path, path)) return false;
  // A file that is already gone (ENOENT) counts as removed. The text is cleared before the path
  // check, so a failure here still forgets the contents.
  return unlink(path.c_str()) == 0 || errno == ENOENT || detail::fail_system();
}

}  // namespace platform
