#include "verify/check_empty_file.h"

#include <string>

#include "common/paths.h"
#include "platform/platform.h"
#include "set/recovery_set.h"
#include "set/set_paths.h"
#include "verify/find_elsewhere.h"
#include "verify/report_lines.h"
#include "verify/search_scope.h"

namespace {

// The state of the entry where it belongs, or unchecked when it is not there.
file_state state_in_place(std::u16string_view path, bool folder) {
  platform::FileInfo info;
  if (!platform::file_info(path, info)) return file_state::unchecked;
  if (folder) return info.is_directory ? file_state::folder_present : file_state::unchecked;
  // Only a file counts: a folder, pipe or device of that name is not it.
  if (info.is_directory || info.is_special) return file_state::unchecked;
  return info.size > 0 ? file_state::appended : file_state::complete;
}

const char* status_of(file_state state) {
  switch (state) {
    case file_state::complete:
    case file_state::folder_present: return kStatusComplete;
    case file_state::appended: return kStatusAppended;
    default: return kStatusMissing;
  }
}

}  // namespace

run_status check_empty_file(std::string_view shown, int32_t file, recovery_set& set,
                            search_scope& scope, const reporter& out) {
  file_entry& entry = set.files[size_t(file)];
  const std::u16string_view name = name_at(set.names, entry.name);
  const std::u16string path = input_path(set, file);
  const bool folder = !name.empty() && is_separator(name.back());
  const bool linked = behind_linked_folder(set, file);
  if (linked) print_linked_folder(out, path);
  entry.state = linked ? file_state::unchecked : state_in_place(path, folder);
  std::u16string found;
  // Found elsewhere in the base directory, it is moved back by repair.
  if (entry.state == file_state::unchecked)
    entry.state = find_empty_entry(folder, file, set, scope, found);
  print_input_line(out, 0, 0, 0, status_of(entry.state), shown);
  if (!found_elsewhere(entry.state)) return run_status::ok;
  if (scope.add_found_name(file, found, out) != run_status::ok) return run_status::error;
  print_input_line(out, 0, 0, 0, kStatusMoved, console_text(found));
  return run_status::ok;
}
