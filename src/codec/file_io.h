// Positioned reads and writes of the coders. They print nothing: a refused
// call leaves the system's error code in the status, taken on the thread
// that made it, for the caller's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/block_spans.h"
#include "codec/coding_status.h"
#include "platform/platform.h"

// true when all count bytes were read; false when the system refused
// (status.system_error and error_code set) or the file ended first.
bool read_at(platform::File& file, uint64_t offset, void* buffer, size_t count,
             coding_status& status);
// true when all count bytes were written; false when the system refused.
bool write_at(platform::File& file, uint64_t offset, const void* buffer, size_t count,
              coding_status& status);

// The files of a span list as a reader or writer needs them: a file the
// caller keeps open, or its path opened here (one at a time, kept open for
// the next span of the same file).
class span_file_opener {
 public:
  span_file_opener(const std::vector<span_file>& files, platform::OpenMode mode)
      : files_(files), mode_(mode) {}
  // The open file, or null after setting the open_file fault in status.
  platform::File* get(uint32_t index, coding_status& status);

 private:
  const std::vector<span_file>& files_;
  platform::OpenMode mode_;
  platform::File file_;
  uint32_t open_ = UINT32_MAX;
};
