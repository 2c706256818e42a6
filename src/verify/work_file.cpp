#include "verify/work_file.h"

#include "common/console.h"
#include "common/directories.h"
#include "common/settings.h"

namespace {

// A new file, never an existing one opened through a link.
bool create_anew(platform::File& file, std::u16string_view path) {
  if (file.open(path, platform::OpenMode::create_new)) return true;
  if (platform::error_kind(platform::last_error()) != platform::ErrorKind::exists) return false;
  return platform::delete_file(path) && file.open(path, platform::OpenMode::create_new);
}

}  // namespace

platform::File create_work_file(std::u16string_view path, int64_t size) {
  platform::File file;
  // Repair writes only inside the base directory, never where a linked
  // folder leads.
  if (leads_through_link(settings.base_dir, path)) {
    print("\na folder on the path is a symbolic link\n");
    return file;
  }
  bool created = create_anew(file, path);
  if (!created && platform::error_kind(platform::last_error()) == platform::ErrorKind::not_found &&
      create_directory(path) == 0)
    created = create_anew(file, path);
  if (created && file.set_size(size)) return file;
  print_system_error();
  if (created) {
    file.close();
    platform::delete_file(path);
  }
  return {};
}
