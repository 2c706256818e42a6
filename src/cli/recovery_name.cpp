#include "cli/recovery_name.h"

#include <string>
#include <vector>

#include "cli/input_gathering.h"
#include "common/console.h"
#include "common/file_names.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"

namespace {

// A name the system's rules keep; never a pattern, as the set's other files
// are looked for by the name with a wildcard.
run_status name_for_creation(std::u16string& path) {
  std::u16string name;
  copy_file_name(path, name);
  if (sanitize_name(name, nullptr) != 0 || has_wildcard(name)) {
    print("PAR filename is invalid\n");
    return run_status::error;
  }
  if (!ends_with_ignore_case(path, u".pa3") && !ends_with_ignore_case(path, u".par2") &&
      !ends_with_ignore_case(path, u".par3"))
    path += u".pa3";
  return run_status::ok;
}

// A file of the set when path itself is missing: for /d/a.vol0+1.pa3 the
// first entry matching /d/a.*pa3 that ends in .pa3. A folder is passed over
// here as it is when named directly.
run_status find_set_file(std::u16string& path) {
  platform::FileInfo info;
  if (platform::file_info(path, info) && !info.is_directory) return run_status::ok;
  std::u16string stem, extension, dir, pattern;
  split_recovery_name(path, stem, extension);
  if (extension.empty()) extension = u".pa3";
  copy_file_name(stem + u".*" + extension.substr(1), pattern);
  dir_part(path, dir);
  std::vector<platform::DirEntry> entries;
  if (platform::list_directory(dir, pattern, entries)) {
    for (const platform::DirEntry& entry : entries) {
      if (!entry.is_directory && ends_with_ignore_case(entry.name, extension) &&
          dir.size() + entry.name.size() < static_cast<size_t>(kPathLimit)) {
        path = dir + entry.name;
        return run_status::ok;
      }
    }
  }
  print("valid file is not found\n");
  return run_status::error;
}

}  // namespace

run_status settle_recovery_name(run_context& run, char16_t command, std::u16string_view argument) {
  std::u16string path;
  if (full_path(path, kRecoveryPathLimit, argument) < 0) {
    print("PAR filename is invalid\n");
    return run_status::error;
  }
  const bool creating = command == u'c' || command == u't';
  if (const run_status found = creating ? name_for_creation(path) : find_set_file(path);
      found != run_status::ok)
    return found;
  run.recovery_path = std::move(path);
  return run_status::ok;
}
