#include "codec/file_io.h"

namespace {

bool refused(coding_status& status) {
  status.system_error = true;
  status.error_code = platform::last_error();
  return false;
}

}  // namespace

bool read_at(platform::File& file, uint64_t offset, void* buffer, size_t count,
             coding_status& status) {
  size_t got = 0;
  if (!file.seek(static_cast<int64_t>(offset)) || !file.read(buffer, count, got))
    return refused(status);
  status.system_error = false;
  return got == count;
}

bool write_at(platform::File& file, uint64_t offset, const void* buffer, size_t count,
              coding_status& status) {
  if (!file.seek(static_cast<int64_t>(offset)) || !file.write(buffer, count)) return refused(status);
  return true;
}
