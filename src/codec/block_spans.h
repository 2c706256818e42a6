// Where the bytes of the blocks a coder reads or writes lie in files. A block
// is a list of spans, each a run of bytes of one file landing at some byte of
// the block; bytes of a block that no span covers are zero. A source block
// may be a whole slice of one file, or tails of several files packed end to
// end; a recovery block is its groups in a recovery file, each after its
// replace value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// A file of a span list: a path the coder opens when it needs it (for
// reading only, or for writing where the list says where rebuilt blocks go),
// or a file the caller keeps open.
struct span_file {
  std::u16string path;
  platform::File* handle = nullptr;   // when set, used instead of the path
};

struct block_span {
  uint32_t file = 0;        // index into the list's files
  uint64_t offset = 0;      // where the bytes start in that file
  uint32_t at = 0;          // block byte where they land
  uint32_t length = 0;      // bytes; reading fewer is an error
  // The two bytes before offset hold the replace value of the span's words
  // (a recovery group): a stored word equal to it stands for 65536.
  bool replace_value = false;
};

// The block bytes [from, to) of the span within [offset, end); false when it
// has none there.
inline bool span_piece(const block_span& span, uint32_t offset, uint32_t end, uint32_t& from,
                       uint32_t& to) {
  from = span.at > offset ? span.at : offset;
  const uint64_t span_end = uint64_t{span.at} + span.length;
  to = span_end < end ? static_cast<uint32_t>(span_end) : end;
  return from < to;
}

// Block b's spans are spans[first[b]] to spans[first[b + 1] - 1], in
// increasing order of `at`, not overlapping.
struct block_spans {
  std::vector<span_file> files;
  std::vector<block_span> spans;
  std::vector<uint32_t> first{0};

  uint32_t block_count() const { return static_cast<uint32_t>(first.size() - 1); }
  void add(const block_span& span) { spans.push_back(span); }
  // Closes the block whose spans were added since the last call.
  void end_block() { first.push_back(static_cast<uint32_t>(spans.size())); }
};
