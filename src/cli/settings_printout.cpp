#include "cli/settings_printout.h"

#include "common/console.h"
#include "common/memory_budget.h"
#include "common/paths.h"
#include "common/settings.h"

void print_run_settings() {
  print_with_path("Base Directory: \"%s\"\n", display_path(settings.base_dir));
  print_with_path("Recovery File : \"%s\"\n", display_path(settings.recovery_path));
  print("CPU number    : %d\n", settings.cpu_count);
  const int megabytes = static_cast<int>(memory_budget() / 1048576);
  if (settings.memory_eighths != 0) {
    print("Memory usage  : %d/8 (%dMB)\n\n", settings.memory_eighths, megabytes);
  } else {
    print("Memory usage  : Auto (%dMB)\n\n", megabytes);
  }
}
