// The PAR files: the files that may hold packets of the recovery set named
// on the command line, as a packed name list of full paths, with the count
// the report shows beside it (checking the recovery files later removes
// entries without lowering it).
#pragma once

#include <cstdint>

#include "common/name_list.h"
#include "common/run_context.h"
#include "common/run_status.h"

struct ParFileList {
  NameList paths;
  int32_t par_count = 0;
};

// Builds the list from the recovery path of the run: every file of
// the folder whose name matches the set's name pattern and is large enough
// to hold a packet, sorted, then the external files that look like recovery
// files. An error when nothing matches or a path does not fit.
run_status search_par_files(ParFileList& par, const run_context& run);

// Bytes in all the PAR files of the list that can be examined.
uint64_t par_file_bytes(const ParFileList& par);

// Removes the entry at offset and lowers the count.
void drop_par_file(ParFileList& par, int offset);
