#include "verify/check_empty_file.h"

#include <string>

#include "common/paths.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/file_states.h"
#include "verify/find_elsewhere.h"
#include "verify/report_lines.h"
#include "verify/search_scope.h"

namespace {

// The state of the entry where it belongs, or -1 when it is not there.
int32_t state_in_place(std::u16string_view path, bool folder) {
  platform::FileInfo info;
  if (!platform::file_info(path, info)) return -1;
  if (folder) return info.is_directory ? kFolderPresent : -1;
  // Only a file counts: a folder, pipe or device of that name is not it.
  if (info.is_directory || info.is_special) return -1;
  return info.size > 0 ? kFileAppended : kFileComplete;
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

int check_empty_file(std::string_view shown, int32_t file, recovery_set& set,
                     search_scope& scope) {
  file_entry& entry = set.files[size_t(file)];
  const std::u16string_view name = name_at(set.names, entry.name);
  const std::u16string path = input_path(set, file);
  const bool folder = !name.empty() && is_separator(name.back());
  const bool linked = behind_linked_folder(set, file);
  if (linked) print_linked_folder(path);
  entry.state = linked ? -1 : state_in_place(path, folder);
  std::u16string found;
  if (entry.state < 0) {
    // Found elsewhere in the base directory: it is moved back by repair.
    entry.state = find_empty_entry(folder, file, set, scope, found);
    if (entry.state == 0) entry.state = folder ? kFolderMissing : kFileMissing;
  }
  print_input_line(0, 0, 0, status_of(entry.state), shown);
  if (entry.state != kFileMoved && entry.state != kFolderMoved) return 0;
  if (scope.add_found_name(file, found) != 0) return 1;
  print_input_line(0, 0, 0, kStatusMoved, console_text(found));
  return 0;
}
