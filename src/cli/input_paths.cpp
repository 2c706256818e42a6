#include "cli/input_paths.h"

#include "common/console.h"
#include "common/paths.h"
#include "common/settings.h"

bool needs_resolving(std::u16string_view name) {
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !is_separator(name[i])) continue;
    const std::u16string_view part = name.substr(start, i - start);
    const bool trailing = i == name.size() && start > 0;
    if ((part.empty() && !trailing) || part == u"." || part == u"..") return true;
    start = i + 1;
  }
  return false;
}

int full_path_in_base(std::u16string_view text, int limit, std::u16string_view shown,
                      std::u16string& full) {
  if (full_path(full, limit, text) < 0) {
    print_with_path("filename is invalid, %s\n", shown);
    return 1;
  }
  if (!starts_with_dir(full, settings.base_dir) || full.size() == settings.base_dir.size()) {
    print_with_path("out of base-directory, %s\n", shown);
    return 1;
  }
  return 0;
}
