#include "create/existing_set.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "create/recovery_layout.h"
#include "create/split_files.h"
#include "format/packet.h"
#include "platform/platform.h"

namespace {

// The recovery files of the plan, full paths.
std::vector<std::u16string> planned_recovery_files(const create_plan& plan) {
  std::vector<std::u16string> paths;
  if (plan.recovery_count <= 0) return paths;
  const bool index_names = plan.options.index_names;
  const RecoverySpread spread = planned_spread(plan);
  const NameWidths widths = name_widths(spread, index_names);
  std::u16string name;
  walk_recovery_files(spread, [&](const RecoveryFile& file) {
    recovery_file_name(plan.run->recovery_path, index_names, widths, file, name);
    paths.push_back(name);
  });
  return paths;
}

// The files beside the index file that are named as its recovery files are,
// whichever set wrote them. false when the folder cannot be listed.
bool recovery_files_present(const create_plan& plan, std::vector<std::u16string>& paths) {
  const std::u16string& index = plan.run->recovery_path;
  std::u16string dir;
  dir_part(index, dir);
  std::vector<platform::DirEntry> entries;
  paths.clear();
  if (!platform::list_directory(dir, u"*.vol*", entries)) {
    // A folder that is missing holds none; create reports it.
    const int error = platform::last_error();
    platform::FileInfo info;
    if (!platform::file_info(dir, info)) return true;
    platform::set_last_error(error);
    print_system_error();
    print_with_path("cannot search folder, %s\n", display_path(dir));
    return false;
  }
  for (const platform::DirEntry& entry : entries) {
    const std::u16string path = dir + entry.name;
    if (!entry.is_directory && is_recovery_file_name(index, path)) paths.push_back(path);
  }
  return true;
}

bool exists(std::u16string_view path) {
  platform::FileInfo info;
  return platform::entry_info(path, info);
}

bool holds(const std::vector<std::u16string>& paths, std::u16string_view path) {
  for (const std::u16string& held : paths)
    if (names_equal(held, path)) return true;
  return false;
}

// A file that begins with a packet of a recovery set.
bool holds_packets(std::u16string_view path) {
  platform::File file;
  uint8_t head[sizeof kPacketMagic] = {};
  size_t got = 0;
  return file.open(path, platform::OpenMode::read) && file.read(head, sizeof head, got) &&
         got == sizeof head && is_packet_start(head);
}

}  // namespace

run_status refuse_existing_set(const create_plan& plan) {
  // The index and recovery files of the plan, those of the name that are
  // there now, the split pieces.
  std::vector<std::u16string> paths = planned_recovery_files(plan), present, pieces;
  if (!plan.options.no_index) paths.insert(paths.begin(), plan.run->recovery_path);
  if (!recovery_files_present(plan, present) ||
      planned_split_pieces(plan, pieces) != run_status::ok)
    return run_status::error;
  paths.insert(paths.end(), present.begin(), present.end());
  paths.insert(paths.end(), pieces.begin(), pieces.end());
  for (const std::u16string& path : paths) {
    if (!exists(path)) continue;
    print_with_path("file exists, %s (replace it with /o)\n", display_path(path));
    return run_status::error;
  }
  return run_status::ok;
}

run_status remove_replaced_files(const create_plan& plan) {
  const std::vector<std::u16string> written = planned_recovery_files(plan);
  std::vector<std::u16string> present;
  if (!recovery_files_present(plan, present)) return run_status::error;
  for (const std::u16string& path : present) {
    if (holds(written, path) || !holds_packets(path)) continue;
    if (!platform::delete_file(path)) {
      print_system_error();
      print_with_path("cannot delete file, %s\n", display_path(path));
      return run_status::error;
    }
  }
  return run_status::ok;
}
