#include "cli/input_paths.h"

#include <string_view>

#include "cli/options.h"
#include "common/console.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "platform/platform.h"

namespace {

// True for a name that path_kind takes as plain but whose text is not the
// file's own relative name: it has an empty, "." or ".." component ("/",
// "..", "sub/..", "a//b"; a trailing separator is not one).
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

// The full path of text (at most limit characters) into full, when it lies
// inside the base directory and is not the base itself; messages name shown.
run_status full_path_in_base(create_plan& plan, std::u16string_view text, int limit,
                             std::u16string_view shown, std::u16string& full) {
  if (full_path(full, limit, text) < 0) {
    print_with_path("filename is invalid, %s\n", shown);
    return run_status::error;
  }
  if (!starts_with_dir(full, plan.run->base_dir) || full.size() == plan.run->base_dir.size()) {
    print_with_path("out of base-directory, %s\n", shown);
    return run_status::error;
  }
  return run_status::ok;
}

// Linux: the path from the current folder, without a trailing separator;
// the base directory itself is given back as base_dir.
run_status shell_path_in_base(create_plan& plan, const std::u16string& text, int limit,
                              std::u16string& path) {
  const std::u16string_view base = plan.run->base_dir;
  if (full_path(path, limit, text) < 0) {
    print_with_path("filename is invalid, %s\n", text);
    return run_status::error;
  }
  while (path.size() > 1 && is_separator(path.back())) path.pop_back();
  if (path == base || path == base.substr(0, base.size() - 1)) {
    path = base;
    return run_status::ok;
  }
  if (!starts_with_dir(path, base)) {
    print_with_path("out of base-directory, %s\n", text);
    return run_status::error;
  }
  return run_status::ok;
}

}  // namespace

run_status input_path_in_base(create_plan& plan, const std::u16string& text, int path_limit,
                              size_t relative_limit, std::u16string& path) {
  if (kShellCommandLine) return shell_path_in_base(plan, text, path_limit, path);
  if (path_kind(text) != 0) return full_path_in_base(plan, text, path_limit, text, path);
  if (text.size() + plan.run->base_dir.size() > relative_limit) {
    print("filename is too long\n");
    return run_status::error;
  }
  path = plan.run->base_dir + text;
  if constexpr (platform::kWindows) to_backslashes(path);
  if (!needs_resolving(text)) return run_status::ok;
  const std::u16string joined = std::move(path);
  return full_path_in_base(plan, joined, path_limit, text, path);
}
