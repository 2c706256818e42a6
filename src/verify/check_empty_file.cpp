#include "verify/check_empty_file.h"

#include <string>

#include "common/paths.h"
#include "common/settings.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "verify/file_states.h"
#include "verify/report_lines.h"

namespace {

int32_t folder_state(std::u16string_view path) {
  platform::FileInfo info;
  if (platform::file_info(path, info) && info.is_directory) return kFolderPresent;
  // find_empty_entry will look for the folder elsewhere in the base
  // directory here (found: kFolderMoved).
  return kFolderMissing;
}

// Only a file counts: a folder, pipe or device of that name is not it.
int32_t empty_file_state(std::u16string_view path) {
  platform::FileInfo info;
  if (platform::file_info(path, info) && !info.is_directory && !info.is_special)
    return info.size > 0 ? kFileAppended : kFileComplete;
  // find_empty_entry will look for an empty file of that name elsewhere in
  // the base directory here (found: kFileMoved).
  return kFileMissing;
}

const char* status_of(int32_t state) {
  switch (state) {
    case kFileComplete:
    case kFolderPresent: return kStatusComplete;
    case kFileAppended: return kStatusAppended;
    default: return kStatusMissing;
  }
}

}  // namespace

int check_empty_file(std::string_view shown, int32_t file, recovery_set& set) {
  file_entry& entry = set.files[size_t(file)];
  const std::u16string_view name = name_at(set.names, entry.name);
  const std::u16string path = settings.base_dir + std::u16string(name);
  const bool folder = !name.empty() && is_separator(name.back());
  entry.state = folder ? folder_state(path) : empty_file_state(path);
  print_input_line(0, 0, 0, status_of(entry.state), shown);
  return 0;
}
