/*
 * Seeks, then reads or writes, so that each transfer lands at an absolute offset, and turns a
 * refused call into status fields. span_file_opener returns the caller's open handle when there is
 * one. Otherwise it keeps one file it opened itself and reuses it for spans of that file.
 */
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
  // A short read also fails, but it leaves system_error cleared, which tells the caller that the
  // file ended rather than that the system refused.
  return got == count;
}

bool write_at(platform::File& file, uint64_t offset, const void* buffer, size_t count,
              coding_status& status) {
  if (!file.seek(static_cast<int64_t>(offset)) || !file.write(buffer, count)) return refused(status);
  return true;
}

platform::File* span_file_opener::get(uint32_t index, coding_status& status) {
  const span_file& file = files_[index];
  if (file.handle != nullptr) return file.handle;
  if (index == open_) return &file_;
  file_.close();
  open_ = UINT32_MAX;
  if (!file_.open(file.path, mode_)) {
    status.fault = coding_fault::open_file;
    status.file = index;
    status.system_error = true;
    status.error_code = platform::last_error();
    return nullptr;
  }
  open_ = index;
  return &file_;
}
