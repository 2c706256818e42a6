#include "create/input_files.h"

#include <string>

#include "common/console.h"
#include "common/settings.h"

int input_file_info(std::u16string_view name, platform::FileInfo& info) {
  if (platform::file_info(settings.base_dir + std::u16string(name), info)) return 0;
  print_system_error();
  print_with_path("GetFileAttributesEx, %s\n", name);
  return 1;
}
