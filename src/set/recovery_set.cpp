/*
 * Allocates the set's tables from its parameters. allocate_table treats a negative count as zero
 * and prints the byte count asked for when allocation fails. Both functions stop at the first
 * table that fails and leave any tables already allocated in place.
 */
#include "set/recovery_set.h"

#include <cinttypes>

#include "common/console.h"

namespace {

template <typename T>
bool allocate_table(OwnedTable<T>& table, int64_t count) {
  const uint64_t entries = count > 0 ? uint64_t(count) : 0;
  if (table.allocate(entries)) return true;
  print("malloc, %" PRIu64 "\n", OwnedTable<T>::bytes(entries));
  return false;
}

}  // namespace

run_status allocate_file_table(recovery_set& set) {
  return allocate_table(set.files, set.parameters.file_count) &&
                 allocate_table(set.work_names, set.parameters.file_count)
             ? run_status::ok
             : run_status::error;
}

run_status allocate_slice_tables(recovery_set& set) {
  const set_parameters& parameters = set.parameters;
  if (!allocate_table(set.slices, parameters.slice_count) ||
      !allocate_table(set.blocks, parameters.source_count) ||
      !allocate_table(set.recovery, parameters.recovery_count))
    return run_status::error;
  return run_status::ok;
}
