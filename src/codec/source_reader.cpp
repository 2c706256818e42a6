#include "codec/source_reader.h"

#include <algorithm>
#include <cstring>

#include "codec/file_io.h"

bool source_reader::read(uint32_t file, uint64_t at, void* dst, size_t bytes,
                         coding_status& status) {
  const span_file& source = spans_.files[file];
  if (source.handle != nullptr) {
    std::lock_guard<std::mutex> lock(handle_lock_);
    return read_at(*source.handle, at, dst, bytes, status);
  }
  if (file != open_file_) {
    file_.close();
    open_file_ = UINT32_MAX;
    if (!file_.open(source.path, platform::OpenMode::read)) {
      status.fault = coding_fault::open_file;
      status.file = file;
      status.system_error = true;
      status.error_code = platform::last_error();
      return false;
    }
    open_file_ = file;
  }
  return read_at(file_, at, dst, bytes, status);
}

coding_status source_reader::read_part(const block_read* reads, size_t count, uint32_t offset,
                                       uint32_t bytes) {
  const uint32_t end = offset + bytes;
  coding_status status;
  for (size_t i = 0; i < count; ++i) {
    const block_read& job = reads[i];
    if (job.escapes) std::memset(job.escapes, 0, (bytes / 2 + 31) / 32 * sizeof(uint32_t));
    uint32_t filled = offset;   // part bytes before this one are settled
    for (uint32_t s = spans_.first[job.block]; s < spans_.first[job.block + 1]; ++s) {
      const block_span& span = spans_.spans[s];
      if (span.at >= end) break;
      const uint32_t from = std::max(span.at, offset);
      const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{span.at} + span.length, end));
      if (from >= to) continue;
      std::memset(job.slot + (filled - offset), 0, from - filled);
      uint8_t* dst = job.slot + (from - offset);
      // A group's replace value first, then its words, as they lie in the file.
      uint8_t value[2];
      const bool escaped = span.replace_value && job.escapes;
      const bool value_read = !escaped || read(span.file, span.offset - 2, value, 2, status);
      if (!value_read || !read(span.file, span.offset + (from - span.at), dst, to - from, status)) {
        if (status.fault == coding_fault::none) {
          status.fault = coding_fault::read_block;
          status.block = job.block;
          status.span = s;
          status.replace_value = !value_read;
        }
        return status;
      }
      if (escaped) {
        const uint16_t v = static_cast<uint16_t>(value[0] | value[1] << 8);
        const uint16_t* words = reinterpret_cast<const uint16_t*>(dst);
        const uint32_t first_word = (from - offset) / 2;
        for (uint32_t w = 0; w < (to - from) / 2; ++w)
          if (words[w] == v) job.escapes[(first_word + w) / 32] |= 1u << ((first_word + w) % 32);
      }
      filled = to;
    }
    std::memset(job.slot + (filled - offset), 0, end - filled);
  }
  return status;
}
