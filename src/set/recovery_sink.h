// What repair keeps of the recovery files while their check reads them:
// the files that hold usable recovery blocks, left open for the decoder,
// and copies of the recovery blocks whose packets matched only after a
// burst was corrected (their bytes in the PAR file are still damaged). The
// check and the verification cache hand these over; where they go, and the
// files that take them, are repair's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "set/slice_tables.h"

struct recovery_sink {
  // Keeps PAR file `number` (its place among the files checked) open.
  virtual void keep_par_file(int32_t number, platform::File file) = 0;
  // Appends the data of a corrected block; true with entry naming where
  // it now lies, false (entry as it was) when it could not be kept.
  virtual bool append_block(const uint8_t* data, size_t length, recovery_entry& entry) = 0;

 protected:
  ~recovery_sink() = default;
};
