/*
 * Builds a coder's configuration from the run's machine share and the set's sizes, and turns a
 * returned coding status into a run status. For each failure it prints the system message, then a
 * line that names the fault; a cancelled run prints nothing.
 */
#include "coding/coding_run.h"

#include <algorithm>

#include "common/console.h"
#include "common/memory_budget.h"
#include "common/paths.h"
#include "platform/platform.h"

coding_config machine_coding_config(const machine_share& machine, uint32_t slice_size,
                                    int32_t source_count, int32_t recovery_count,
                                    int32_t replace_range) {
  coding_config config;
  config.slice_size = slice_size;
  config.source_count = static_cast<uint32_t>(source_count);
  config.recovery_count = static_cast<uint32_t>(recovery_count);
  config.replace_range = static_cast<uint32_t>(replace_range);
  config.memory_budget = memory_budget(machine.memory_eighths);
  config.threads = machine.cpu_count;
  config.simd = best_simd_level();
  return config;
}

run_status report_coding_status(const coding_status& status, const block_spans& sources,
                                const block_spans* destinations,
                                const std::function<void(const coding_status&)>& block_message) {
  if (status.fault == coding_fault::none) return run_status::ok;
  if (status.fault == coding_fault::cancelled) return run_status::cancelled;
  // The stored error code is put back as the last system error so that print_system_error shows
  // the message of the call that failed, ahead of the line below.
  if (status.system_error) {
    platform::set_last_error(status.error_code);
    print_system_error();
  }
  switch (status.fault) {
    case coding_fault::field_tables:
      print("noe_init\n");
      break;
    case coding_fault::memory:
      // The byte count is clamped to fit %d: a request of 5 GiB prints 2147483647.
      print("malloc, %d\n", static_cast<int>(std::min<uint64_t>(status.bytes, 0x7FFFFFFF)));
      break;
    case coding_fault::worker_thread:
      print("error, fft-thread\n");
      break;
    case coding_fault::open_file: {
      // The file index refers to the destination list only when the fault is on a destination and
      // that list was given; otherwise it refers to the sources.
      const block_spans& list = status.destination && destinations ? *destinations : sources;
      print_with_path("cannot open file, %s\n", display_path(list.files[status.file].path));
      break;
    }
    default:
      block_message(status);
      break;
  }
  // Every fault other than none and cancelled ends as an error.
  return run_status::error;
}
