/*
 * Creates a work file beside an input file and sets it to its size. It refuses paths that pass
 * through a linked folder and retries once after making missing folders. On any failure it deletes
 * what it made and returns a closed file.
 */
#include "repair/work_file.h"

#include "common/directories.h"
#include "common/own_files.h"
#include "common/paths.h"

platform::File create_work_file(std::u16string_view base_dir, std::u16string_view path,
                                int64_t size, std::u16string& made, const reporter& out) {
  std::u16string stem;
  work_file_stem(path, stem);
  made = stem;
  platform::File file;
  // Repair writes only inside the base directory, never where a linked
  // folder leads.
  if (leads_through_link(base_dir, path)) {
    out.print("\na folder on the path is a symbolic link\n");
    return file;
  }
  file = create_own_file(stem, made);
  if (!file.is_open() && platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found &&
      create_directory(path) == 0)
    file = create_own_file(stem, made);
  if (file.is_open() && file.set_size(size)) return file;
  out.print_system_error();
  if (file.is_open()) {
    file.close();
    // Deleting the created file leaves nothing behind when only the sizing failed.
    platform::delete_file(made);
  }
  return {};
}
