/*
 * Writes one part of a rebuilt block: each destination span that overlaps the part is clipped by
 * span_piece and written to its file at the matching offset, and the first failure returns.
 */
#include "codec/block_writer.h"


coding_status block_writer::write_part(uint32_t block, const uint8_t* data, uint32_t offset,
                                       uint32_t bytes) {
  const uint32_t end = offset + bytes;
  coding_status status;
  for (uint32_t s = spans_.first[block]; s < spans_.first[block + 1]; ++s) {
    const block_span& span = spans_.spans[s];
    // Spans are in increasing order of at, so no later span can reach into the part.
    if (span.at >= end) break;
    uint32_t from, to;
    if (!span_piece(span, offset, end, from, to)) continue;
    platform::File* file = files_.get(span.file, status);
    if (file == nullptr) {
      status.destination = true;
      return status;
    }
    if (!write_at(*file, span.offset + (from - span.at), data + (from - offset), to - from, status)) {
      status.fault = coding_fault::write_block;
      status.block = block;
      status.span = s;
      return status;
    }
  }
  return status;
}
