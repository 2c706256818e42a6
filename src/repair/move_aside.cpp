#include "repair/move_aside.h"

#include <string>

#include "platform/platform.h"
#include "repair/backup_name.h"

void move_aside(std::u16string_view path, KeepOld keep) {
  platform::FileInfo entry;
  if (!platform::entry_info(path, entry)) return;
  if (entry.read_only && !platform::set_read_only(path, false)) return;
  std::u16string backup;
  // Without a backup the entry goes as when every backup name is taken.
  const Renamed renamed =
      keep == KeepOld::none
          ? Renamed::all_taken
          : move_to_free_name(path, [path](int number) { return backup_name(path, number); }, backup);
  if (renamed == Renamed::done) {
    finish_backup(backup, entry.read_only, keep);
    return;
  }
  const bool removed = renamed == Renamed::all_taken &&
                       (entry.is_directory ? platform::remove_directory(path) : platform::delete_file(path));
  // What stays keeps its attribute.
  if (!removed && entry.read_only) platform::set_read_only(path, true);
}
