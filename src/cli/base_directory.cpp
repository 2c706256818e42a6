#include "cli/base_directory.h"

#include "cli/options.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"

namespace {

// The folder of the first input-file argument, or empty when that names no
// folder and the recovery file's folder applies. false when it is invalid.
bool input_argument_folder(const CommandLine& line, const std::vector<std::u16string>& args,
                           std::u16string& folder) {
  folder.clear();
  const bool creating = line.command == u'c' || line.command == u't';
  const size_t first = line.recovery_arg + 1;
  if (!creating || line.file_list || first >= args.size() || path_kind(args[first]) == 0)
    return true;
  std::u16string dir;
  dir_part(args[first], dir);
  if (dir.empty()) return true;
  if (full_path(folder, kBaseDirLimit, dir) < 0) return false;
  if (!is_separator(folder.back())) folder += platform::kSeparator;
  return true;
}

}  // namespace

run_status settle_base_directory(run_context& run, const CommandLine& line,
                                 const std::vector<std::u16string>& args) {
  if (run.base_dir.empty()) {
    std::u16string folder;
    if (!input_argument_folder(line, args, folder)) {
      print("base-directory is invalid\n");
      return run_status::error;
    }
    if (folder.empty()) dir_part(run.recovery_path, folder);
    run.base_dir = std::move(folder);
  }
  return run_status::ok;
}
