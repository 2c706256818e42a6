/*
 * Readers that put up with damaged or short files. read_or_zero zero-fills whatever it could not
 * read, and check_packet_in_file computes a checksum over 64 KiB pieces.
 */
#include "set/set_file_reading.h"

#include <cstring>

namespace {

constexpr size_t kStreamPiece = 65536;

}  // namespace

bool read_or_zero(platform::File& file, int64_t offset, uint8_t* buffer, size_t count) {
  size_t got = 0;
  if (!file.seek(offset) || !file.read(buffer, count, got)) got = 0;
  if (got < count) std::memset(buffer + got, 0, count - got);
  return got == count;
}

int check_packet_in_file(platform::File& file, int64_t offset, uint64_t count,
                         const packet_checksum& expected) {
  if (!file.seek(offset)) return 1;
  uint8_t piece[kStreamPiece];
  packet_checksum sum;
  while (count > 0) {
    const size_t want = count < kStreamPiece ? size_t(count) : kStreamPiece;
    size_t got = 0;
    if (!file.read(piece, want, got)) return 2;
    packet_checksum_update(sum, piece, got);
    // A short read ends the stream, so the checksum covers only the bytes actually read.
    if (got < want) break;
    count -= want;
  }
  return sum == expected ? 0 : 1;
}
