/*
 * Fills one memory part of each listed block from the file spans that make up the block, zeroing
 * bytes no span covers and marking escape words for spans stored with replace values. part_reader
 * gives each coding thread its own source_reader and a run of the list. The readers share the span
 * list and one mutex for handles the caller opened, while files named by path are opened by each
 * reader.
 */
#include "codec/source_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "codec/file_io.h"

bool source_reader::read(uint32_t file, uint64_t at, void* dst, size_t bytes,
                         coding_status& status) {
  platform::File* source = files_.get(file, status);
  if (source == nullptr) return false;
  // A null handle means this reader's own opener opened the file, so no other thread reads through
  // it and no lock is taken.
  if (spans_.files[file].handle == nullptr) return read_at(*source, at, dst, bytes, status);
  std::lock_guard<std::mutex> lock(handle_lock_);
  return read_at(*source, at, dst, bytes, status);
}

coding_status source_reader::read_part(const block_read* reads, size_t count, uint32_t offset,
                                       uint32_t bytes) {
  const uint32_t end = offset + bytes;
  coding_status status;
  for (size_t i = 0; i < count; ++i) {
    const block_read& job = reads[i];
    // One bit per 2-byte word: 1000 bytes give 500 bits, which round up to 16 entries of 32 bits.
    if (job.escapes) std::memset(job.escapes, 0, (bytes / 2 + 31) / 32 * sizeof(uint32_t));
    uint32_t filled = offset;   // part bytes before this one are settled
    // The loop stops at the first span that starts at or past the part's end, so the block's spans
    // are taken in order of their start.
    for (uint32_t s = spans_.first[job.block]; s < spans_.first[job.block + 1]; ++s) {
      const block_span& span = spans_.spans[s];
      if (span.at >= end) break;
      uint32_t from, to;
      if (!span_piece(span, offset, end, from, to)) continue;
      // Zeroes the gap between the last settled byte and this piece.
      if (from > filled) std::memset(job.slot + (filled - offset), 0, from - filled);
      uint8_t* dst = job.slot + (from - offset);
      // A group's replace value first, then its words, as they lie in the file.
      uint8_t value[2];
      const bool escaped = span.replace_value && job.escapes;
      const bool value_read = !escaped || read(span.file, span.offset - 2, value, 2, status);
      if (!value_read || !read(span.file, span.offset + (from - span.at), dst, to - from, status)) {
        // Only the first fault is recorded, naming the block, the span and whether the replace
        // value or the data failed; the reader stops at once.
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
        // Bits count words from the part's start: with offset 1000 and from 1004, the piece's
        // first word is bit 2.
        const uint32_t first_word = (from - offset) / 2;
        for (uint32_t w = 0; w < (to - from) / 2; ++w) {
          uint16_t word;
          std::memcpy(&word, dst + 2 * w, 2);
          if (word == v) job.escapes[(first_word + w) / 32] |= 1u << ((first_word + w) % 32);
        }
      }
      // Taking the maximum keeps an overlapping span from moving the settled end backwards.
      filled = std::max(filled, to);
    }
    std::memset(job.slot + (filled - offset), 0, end - filled);
  }
  return status;
}

coding_status part_reader::read_part(coding_threads& threads, const std::vector<block_read>& reads,
                                     uint32_t offset, uint32_t bytes) {
  const int count = threads.count();
  try {
    while (readers_.size() < static_cast<size_t>(count))
      readers_.push_back(std::make_unique<source_reader>(spans_, handle_lock_));
    results_.assign(static_cast<size_t>(count), coding_status{});
  } catch (const std::bad_alloc&) {
    return memory_failure(static_cast<uint64_t>(count) * sizeof(source_reader));
  }
  threads.run([&](int id) {
    size_t first, last;
    // Each thread writes only its own result slot, so the results need no lock; after the run, the
    // first slot that failed is returned.
    thread_share(reads.size(), id, count, 1, first, last);
    results_[static_cast<size_t>(id)] =
        readers_[static_cast<size_t>(id)]->read_part(reads.data() + first, last - first, offset, bytes);
  });
  for (const coding_status& result : results_)
    if (!result.ok()) return result;
  return {};
}
