// Positioned reads and writes of the coders. They print nothing: a refused
// call leaves the system's error code in the status, taken on the thread
// that made it, for the caller's message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/coding_status.h"
#include "platform/platform.h"

// true when all count bytes were read; false when the system refused
// (status.system_error and error_code set) or the file ended first.
bool read_at(platform::File& file, uint64_t offset, void* buffer, size_t count,
             coding_status& status);
// true when all count bytes were written; false when the system refused.
bool write_at(platform::File& file, uint64_t offset, const void* buffer, size_t count,
              coding_status& status);
