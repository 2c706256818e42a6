#include "common/file_access.h"

#include <algorithm>
#include <cstring>

#include "checksum/crc.h"
#include "common/console.h"
#include "common/reporter.h"

namespace {

constexpr size_t kPiece = 65536;

bool seek_or_report(platform::File& file, int64_t offset, const reporter& out = {}) {
  if (file.seek(offset)) return true;
  out.print_system_error();
  return false;
}

}  // namespace

int file_read_data(platform::File& file, int64_t offset, void* buffer, size_t count,
                   const reporter& out) {
  if (!seek_or_report(file, offset, out)) return 1;
  size_t got = 0;
  if (!file.read(buffer, count, got)) {
    out.print_system_error();
    return 2;
  }
  return got < count ? 3 : 0;
}

int file_write_data(platform::File& file, int64_t offset, const void* buffer, size_t count,
                    const reporter& out) {
  if (!seek_or_report(file, offset, out)) return 1;
  if (!file.write(buffer, count)) {
    out.print_system_error();
    return 2;
  }
  return 0;
}

int file_fill_data(platform::File& file, int64_t offset, uint8_t value, int64_t count) {
  if (!seek_or_report(file, offset)) return 1;
  if (count <= 0) return 0;
  // On the stack: every thread has room for it, and no allocation can fail.
  uint8_t piece[kPiece];
  std::memset(piece, value, static_cast<size_t>(std::min<int64_t>(count, kPiece)));
  for (int64_t left = count; left > 0;) {
    const size_t now = static_cast<size_t>(std::min<int64_t>(left, kPiece));
    if (!file.write(piece, now)) {
      print_system_error();
      return 2;
    }
    left -= now;
  }
  return 0;
}

int file_copy_data(platform::File& source, int64_t source_offset, platform::File& destination,
                   int64_t destination_offset, int64_t count, const reporter& out) {
  // Inside the system where it can, which saves the copy through memory;
  // what it leaves (a short source, another file system, a failed step, one
  // file copied into itself) goes through memory from the start of its
  // piece, so that the padding and the errors are those of the plain copy.
  int64_t done = source.copy_to(source_offset, destination, destination_offset, count);
  if (done < count) done -= done % kPiece;
  uint8_t piece[kPiece];
  // Every read and write is positioned on its own, so that source and
  // destination may be one open file.
  while (done < count) {
    const size_t now = static_cast<size_t>(std::min<int64_t>(count - done, kPiece));
    size_t got = 0;
    if (!seek_or_report(source, source_offset + done, out)) return 1;
    if (!source.read(piece, now, got)) {
      out.print_system_error();
      return 3;
    }
    if (got < now) std::memset(piece + got, 0, now - got);
    if (!seek_or_report(destination, destination_offset + done, out)) return 2;
    if (!destination.write(piece, now)) {
      out.print_system_error();
      return 4;
    }
    if (got < now) break;
    done += static_cast<int64_t>(now);
  }
  return 0;
}

uint32_t file_crc32_rest(platform::File& file) {
  uint8_t block[4096];
  uint32_t crc = 0xFFFFFFFF;
  size_t got = 0;
  while (file.read(block, sizeof block, got) && got > 0) crc = crc32_update(crc, block, got);
  return ~crc;
}
