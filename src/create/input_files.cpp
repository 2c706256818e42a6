/*
 * Looks up input files from the name table against the base directory: what the system reports
 * about one, its name as stored in the table, and its full path, which is the base directory with
 * that name appended.
 */
#include "create/input_files.h"

#include "common/console.h"
#include "common/name_list.h"
#include "create/create_plan.h"

run_status input_file_info(const create_plan& plan, std::u16string_view name,
                           platform::FileInfo& info) {
  if (platform::file_info(plan.run->base_dir + std::u16string(name), info)) return run_status::ok;
  print_system_error();
  print_with_path("GetFileAttributesEx, %s\n", name);
  return run_status::error;
}

std::u16string_view input_name(const create_plan& plan, const file_entry& file) {
  return name_at(plan.names, file.name);
}

std::u16string input_path(const create_plan& plan, const file_entry& file) {
  std::u16string path = plan.run->base_dir;
  path.append(input_name(plan, file));
  return path;
}
