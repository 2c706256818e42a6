#include "verify/list_recovery_set.h"

#include <cinttypes>
#include <memory>
#include <new>
#include <string>

#include "checksum/crc.h"
#include "common/console.h"
#include "common/exit_codes.h"
#include "common/progress.h"
#include "common/run_context.h"
#include "common/text.h"
#include "format/bodies.h"
#include "set/main_packet.h"
#include "set/recovery_set.h"
#include "set/set_file_reading.h"
#include "set/set_packets.h"
#include "set/set_texts.h"

namespace {

// One row; false when the file has no usable description.
bool print_row(const recovery_set& set, const file_entry& file, bool show_hashes) {
  if (file.name < 0) {
    print(show_hashes ? "            ?      ?                 ?                : Unknown\n"
                      : "            ?      ? : Unknown\n");
    return false;
  }
  std::u16string name(name_at(set.names, file.name));
  blank_controls(name);
  std::string shown;
  to_console(name, shown, console_code_page());
  if (file.size == 0) {
    print(show_hashes ? "            0      0                                  : \"%s\"\n"
                      : "            0      0 : \"%s\"\n",
          shown.c_str());
    return true;
  }
  const uint64_t slices = slice_count(uint64_t(file.size), set.parameters.slice_size);
  print("%13" PRId64 " %6" PRIu64 " ", file.size, slices);
  if (show_hashes) {
    print_hex16(file.md5);
    print(" ");
  }
  print(": \"%s\"\n", shown.c_str());
  return true;
}

// Reads the set from the named file only.
run_status read_set(std::u16string& comment, recovery_set& set) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kReadBufferBytes]);
  if (!buffer) {
    print("malloc, %d\n", static_cast<int>(kReadBufferBytes));
    return run_status::error;
  }
  if (add_file_path(set.par.paths, set.run->recovery_path) != 0) {
    print("malloc, %d\n", static_cast<int>(kNameListStep * sizeof(char16_t)));
    return run_status::error;
  }
  set.par.par_count = 1;
  if (const run_status found = read_main_packet(set, buffer.get(), 0); found != run_status::ok)
    return found;
  if (allocate_file_table(set) != run_status::ok) return run_status::error;
  std::string creator;
  return read_set_packets(set, buffer.get(), creator, comment, 0);
}

}  // namespace

int list_recovery_set(const run_context& run, std::u16string& comment, bool show_hashes) {
  crc_tables_init();
  recovery_set set;
  set.run = &run;
  if (const run_status read = read_set(comment, set); read != run_status::ok)
    return exit_code(read);
  if (layout_slices(set) != 0) {
    print("slice count is too large\n");
    return kExitError;
  }
  const set_parameters& parameters = set.parameters;
  print("\nInput File count: %d\n", parameters.file_count);
  print(show_hashes ? "         size  slice               hash               :  file name\n"
                    : "         size  slice :  file name\n");
  int result = kExitSuccess;
  progress_pace pace(true);
  for (const file_entry& file : set.files.span()) {
    if (pace.due()) {
      if (const run_status keys = check_keys(); keys != run_status::ok) return exit_code(keys);
    }
    if (!print_row(set, file, show_hashes)) result = kExitSomeMissing;
  }
  print("\nInput File Slice count\t: %d\n", parameters.slice_count);
  print("Source Block count\t: %d\n", parameters.source_count);
  print(result == kExitSomeMissing ? "\nSome packets are missing.\n" : "\nListed successfully\n");
  return result;
}
