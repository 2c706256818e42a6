// Full paths, the program's own folders and the trash on Linux.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool to_wide(const std::string& native, std::u16string& out) {
  return utf8_to_utf16(native, out) || detail::fail(EILSEQ);
}

// Creates path and its missing parents with the given mode.
bool make_directories(const std::string& path, mode_t mode) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
      return detail::fail_system();
    }
    if (end == std::string::npos) break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return detail::fail_system();
  return S_ISDIR(st.st_mode) || detail::fail(ENOTDIR);
}

// The user's home folder: $HOME, else the password database.
bool home_folder(std::string& home) {
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
    home = env;
    return true;
  }
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return detail::fail(ENOENT);
  }
  home = found->pw_dir;
  return true;
}

// An XDG base folder: the variable when it holds an absolute path, else
// fallback under the home folder.
bool xdg_folder(const char* variable, const char* fallback, std::string& folder) {
  if (const char* env = std::getenv(variable); env != nullptr && env[0] == '/') {
    folder = env;
    return true;
  }
  if (!home_folder(folder)) return false;
  folder += fallback;
  return true;
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Percent-encodes a path as the trash info file wants it.
std::string url_escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? detail::fail_system() : detail::fail(ENOSPC);
    done += static_cast<size_t>(n);
  }
  return true;
}

// Moves path into trash folder trash (which has files/ and info/), recording
// shown_path as its origin under a name that is free in both subfolders.
bool move_to_trash(const std::string& path, const std::string& trash,
                   const std::string& shown_path) {
  const std::string base = path.substr(path.rfind('/') + 1);
  char date[32];
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info_text =
      "[Trash Info]\nPath=" + url_escape(shown_path) + "\nDeletionDate=" + date + "\n";
  for (int number = 1; number < 10000; ++number) {
    const std::string name = number == 1 ? base : base + "." + std::to_string(number);
    const std::string info_path = trash + "/info/" + name + ".trashinfo";
    const std::string file_path = trash + "/files/" + name;
    // Creating the info file exclusively claims the name.
    const int fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return detail::fail_system();
    }
    const bool written = write_all(fd, info_text);
    const int error = written ? 0 : last_error();
    ::close(fd);
    if (!written) {
      unlink(info_path.c_str());
      return detail::fail(error);
    }
    if (detail::rename_no_replace(path, file_path)) return true;
    const int refusal = last_error();
    unlink(info_path.c_str());
    if (refusal != EEXIST) return detail::fail(refusal);
  }
  return detail::fail(EEXIST);
}

bool prepare_trash(const std::string& trash) {
  return make_directories(trash + "/files", 0700) && make_directories(trash + "/info", 0700);
}

// A trash on a shared file system is only used when it and its two folders
// are real folders of the user's own: one that another user made (or a link
// they planted) would hand the trashed files to them.
bool own_trash(const std::string& trash) {
  for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return detail::fail_system();
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return detail::fail(EACCES);
  }
  return true;
}

// The trash of the file system that holds path, below its top folder:
// $topdir/.Trash/$uid when an administrator made a shared .Trash (a real,
// sticky folder), else $topdir/.Trash-$uid.
bool volume_trash(const std::string& path, dev_t device, std::string& trash,
                  std::string& top) {
  top = parent_of(path);
  for (struct stat st; top != "/";) {
    const std::string up = parent_of(top);
    if (stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  const std::string prefix = top == "/" ? "" : top;
  const std::string uid = std::to_string(getuid());
  struct stat shared;
  if (lstat((prefix + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX) != 0) {
    trash = prefix + "/.Trash/" + uid;
    if (prepare_trash(trash) && own_trash(trash)) return true;
  }
  trash = prefix + "/.Trash-" + uid;
  return prepare_trash(trash) && own_trash(trash);
}

}  // namespace

bool resolve_full_path(std::u16string_view path, std::u16string& full) {
  if (path.empty()) return detail::fail(ENOENT);
  std::u16string text;
  if (path.front() != u'/') {
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd) return detail::fail_system();
    if (!to_wide(cwd.get(), text)) return false;
    text += u'/';
  }
  text += path;
  std::vector<std::u16string_view> parts;
  const std::u16string_view all(text);
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(u'/', start);
    if (end == std::u16string_view::npos) end = all.size();
    const std::u16string_view part = all.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  full.clear();
  for (const std::u16string_view part : parts) {
    full += u'/';
    full += part;
  }
  if (full.empty() || path.back() == u'/') full += u'/';
  return true;
}

bool executable_path(std::u16string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return detail::fail_system();
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return to_wide(target, path);
    }
    target.resize(target.size() * 2);
  }
}

bool program_data_dir(std::u16string& dir) {
  std::string folder;
  if (!xdg_folder("XDG_CACHE_HOME", "/.cache", folder)) return false;
  folder += "/trelka";
  if (!make_directories(folder, 0700)) return false;
  return to_wide(folder + "/", dir);
}

bool send_to_trash(std::u16string_view path) {
  std::u16string full;
  std::string native;
  if (!resolve_full_path(path, full)) return false;
  while (full.size() > 1 && full.back() == u'/') full.pop_back();
  if (!detail::native_path(full, native)) return false;
  struct stat item;
  if (lstat(native.c_str(), &item) != 0) return detail::fail_system();
  if (native == "/") return detail::fail(EBUSY);
  std::string home_trash;
  if (!xdg_folder("XDG_DATA_HOME", "/.local/share", home_trash)) return false;
  home_trash += "/Trash";
  struct stat trash_st;
  if (prepare_trash(home_trash) && stat(home_trash.c_str(), &trash_st) == 0 &&
      trash_st.st_dev == item.st_dev) {
    return move_to_trash(native, home_trash, native);
  }
  // A file on another file system goes to that file system's own trash,
  // which records its path relative to the top folder.
  std::string trash;
  std::string top;
  if (!volume_trash(native, item.st_dev, trash, top)) return false;
  return move_to_trash(native, trash, top == "/" ? native.substr(1) : native.substr(top.size() + 1));
}

}  // namespace platform
