#include "cli/creation_input.h"

#include "create/existing_set.h"
#include "cli/input_gathering.h"
#include "cli/input_paths.h"
#include "cli/options.h"
#include "common/console.h"
#include "common/name_index.h"
#include "common/paths.h"
#include "create/create_plan.h"
#include "create/block_planning.h"
#include "format/bodies.h"
#include "platform/platform.h"

namespace {

// Limits of an input-file argument: its full path, and a relative name
// together with the base directory.
constexpr int kArgumentPathLimit = 1014;
constexpr size_t kArgumentRelativeLimit = 1013;

// Searches one input-file argument: a file, a folder or a pattern.
run_status search_argument(create_plan& plan, NameIndex& known, const std::u16string& argument,
                           bool files_only) {
  std::u16string path;
  if (input_path_in_base(plan, argument, kArgumentPathLimit, kArgumentRelativeLimit, path) !=
      run_status::ok)
    return run_status::error;
  // Linux: "." (or the base folder named otherwise) is its whole tree.
  if (path.size() == plan.run->base_dir.size()) path += u'*';
  const std::u16string relative = path.substr(plan.run->base_dir.size());
  const int32_t before = plan.file_count;
  int64_t found = 0;
  if (search_files(plan, known, path, file_name_part(path), files_only, found) != run_status::ok)
    return run_status::error;
  // A name the shell's "*" gave already counts as found on Linux; Windows
  // wants every name to add a file.
  const bool nothing = kShellCommandLine ? found == 0 : plan.file_count == before;
  if (!has_wildcard(relative) && nothing) {
    print_with_path("input file is not found, %s\n", relative);
    return run_status::error;
  }
  return run_status::ok;
}

// Without input-file arguments the input is the file the recovery file is
// named after: data.txt for data.txt.pa3.
run_status search_default_input(create_plan& plan, NameIndex& known) {
  std::u16string path = plan.run->recovery_path;
  const size_t dot = path.rfind(u'.');
  if (dot != path.npos && dot >= file_name_part(path)) path.resize(dot);
  if (!starts_with_dir(path, plan.run->base_dir)) {
    print_with_path("out of base-directory, %s\n", display_path(path));
    return run_status::error;
  }
  const std::u16string relative = path.substr(plan.run->base_dir.size());
  int64_t found = 0;
  if (search_files(plan, known, path, file_name_part(path), true, found) != run_status::ok)
    return run_status::error;
  if (plan.file_count != 1) {
    print_with_path("input file is not found, %s\n", relative);
    return run_status::error;
  }
  return run_status::ok;
}

// The index of the name table lives as long as the gathering: the table
// only grows until the gathering ends.
run_status gather_input_files(create_plan& plan, const CommandLine& line,
                              const std::vector<std::u16string>& args) {
  NameIndex known(plan.names);
  const size_t first = line.recovery_arg + 1;
  if (first >= args.size()) return search_default_input(plan, known);
  if (line.file_list) {
    const bool utf8 = line.file_list_utf8;
    return read_file_list(plan, known, args[first],
                          utf8 ? platform::kCodePageUtf8 : platform::kCodePageOem);
  }
  const bool files_only = line.files_only;
  for (size_t i = first; i < args.size(); ++i)
    if (search_argument(plan, known, args[i], files_only) != run_status::ok)
      return run_status::error;
  return run_status::ok;
}

}  // namespace

run_status prepare_creation(create_plan& plan, const CommandLine& line,
                            const std::vector<std::u16string>& args) {
  const bool no_index = plan.options.no_index;
  if (gather_input_files(plan, line, args) != run_status::ok) return run_status::error;
  // Linux skips the set's own files before counting what is left.
  if (kShellCommandLine && check_name_collision(plan, no_index) != run_status::ok)
    return run_status::error;
  if (plan.file_count < 1) {
    print("input file is not found\n");
    return run_status::error;
  }
  if (plan.file_count > static_cast<int32_t>(kMaxInputFiles)) {
    print("too many input files %d\n", plan.file_count);
    return run_status::error;
  }
  if (!kShellCommandLine && check_name_collision(plan, no_index) != run_status::ok)
    return run_status::error;
  if (plan_recovery_set(plan) != run_status::ok) return run_status::error;
  if (kShellCommandLine && line.command == u'c' && !plan.options.replace_set)
    return refuse_existing_set(plan);
  return run_status::ok;
}
