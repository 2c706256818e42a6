// The PAR handle array of repair: the open recovery files that hold usable
// recovery blocks, at their numbers among the checked PAR files, and after
// them the recovery scratch file, which holds recovery blocks whose packets
// matched only after a burst was corrected (their bytes in the PAR file are
// still damaged). A recovery_entry names its file by an index into it. The
// check of the recovery files fills it through its sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "set/owned_table.h"
#include "set/recovery_sink.h"

struct par_handles final : recovery_sink {
  OwnedTable<platform::File> files;   // par_count + 1 entries, all closed at first

  int32_t scratch_index() const { return static_cast<int32_t>(files.size()) - 1; }
  platform::File& scratch() const { return files[files.size() - 1]; }

  void keep_par_file(int32_t number, platform::File file) override;
  // Appends to the scratch file while it is open.
  bool append_block(const uint8_t* data, size_t length, recovery_entry& entry) override;
};
