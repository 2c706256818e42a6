// Reading one memory part of blocks from their spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "codec/block_spans.h"
#include "codec/coding_status.h"
#include "codec/coding_threads.h"
#include "codec/file_io.h"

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
      : spans_(spans), handle_lock_(handle_lock), files_(spans.files, platform::OpenMode::read) {}

  // Bytes [offset, offset + bytes) of each listed block, zero where no span
  // covers them.
  coding_status read_part(const block_read* reads, size_t count, uint32_t offset, uint32_t bytes);

 private:
  bool read(uint32_t file, uint64_t at, void* dst, size_t bytes, coding_status& status);

  const block_spans& spans_;
  std::mutex& handle_lock_;
  span_file_opener files_;
};

// The blocks of a part read on all coding threads, a run of the list each.
// Each run stops at its first fault, so the fault of the first failing run
// is the first in list order.
class part_reader {
 public:
  explicit part_reader(const block_spans& spans) : spans_(spans) {}
  coding_status read_part(coding_threads& threads, const std::vector<block_read>& reads,
                          uint32_t offset, uint32_t bytes);

 private:
  const block_spans& spans_;
  std::mutex handle_lock_;
  std::vector<std::unique_ptr<source_reader>> readers_;   // one per thread
  std::vector<coding_status> results_;
};
