#include "repair/shorten_file.h"

#include <algorithm>
#include <string>

#include "common/own_files.h"
#include "common/paths.h"
#include "platform/platform.h"
#include "repair/backup_name.h"
#include "repair/replace_entry.h"

namespace {

constexpr size_t kPiece = 65536;

// Copies the first size bytes of path into copy. No message: a failure only
// means that no backup is made.
bool copy_head(std::u16string_view path, platform::File& copy, int64_t size) {
  if (size == 0) return true;
  platform::File original;
  if (!copy.set_size(size) || !copy.seek(0) || !original.open(path, platform::OpenMode::read)) {
    return false;
  }
  uint8_t piece[kPiece];   // every thread has a stack with room for it
  for (int64_t left = size; left > 0;) {
    const size_t now = static_cast<size_t>(std::min<int64_t>(left, kPiece));
    size_t got = 0;
    if (!original.read(piece, now, got) || got < now || !copy.write(piece, now)) return false;
    left -= now;
  }
  return true;
}

// Shortens by putting a shortened copy, a file of the run's own, in place
// of the file: 0 done, 1 failed with nothing changed.
int shorten_by_copy(std::u16string_view path, int64_t size, std::u16string_view backup,
                    bool read_only, KeepOld keep) {
  std::u16string stem, work;
  work_file_stem(path, stem);
  platform::File copy = create_own_file(stem, work);
  if (!copy.is_open()) return 1;
  const bool copied = copy_head(path, copy, size) && copy.flush();
  copy.close();
  if (!copied || !replace_entry(path, work, backup, read_only, keep)) {
    platform::delete_file(work);
    return 1;
  }
  platform::flush_folder_of(path);
  return 0;
}

int shorten_in_place(std::u16string_view path, int64_t size, bool read_only) {
  if (read_only && !platform::set_read_only(path, false)) return 1;
  platform::File file;
  const bool cut = file.open(path, platform::OpenMode::read_write) && file.set_size(size) && file.flush();
  file.close();
  if (read_only) platform::set_read_only(path, true);
  return cut ? 0 : 1;
}

}  // namespace

int shorten_file(std::u16string_view path, int64_t size, KeepOld keep) {
  platform::FileInfo entry;
  if (!platform::entry_info(path, entry)) return 1;
  std::u16string backup;
  if (keep != KeepOld::none) free_backup_name(path, backup);
  // With a backup to make, the file is cut only once its backup is made.
  if (!backup.empty() || entry.is_link)
    return shorten_by_copy(path, size, backup, entry.read_only, keep);
  return shorten_in_place(path, size, entry.read_only);
}
