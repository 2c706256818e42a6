// Reading one memory part of every source block from the input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/coding_records.h"
#include "platform/platform.h"

class source_reader {
 public:
  // full_slices: the number of leading blocks that are whole slices of one
  // file; the blocks after them pack the files' tails end to end.
  source_reader(std::u16string& path, std::u16string_view base_dir, const source_file* files,
                uint32_t file_count, const source_block* blocks, uint32_t block_count,
                uint32_t full_slices, uint32_t slice_size);

  // Bytes [offset, offset + bytes) of the slices of blocks [first, end),
  // block b at slots + b * stride, zero where the data ends. 0, or 1 after a
  // message (1 without one when the reader is quiet).
  int read_part(uint8_t* slots, size_t stride, uint32_t offset, uint32_t bytes, uint32_t first,
                uint32_t end);
  int read_part(uint8_t* slots, size_t stride, uint32_t offset, uint32_t bytes) {
    return read_part(slots, stride, offset, bytes, 0, block_count_);
  }
  // A quiet reader prints nothing; another thread may run it.
  void set_quiet() { quiet_ = true; }

 private:
  int open(int32_t file);
  int read(int32_t file, int64_t at, uint8_t* dst, size_t bytes, uint32_t block);
  int read_packed(uint32_t block, uint8_t* dst, uint32_t offset, uint32_t bytes);
  uint32_t tail(int32_t file) const {
    return static_cast<uint32_t>(files_[file].size % slice_size_);
  }

  std::u16string& path_;
  std::u16string_view base_dir_;
  const source_file* files_;
  uint32_t file_count_;
  const source_block* blocks_;
  uint32_t block_count_;
  uint32_t full_slices_;
  uint32_t slice_size_;
  platform::File file_;
  int32_t open_file_ = -1;
  bool quiet_ = false;
};
