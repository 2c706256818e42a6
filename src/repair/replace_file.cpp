/*
 * Installs a rebuilt file or folder at its destination by one of three paths, chosen by what
 * stands there. When nothing does, it is a plain move; when the kinds differ, move_aside and then
 * a move; when they match, replace_entry with an optional backup. The source is made writable and,
 * if a file, flushed first. Afterwards the folder is flushed and the source's read-only attribute
 * is put back on the installed entry.
 */
#include "repair/replace_file.h"

#include <string>

#include "common/directories.h"
#include "common/paths.h"
#include "platform/platform.h"
#include "repair/backup_name.h"
#include "repair/move_aside.h"
#include "repair/replace_entry.h"

namespace {

void drop_trailing_separator(std::u16string& path) {
  if (!path.empty() && is_separator(path.back())) path.pop_back();
}

// Moves source to the free name destination, making the folders it needs.
bool move_into_place(std::u16string_view source, std::u16string_view destination) {
  if (platform::move_file(source, destination)) return true;
  // Only a missing folder is worth a second try after create_directory; any other failure is
  // final.
  if (platform::error_kind(platform::last_error()) != platform::ErrorKind::not_found) return false;
  create_directory(destination);
  return platform::move_file(source, destination);
}

}  // namespace

int replace_file(std::u16string_view destination_path, std::u16string_view source_path,
                 KeepOld keep) {
  std::u16string destination(destination_path);
  std::u16string source(source_path);
  platform::FileInfo incoming;
  if (!platform::entry_info(source, incoming)) return 1;
  if (incoming.is_directory) {
    // A folder path like "a/b/" becomes "a/b", so both paths name the folder entry itself.
    drop_trailing_separator(source);
    drop_trailing_separator(destination);
  }
  if (incoming.read_only && !platform::set_read_only(source, false)) return 1;
  // Flushed before it takes the input file's name, so a power cut cannot leave
  // an empty or partly written file under that name.
  if (!incoming.is_directory && !platform::flush_file(source)) return 1;

  platform::FileInfo old;
  if (!platform::entry_info(destination, old)) {
    if (!move_into_place(source, destination)) return 1;
  } else if (old.is_directory != incoming.is_directory) {
    move_aside(destination, keep);
    if (!platform::move_file(source, destination)) return 1;
  } else {
    std::u16string backup;
    if (keep != KeepOld::none) free_backup_name(destination, backup);
    if (!replace_entry(destination, source, backup, old.read_only, keep)) return 1;
  }
  platform::flush_folder_of(destination);
  // The source's own attribute, cleared above so it could be moved, ends on the installed entry.
  if (incoming.read_only) platform::set_read_only(destination, true);
  return 0;
}
