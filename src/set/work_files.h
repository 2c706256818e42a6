// Repair's work files of the input files, opened one at a time when a slice
// found for any input file is written into its owner's work file.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct recovery_set;

class work_files {
 public:
  explicit work_files(const recovery_set& set) : set_(set) {}

  // The work file made for input file `file` (one must be), open for writing;
  // the one opened before is closed. Null after "cannot open file, %s".
  platform::File* open(int32_t file);

 private:
  const recovery_set& set_;
  platform::File opened_;
  int32_t open_for_ = -1;
};
