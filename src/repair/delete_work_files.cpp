/*
 * Deletes each recorded work file and clears its name, so a second call skips it.
 */
#include "repair/delete_work_files.h"

#include "platform/platform.h"
#include "set/recovery_set.h"

void delete_work_files(recovery_set& set) {
  for (std::u16string& name : set.work_names.span()) {
    if (name.empty()) continue;
    platform::delete_file(name);
    name.clear();
  }
}
