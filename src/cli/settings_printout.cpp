/*
 * Prints the run's base directory, recovery file, processor count and memory budget before a
 * command starts; memory shows as n/8 when eighths are set, else as Auto.
 */
#include "cli/settings_printout.h"

#include "common/console.h"
#include "common/memory_budget.h"
#include "common/paths.h"
#include "common/run_context.h"

void print_run_settings(const run_context& run) {
  print_with_path("Base Directory: \"%s\"\n", display_path(run.base_dir));
  print_with_path("Recovery File : \"%s\"\n", display_path(run.recovery_path));
  print("CPU number    : %d\n", run.machine.cpu_count);
  // Dividing the byte budget by 1048576 gives whole megabytes; both branches print this value.
  const int megabytes = static_cast<int>(memory_budget(run.machine.memory_eighths) / 1048576);
  if (run.machine.memory_eighths != 0) {
    print("Memory usage  : %d/8 (%dMB)\n\n", run.machine.memory_eighths, megabytes);
  } else {
    print("Memory usage  : Auto (%dMB)\n\n", megabytes);
  }
}
