// A recovery_sink for the tests of what feeds repair's: corrected blocks go
// to one open scratch file, named as file number `index`; the PAR files
// kept are held by their numbers.
#pragma once

#include <cstdint>
#include <map>

#include "platform/platform.h"
#include "set/recovery_sink.h"

struct scratch_sink final : recovery_sink {
  platform::File scratch;
  int32_t index = 0;
  std::map<int32_t, platform::File> kept;

  void keep_par_file(int32_t number, platform::File file) override {
    kept[number] = std::move(file);
  }
  bool append_block(const uint8_t* data, size_t length, recovery_entry& entry) override {
    int64_t end = 0;
    if (!scratch.is_open() || !scratch.size(end) || !scratch.seek(end) ||
        !scratch.write(data, length))
      return false;
    entry = {end, index, {recovery_how::in_scratch}};
    return true;
  }
};
