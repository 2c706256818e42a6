/*
 * Builds numbered backup names by appending a dot and a decimal number to a path, and finds or
 * claims the lowest usable number from 1 to kBackupNumbers. free_backup_name only looks, so a name
 * it returns can be taken before use. move_to_free_name claims a name by moving to it and goes on
 * to the next number only when the target already exists.
 */
#include "repair/backup_name.h"

#include <string>

#include "platform/platform.h"

std::u16string backup_name(std::u16string_view path, int number) {
  std::u16string name(path);
  name += u'.';
  // to_string yields ASCII digits, which widen to char16_t unchanged: "a.txt" with 3 gives
  // "a.txt.3".
  for (const char digit : std::to_string(number)) name += static_cast<char16_t>(digit);
  return name;
}

bool free_backup_name(std::u16string_view path, std::u16string& backup) {
  for (int number = 1; number <= kBackupNumbers; ++number) {
    backup = backup_name(path, number);
    // A lookup that fails for any reason other than not_found, such as denied access, counts the
    // name as taken.
    platform::FileInfo info;
    // A link to nothing takes its name too, hence the entry, not its target.
    if (!platform::entry_info(backup, info) &&
        platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found) {
      return true;
    }
  }
  backup.clear();
  return false;
}

Renamed move_to_free_name(std::u16string_view from, const std::function<std::u16string(int)>& name,
                          std::u16string& to) {
  for (int number = 1; number <= kBackupNumbers; ++number) {
    to = name(number);
    if (platform::move_file(from, to)) return Renamed::done;
    if (platform::error_kind(platform::last_error()) != platform::ErrorKind::exists) return Renamed::refused;
  }
  return Renamed::all_taken;
}
