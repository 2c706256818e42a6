// Reading one memory part of blocks from their spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "codec/block_spans.h"
#include "codec/coding_status.h"
#include "platform/platform.h"

// One block to read and where its part goes.
struct block_read {
  uint32_t block = 0;            // in the span list
  uint8_t* slot = nullptr;       // the part's bytes
  // One bit per word of the part (bit i of entry i / 32), set where the word
  // stands for 65536; only for blocks whose spans carry replace values.
  uint32_t* escapes = nullptr;
};

class source_reader {
 public:
  // Files given open are shared by every reader of one coder: handle_lock
  // keeps their positioned reads apart. Paths are opened by each reader.
  source_reader(const block_spans& spans, std::mutex& handle_lock)
      : spans_(spans), handle_lock_(handle_lock) {}

  // Bytes [offset, offset + bytes) of each listed block, zero where no span
  // covers them.
  coding_status read_part(const block_read* reads, size_t count, uint32_t offset, uint32_t bytes);

 private:
  bool read(uint32_t file, uint64_t at, void* dst, size_t bytes, coding_status& status);

  const block_spans& spans_;
  std::mutex& handle_lock_;
  platform::File file_;
  uint32_t open_file_ = UINT32_MAX;
};
