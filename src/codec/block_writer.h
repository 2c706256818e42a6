// Writing the parts of rebuilt blocks through their destination spans: each
// span takes the bytes of the block that it covers, the rest of the block is
// not written.
#pragma once

#include <cstdint>

#include "codec/block_spans.h"
#include "codec/coding_status.h"
#include "codec/file_io.h"

class block_writer {
 public:
  // Paths of the list are opened for writing (they must exist).
  explicit block_writer(const block_spans& destinations)
      : spans_(destinations), files_(destinations.files, platform::OpenMode::read_write) {}

  // Block bytes [offset, offset + bytes), which data holds.
  coding_status write_part(uint32_t block, const uint8_t* data, uint32_t offset, uint32_t bytes);

 private:
  const block_spans& spans_;
  span_file_opener files_;
};
