/*
 * Runs the list command. It reads only the named recovery file and hands a PAR2 set to
 * list_par2_set. For a trelka set it prints one table row per input file, then the slice counts,
 * and returns an exit code that marks files without usable descriptions.
 */
#include "verify/list_recovery_set.h"

#include <memory>
#include <new>
#include <string>

#include "checksum/crc.h"
#include "common/console.h"
#include "common/exit_codes.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "format/bodies.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "verify/list_par2_set.h"
#include "verify/list_table.h"
#include "verify/set_format.h"

namespace {

// One row; false when the file has no usable description.
bool print_row(const recovery_set& set, const file_entry& file, bool show_hashes) {
  // A negative name index means the set holds no description for this file, so it is shown as an
  // unknown row.
  if (file.name < 0) {
    print_unknown_row(show_hashes);
    return false;
  }
  // An empty file has no slices; any other takes slice_count of its size and the slice size.
  const uint64_t slices =
      file.size == 0 ? 0 : slice_count(uint64_t(file.size), set.parameters.slice_size);
  print_file_row(name_at(set.names, file.name), file.size, slices, file.md5, show_hashes);
  return true;
}

// Reads the set from the named file only: trelka's into set, a PAR2 one
// into par2.
run_status read_set(std::u16string& comment, recovery_set& set, set_format& format,
                    par2_collection& par2) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kReadBufferBytes]);
  if (!buffer) {
    print("malloc, %d\n", static_cast<int>(kReadBufferBytes));
    return run_status::error;
  }
  // The recovery file is registered as the only PAR file, so tell_set_format and read_set_packets
  // look at file 0 alone.
  if (add_file_path(set.par.paths, set.run->recovery_path) != 0) {
    print("malloc, %d\n", static_cast<int>(kNameListStep * sizeof(char16_t)));
    return run_status::error;
  }
  set.par.par_count = 1;
  if (const run_status told = tell_set_format(set, buffer.get(), 0, format, par2);
      told != run_status::ok)
    return told;
  if (format == set_format::none) {
    print("valid file is not found\n");
    return run_status::error;
  }
  // For PAR2, par2 now holds the set and nothing more is read here. The creator read for a trelka
  // set is not used by this command.
  if (format == set_format::par2) return run_status::ok;
  if (allocate_file_table(set) != run_status::ok) return run_status::error;
  std::string creator;
  return read_set_packets(set, buffer.get(), creator, comment, 0);
}

}  // namespace

int list_recovery_set(const run_context& run, std::u16string& comment, bool show_hashes) {
  crc_tables_init();
  recovery_set set;
  set.run = &run;
  set_format format = set_format::none;
  par2_collection par2;
  if (const run_status read = read_set(comment, set, format, par2); read != run_status::ok)
    return exit_code(read);
  if (format == set_format::par2) return list_par2_set(par2, comment, show_hashes);
  // When layout_slices fails, the command ends with an error before the heading is printed.
  if (layout_slices(set) != 0) {
    print("slice count is too large\n");
    return kExitError;
  }
  const set_parameters& parameters = set.parameters;
  print_list_heading(uint64_t(parameters.file_count), show_hashes);
  int result = kExitSuccess;
  progress_pace pace(true);
  for (const file_entry& file : set.files.span()) {
    if (pace.due()) {
      if (const run_status keys = check_keys(); keys != run_status::ok) return exit_code(keys);
    }
    // Any unknown row turns both the exit code and the final verdict to some missing, while the
    // loop keeps printing the other rows.
    if (!print_row(set, file, show_hashes)) result = kExitSomeMissing;
  }
  print_list_end(uint64_t(parameters.slice_count), uint64_t(parameters.source_count),
                 result != kExitSomeMissing);
  return result;
}
