/*
 * Completes the setup of verify and repair after the options are parsed. When cache_skip is
 * nonzero and no cache folder was given, the program data folder becomes the cache folder; it is
 * refused if it reaches kPathLimit or kCacheDirLimit. Each argument from first on is made a full
 * path, must name an existing file that is not a folder, and is appended to external_files. The
 * first failure stops the loop.
 */
#include "cli/external_files.h"

#include "common/console.h"
#include "common/paths.h"
#include "common/run_context.h"
#include "platform/platform.h"

namespace {

run_status default_cache_dir(run_context& run) {
  std::u16string dir;
  if (!platform::program_data_dir(dir) || dir.size() >= static_cast<size_t>(kPathLimit)) {
    print("GetModuleFileName\n");
    return run_status::error;
  }
  if (dir.size() >= static_cast<size_t>(kCacheDirLimit)) {
    print("save-directory is invalid\n");
    return run_status::error;
  }
  run.cache_dir = std::move(dir);
  return run_status::ok;
}

run_status add_external_file(run_context& run, const std::u16string& argument) {
  std::u16string path;
  if (full_path(path, kPathLimit, argument) < 0) {
    print_with_path("filename is invalid, %s\n", argument);
    return run_status::error;
  }
  platform::FileInfo info;
  if (!platform::file_info(path, info) || info.is_directory) {
    print_with_path("external file is not found, %s\n", path);
    return run_status::error;
  }
  NameList& list = run.external_files;
  const int capacity = list.capacity;
  // capacity is read before the add, so the message reports the size the failed allocation asked
  // for: twice the step at first, then one step more.
  if (add_file_path(list, path) != 0) {
    if (capacity == 0) {
      print("malloc, %d\n", kNameListStep * 2);
    } else {
      print("realloc, %d\n", capacity + kNameListStep);
    }
    return run_status::error;
  }
  return run_status::ok;
}

}  // namespace

run_status collect_external_files(run_context& run, const std::vector<std::u16string>& args,
                                  size_t first) {
  if (run.cache_skip != 0 && run.cache_dir.empty() && default_cache_dir(run) != run_status::ok)
    return run_status::error;
  for (size_t i = first; i < args.size(); ++i)
    if (add_external_file(run, args[i]) != run_status::ok) return run_status::error;
  return run_status::ok;
}
