#include "cli/creation_input.h"

#include "cli/options.h"

int prepare_creation(const CommandLine& /*line*/, const std::vector<std::u16string>& /*args*/) {
  // HOOK: input gathering and block planning are not built yet. In order:
  //   1. gather the input files: read_file_list for /f and /fu, else
  //      search_files for every argument after the recovery file, or the
  //      recovery file's name without its extension when there is none;
  //   2. "input file is not found\n" / "too many input files %d\n" on the count;
  //   3. check_name_collision (told whether /in was given);
  //   4. plan the blocks and print the plan.
  // Until then the name table stays empty and the driver is called as is.
  return 0;
}
