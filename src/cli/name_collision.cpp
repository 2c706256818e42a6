/*
 * Guards against input files that the recovery set being written would overwrite: the index file
 * stem+ext and the recovery files stem.vol...ext, where stem and ext come from the recovery path
 * relative to the base directory. Windows fails at the first such name; the shell command line
 * drops each one from the plan, along with its size and file count.
 */
#include <string>

#include "cli/input_gathering.h"
#include "cli/options.h"
#include "common/console.h"
#include "common/name_list.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace {

// Extensions of up to this many characters, dot included, are kept by the
// names of the recovery files.
constexpr size_t kExtensionLimit = 5;

// Would the set's own files (index stem+ext, recovery files stem.vol...ext)
// be written over this input name?
bool collides(std::u16string_view name, std::u16string_view stem, std::u16string_view ext,
              bool no_index) {
  if (name.size() <= ext.size() || name.size() < stem.size() + ext.size()) return false;
  if (!names_equal(name.substr(0, stem.size()), stem) ||
      !names_equal(name.substr(name.size() - ext.size()), ext))
    return false;
  const std::u16string_view middle =
      name.substr(stem.size(), name.size() - stem.size() - ext.size());
  // An empty middle is the index file's own name, which is written unless no_index.
  if (middle.empty()) return !no_index;
  // For stem "a" and ext ".pa3", "a.vol0+1.pa3" leaves ".vol0+1", seven characters, so it
  // collides.
  return middle.size() >= 6 && names_equal(middle.substr(0, 4), u".vol");
}

}  // namespace

run_status check_name_collision(create_plan& plan, bool no_index) {
  const std::u16string& path = plan.run->recovery_path;
  // Input names are relative to the base directory, so a recovery file outside it can match none
  // of them.
  if (!starts_with_dir(path, plan.run->base_dir)) return run_status::ok;
  const std::u16string_view relative = std::u16string_view(path).substr(plan.run->base_dir.size());
  const size_t dot = relative.rfind(u'.');
  if (dot == relative.npos || dot < file_name_part(relative) ||
      relative.size() - dot > kExtensionLimit)
    return run_status::ok;
  const std::u16string_view stem = relative.substr(0, dot), ext = relative.substr(dot);
  NameList& names = plan.names;
  // After remove_name the offset is not advanced, so the loop next reads whatever remove_name
  // leaves at that offset.
  for (int offset = 0; offset < names.length;) {
    const std::u16string_view name = name_at(names, offset);
    if (!collides(name, stem, ext, no_index)) {
      offset = next_name(names, offset);
      continue;
    }
    if constexpr (!kShellCommandLine) {
      print_with_path("filename is invalid, %s\n", name);
      return run_status::error;
    }
    print_with_path("file of the recovery set, skipped, %s\n", name);
    platform::FileInfo info;
    if (platform::file_info(plan.run->base_dir + std::u16string(name), info))
      plan.total_size -= info.size;
    --plan.file_count;
    remove_name(names, offset);
  }
  return run_status::ok;
}
