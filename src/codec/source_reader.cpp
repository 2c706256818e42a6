#include "codec/source_reader.h"

#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "common/file_access.h"
#include "common/paths.h"

source_reader::source_reader(std::u16string& path, std::u16string_view base_dir,
                             const source_file* files, uint32_t file_count,
                             const source_block* blocks, uint32_t block_count,
                             uint32_t full_slices, uint32_t slice_size)
    : path_(path),
      base_dir_(base_dir),
      files_(files),
      file_count_(file_count),
      blocks_(blocks),
      block_count_(block_count),
      full_slices_(full_slices),
      slice_size_(slice_size) {}

int source_reader::open(int32_t file) {
  if (file == open_file_) return 0;
  file_.close();
  open_file_ = -1;
  path_.assign(base_dir_);
  path_.append(files_[file].name);
  if (!file_.open(path_, platform::OpenMode::read)) {
    if (quiet_) return 1;
    print_system_error();
    print_with_path("cannot open file, %s\n", display_path(path_));
    return 1;
  }
  open_file_ = file;
  return 0;
}

// Reads bytes of the file at `at`, zero past its known size. A file that
// became shorter since it was hashed is an error: its recovery data would be wrong.
int source_reader::read(int32_t file, int64_t at, uint8_t* dst, size_t bytes, uint32_t block) {
  const int64_t size = files_[file].size;
  const size_t present =
      at >= size ? 0 : static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bytes), size - at));
  std::memset(dst + present, 0, bytes - present);
  if (present == 0) return 0;
  if (open(file)) return 1;
  if (file_read_data(file_, at, dst, present) != 0) {
    if (!quiet_) print("file_read_data, source block %d\n", static_cast<int>(block));
    return 1;
  }
  return 0;
}

int source_reader::read_packed(uint32_t block, uint8_t* dst, uint32_t offset, uint32_t bytes) {
  std::memset(dst, 0, bytes);
  const uint32_t end = offset + bytes;
  uint32_t position = 0;   // block byte where the current tail piece starts
  uint32_t inside = blocks_[block].offset;
  for (uint32_t f = static_cast<uint32_t>(blocks_[block].file);
       f < file_count_ && position < end && position < slice_size_; ++f, inside = 0) {
    const uint32_t length = tail(static_cast<int32_t>(f));
    if (length <= inside) continue;
    const uint32_t piece = std::min(length - inside, slice_size_ - position);
    const uint32_t from = std::max(position, offset), to = std::min(position + piece, end);
    if (from < to) {
      const int64_t tail_start = files_[f].size - length;
      if (read(static_cast<int32_t>(f), tail_start + inside + (from - position), dst + (from - offset),
               to - from, block))
        return 1;
    }
    position += piece;
  }
  return 0;
}

int source_reader::read_part(uint8_t* slots, size_t stride, uint32_t offset, uint32_t bytes,
                             uint32_t first, uint32_t end) {
  // The slice of a full-slice block within its file: blocks before it of the same file.
  uint32_t slice_in_file = 0;
  if (first < full_slices_)
    for (uint32_t b = first; b > 0 && blocks_[b - 1].file == blocks_[first].file; --b) ++slice_in_file;
  for (uint32_t b = first; b < end; ++b) {
    uint8_t* dst = slots + b * stride;
    if (b >= full_slices_) {
      if (read_packed(b, dst, offset, bytes)) return 1;
      continue;
    }
    const int32_t file = blocks_[b].file;
    if (b > first) slice_in_file = blocks_[b - 1].file == file ? slice_in_file + 1 : 0;
    if (read(file, int64_t{slice_in_file} * slice_size_ + offset, dst, bytes, b)) return 1;
  }
  return 0;
}
