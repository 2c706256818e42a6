/*
 * Appends one input name to the plan's packed name table, indexes the offset where it starts, and
 * counts it as a file.
 */
#include "cli/input_names.h"

#include "common/console.h"
#include "common/name_index.h"
#include "common/name_list.h"
#include "create/create_plan.h"

run_status add_input_name(create_plan& plan, NameIndex& known, std::u16string_view name) {
  const int offset = plan.names.length;
  if (add_file_path(plan.names, name) != 0) {
    print("add_file_path\n");
    return run_status::error;
  }
  known.add(offset);
  ++plan.file_count;
  return run_status::ok;
}
