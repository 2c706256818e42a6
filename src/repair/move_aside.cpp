#include "repair/move_aside.h"

#include <string>

#include "platform/platform.h"
#include "repair/backup_name.h"

namespace {

enum class Renamed { done, all_taken, refused };

Renamed rename_to_backup(std::u16string_view path, std::u16string& backup) {
  for (int number = 1; number <= kBackupNumbers; ++number) {
    backup = backup_name(path, number);
    if (platform::move_file(path, backup)) return Renamed::done;
    if (platform::error_kind(platform::last_error()) != platform::ErrorKind::exists) {
      return Renamed::refused;
    }
  }
  return Renamed::all_taken;
}

}  // namespace

void move_aside(std::u16string_view path, KeepOld keep) {
  platform::FileInfo entry;
  if (!platform::entry_info(path, entry)) return;
  if (entry.read_only && !platform::set_read_only(path, false)) return;
  std::u16string backup;
  // Without a backup the entry goes as when every backup name is taken.
  const Renamed renamed = keep == KeepOld::none ? Renamed::all_taken : rename_to_backup(path, backup);
  if (renamed == Renamed::done) {
    finish_backup(backup, entry.read_only, keep);
    return;
  }
  const bool removed = renamed == Renamed::all_taken &&
                       (entry.is_directory ? platform::remove_directory(path) : platform::delete_file(path));
  // What stays keeps its attribute.
  if (!removed && entry.read_only) platform::set_read_only(path, true);
}
